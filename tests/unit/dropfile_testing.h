// Helpers for the drop-file tests: lines built from a few numbered entries,
// a scratch directory per test (the harness's), fixture files read and
// written as bytes, and the inputs a reader takes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dropfile/dropfile.h"
#include "dropfile/textformats.h"
#include "game/processstate.h"
#include "harness/harness.h"

namespace droptest {

using harness::DropFixturePath;
using harness::ReadBytes;
using harness::WriteBytes;

inline const DropClock kNoon{"03-15-1994", "12:00:00"};

// lines[n] = entries[n]; every other line up to maxLines is empty.
inline DropLines LinesWith(size_t maxLines, const std::map<int, std::string>& entries) {
  DropLines lines(maxLines + 1);
  for (const auto& [n, text] : entries) lines[n] = text;
  return lines;
}

// What a reader is given for the drop file at path, read now (the test clock).
inline DropInputs In(const std::string& path, std::vector<std::string> configLines = {}) {
  return {.path = path, .configLines = std::move(configLines)};
}

// What GetSys leaves in a record that starts as `record`.
inline DropRecord GetSysRecord(int dropType, const DropInputs& in, DropRecord record = {}) {
  GetSys(dropType, in, record);
  return record;
}

// Each test starts from a fresh process's state and works in its own directory.
class DropFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
  }
  // A fixture copied into the test directory under the name a BBS gives it.
  std::string Install(const std::string& fixture, const std::string& name) {
    std::string path = PathOf(name);
    WriteBytes(path, ReadBytes(DropFixturePath(fixture)));
    return path;
  }
  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
  // Between the cases of a table: no file of the last case may be found.
  void EmptyDirectory() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove_all(entry.path());
  }

  harness::ScratchDirectory scratch_;
  const std::string dir_ = scratch_.path();
};

}  // namespace droptest
