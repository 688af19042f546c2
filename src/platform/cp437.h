// Code page 437 to Unicode, for drawing the local screen on a UTF-8 terminal
// and for tests that render what the caller sees. Bytes 1-31 and 127 are the
// PC's glyphs (smileys, arrows, ...), as the PC console shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

char32_t Cp437ToUnicode(uint8_t ch);
std::string Cp437ToUtf8(std::string_view bytes);
void AppendUtf8(std::string& out, char32_t cp);  // U+FFFD for a non-character
// The CP437 byte showing cp, or -1 when the code page has no such glyph
// (for keys typed on the sysop's UTF-8 terminal).
int Cp437FromUnicode(char32_t cp);
