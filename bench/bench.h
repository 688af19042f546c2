// The benchmark registry: every bench/*.cpp registers named sections with
// a static BenchSection; morrowvane_bench runs them (all, or those named on
// its command line) and prints what they measure. Nothing is asserted.
#pragma once

#include <string>
#include <vector>

using BenchFunction = void (*)(int runs);

struct BenchSection {
  // byNameOnly: a long section that runs only when named on the command line.
  BenchSection(const char* name, BenchFunction function, bool byNameOnly = false);
};

struct BenchEntry {
  std::string name;
  BenchFunction function;
  bool byNameOnly;
};
std::vector<BenchEntry>& BenchSections();

// One line of the performance table: what was measured, the door's figure,
// its floor measured in the same run, and the goal.
struct BenchRow {
  std::string what, door, floor, goal;
};
void BenchRecord(const BenchRow& row);
std::string BenchFormat(const char* format, double value);
