// The status screen: the frame picture (screens\status.ans) with the
// player's figures in the panel on the right and the compass rose.
#pragma once

#include <string>

void RefreshStatus();
void UpdateStatusPanel();
void DrawStatusPanel(const std::string& maxHitPoints, const std::string& hitPoints,
                     const std::string& experience, const std::string& level,
                     const std::string& gold, const std::string& garlic,
                     const std::string& strength, const std::string& defence);
void CompassRose();
