// The status panel's figures sit right of the labels that screens\status.ans
// draws; the cells below are where those labels leave room.
#include "game/statusscreen.h"

#include <algorithm>

#include "door/display/display.h"
#include "door/prompts.h"
#include "game/console.h"
#include "game/gamefiles.h"
#include "game/player.h"
#include "platform/clock.h"

namespace {
constexpr int kPanelColumn = 58;     // the panel's left edge
constexpr int kHitPointsEnd = 67;    // hit points end here, whatever their length
constexpr int kHitPointsFirst = 63;  // where five digits start
constexpr int kFieldEnd = 78;        // the last cell inside the panel's frame
constexpr int kFigureColour = 10, kMaximumColour = 2, kRoseColour = 14;
constexpr int kEdgeColour = 1;     // the frame's blue
constexpr int kNoticeLength = 19;  // "You need a compass!"

struct Place {
  const char* label;
  int row, col;
};
constexpr Place kRose[] = {{"N", 13, 66},  {"NE", 15, 71}, {"E", 17, 75}, {"SE", 19, 71},
                           {"S", 21, 66},  {"SW", 19, 60}, {"W", 17, 57}, {"NW", 15, 60}};

void DrawPlayer(const PlayerValues& p) {
  DrawStatusPanel(p);
  CompassRose(p.hasCompass != 0);
}

void Field(const std::string& figure, int row, int col) {
  ClearLines(row, col, kFieldEnd - col + 1, 0);
  PrintText(figure, kFigureColour, row, col);
}

void DrawLoadedPlayer() { DrawPlayer(LoadPlayer(gameState.playerFile)); }

// What the message window holds between fights; a full redraw puts it back.
std::string& AreaPicture() {
  static std::string picture;
  return picture;
}

void DrawFrame() {
  PrintGraphic("\r!|w0000270O10|#|#");
  PrintText("        ", 7, 1, 1);
  ClearLocalWindow();
  ClearScreen(0);
  ShowFile(gamefile::kStatusScreen, 0, 1);
}
}  // namespace

void SetAreaPicture(std::string_view path) { AreaPicture() = path; }

void RefreshStatus() {
  DrawFrame();
  if (!AreaPicture().empty()) ShowFile(AreaPicture(), 0, 0);
  DrawLoadedPlayer();
}

// Values read before the frame went out are as good as a second read while
// the door has not waited: no other node has had a moment to change them.
void RefreshStatus(const PlayerValues& loaded, uint64_t waitsAtLoad) {
  DrawFrame();
  if (ClockWaitCount() == waitsAtLoad)
    DrawPlayer(loaded);
  else
    DrawLoadedPlayer();
}

void UpdateStatusPanel() { DrawLoadedPlayer(); }

void DrawStatusPanel(const PlayerValues& p) {
  // A figure may be shorter than the one it replaces: each field is blanked
  // to the panel's inner edge before it is written.
  ClearLines(3, kHitPointsFirst, kFieldEnd - kHitPointsFirst + 1, 0);
  // Five digits (possible past level 12) still end in column 67.
  int hitCol =
      std::max<int>(kPanelColumn, kHitPointsEnd + 1 - static_cast<int>(p.hitPointsText.size()));
  PrintText(p.hitPointsText, kFigureColour, 3, hitCol);
  PrintText("/" + p.maxHitPointsText, kMaximumColour, 3, kHitPointsEnd + 1);
  Field(p.experienceText, 4, 69);
  Field(p.goldText, 5, 64);
  Field(p.levelText, 6, 65);
  Field(p.garlicText, 7, 66);
  Field(p.strength, 8, 70);
  Field(p.defence, 9, 71);
  // The frame leaves the notice's cells out of its bottom edge; once the
  // compass is owned the edge is closed there.
  if (p.hasCompass == 0)
    PrintText("You need a compass!", 15, 22, kPanelColumn);
  else
    PrintText(std::string(kNoticeLength, '\xcd'), kEdgeColour, 22, kPanelColumn);
}

void CompassRose(bool hasCompass) {
  if (!hasCompass) return;
  for (const Place& p : kRose) PrintText(p.label, kRoseColour, p.row, p.col);
}
