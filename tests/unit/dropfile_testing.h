// Helpers for the drop-file tests: lines built from a few numbered entries,
// a temporary directory per test, fixture files read and written as bytes,
// and a fresh session record for every case.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "door/session.h"
#include "dropfile/textformats.h"

namespace droptest {

inline const DropClock kNoon{"03-15-1994", "12:00:00"};

// lines[n] = entries[n]; every other line up to maxLines is empty.
inline DropLines LinesWith(size_t maxLines, const std::map<int, std::string>& entries) {
  DropLines lines(maxLines + 1);
  for (const auto& [n, text] : entries) lines[n] = text;
  return lines;
}

inline std::string FixturePath(const std::string& name) {
  return std::string(MORROWVANE_FIXTURES) + "/dropfiles/" + name;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Each test starts from an empty session and works in its own directory.
class DropFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = DoorSession{};
    runtime = DoorRuntime{};
    char pattern[] = "/tmp/mrw-drop-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // A fixture copied into the test directory under the name a BBS gives it.
  std::string Install(const std::string& fixture, const std::string& name) {
    std::string path = dir_ + "/" + name;
    WriteBytes(path, ReadBytes(FixturePath(fixture)));
    return path;
  }
  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
  // Between the cases of a table: no file of the last case may be found.
  void EmptyDirectory() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove_all(entry.path());
  }

  std::string dir_;
};

}  // namespace droptest
