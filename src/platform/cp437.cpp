// Placeholder until this module is written; every operation is a no-op.
#include "platform/cp437.h"

char32_t Cp437ToUnicode(uint8_t ch) { return ch; }
std::string Cp437ToUtf8(std::string_view bytes) { return std::string(bytes); }
void AppendUtf8(std::string& out, char32_t cp) { out += static_cast<char>(cp); }
