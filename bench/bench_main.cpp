// morrowvane_bench [-n RUNS] [--table] [SECTION...]: runs the registered
// sections; --table runs them all (but those run only by name) and ends with
// one table of the figures beside their floors.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench.h"

std::vector<BenchEntry>& BenchSections() {
  static std::vector<BenchEntry> sections;
  return sections;
}

namespace {
std::vector<BenchRow>& Rows() {
  static std::vector<BenchRow> rows;
  return rows;
}

void PrintTable() {
  size_t w[4] = {7, 4, 5, 4};
  for (const BenchRow& r : Rows()) {
    w[0] = std::max(w[0], r.what.size());
    w[1] = std::max(w[1], r.door.size());
    w[2] = std::max(w[2], r.floor.size());
    w[3] = std::max(w[3], r.goal.size());
  }
  auto line = [&](const std::string& a, const std::string& b, const std::string& c,
                  const std::string& d) {
    std::printf("| %-*s | %-*s | %-*s | %-*s |\n", static_cast<int>(w[0]), a.c_str(),
                static_cast<int>(w[1]), b.c_str(), static_cast<int>(w[2]), c.c_str(),
                static_cast<int>(w[3]), d.c_str());
  };
  std::printf("\n");
  line("measure", "door", "floor", "goal");
  line(std::string(w[0], '-'), std::string(w[1], '-'), std::string(w[2], '-'),
       std::string(w[3], '-'));
  for (const BenchRow& r : Rows()) line(r.what, r.door, r.floor, r.goal);
}
}  // namespace

void BenchRecord(const BenchRow& row) { Rows().push_back(row); }

std::string BenchFormat(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

BenchSection::BenchSection(const char* name, BenchFunction function, bool byNameOnly) {
  BenchSections().push_back({name, function, byNameOnly});
}

int main(int argc, char** argv) {
  int runs = 20;
  std::vector<std::string> wanted;
  bool table = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table") == 0) {
      table = true;
    } else if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      if (runs < 1) runs = 1;
    } else {
      wanted.push_back(argv[i]);
    }
  }
  int ran = 0;
  for (const BenchEntry& section : BenchSections()) {
    bool chosen = wanted.empty() && !section.byNameOnly;
    for (const std::string& name : wanted) chosen = chosen || name == section.name;
    if (!chosen) continue;
    std::printf("== %s (%d runs)\n", section.name.c_str(), runs);
    std::fflush(stdout);
    section.function(runs);
    ++ran;
  }
  if (ran == 0) {
    std::fprintf(stderr, "no such section; known:");
    for (const BenchEntry& section : BenchSections()) std::fprintf(stderr, " %s", section.name.c_str());
    std::fprintf(stderr, "\n");
    return 1;
  }
  if (table) PrintTable();
  return 0;
}
