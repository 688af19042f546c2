// Placeholder until this module is written; every operation is a no-op.
#include "door/display/display.h"

void DisplayText(const std::string&, int, int, int, int, int, int, int, int, int, int) {}
std::pair<std::string, std::string> ColorSequence(int, int) { return {}; }
void NewLines(int) {}
void ClearScreen(int) {}
MarkedText RenderMarkup(const std::string& text, int, int, int, int) { return {text, text}; }
