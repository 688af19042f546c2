// The drop-file formats the door understands, one row each: how start-up
// knows the file by its name, the error location and line count of its
// reader, and the reader and writer GetSys and PutSys run. A new format is
// its own source file plus one row in formats.cpp; the unit test that walks
// the table says what else the row still lacks.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "dropfile/dropfile.h"

struct DropFormat {
  int code;             // DropRecord::dropType (drop::k*)
  const char* name;     // as sysops know it; the configuration error lists it
  const char* key;      // short lower-case name for tools and tests
  // The drop-file path names this format when `match` occurs within its
  // last `window` characters (a window of match's own length: the path
  // ends with it).
  const char* match;
  size_t window;
  const char* example;  // a file name the format is known by
  int location;         // the error location its reader reports (0: none of its own)
  size_t lines;         // most lines its reader reads; 0 for a binary record
  DropReader read;
  DropWriter write;     // nullptr: nothing is written back
  bool readBack;        // the board reads the file again after the door, so it needs a writer
  int listed;           // place in the configuration error's list, from 1
};

// Every format, in the order start-up tests the drop-file path (the first match wins).
std::span<const DropFormat> DropFormats();

// path as start-up holds it (upper-cased); nullptr when no format matches.
const DropFormat* DropFormatForPath(const std::string& path);
// nullptr for a code no row carries (drop::kNone among them).
const DropFormat* DropFormatForCode(int code);

// The two lines of the configuration error that name every format.
std::array<std::string, 2> DropFormatListLines();
