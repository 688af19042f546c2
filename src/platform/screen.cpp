// Placeholder until this module is written; every operation is a no-op.
#include "platform/screen.h"

std::string ScreenModel::RowText(int) const { return {}; }
void ScreenModel::ClearWindow() {}
void ScreenModel::ScrollWindowUp() {}
void ScreenModel::PutChar(uint8_t) {}
void ScreenModel::NewLine() {}
void AnsiRenderer::Feed(std::string_view) {}
void AnsiRenderer::Dispatch(char) {}
