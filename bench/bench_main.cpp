// morrowvane_bench [-n RUNS] [SECTION...]: runs the registered sections.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench.h"

std::vector<BenchEntry>& BenchSections() {
  static std::vector<BenchEntry> sections;
  return sections;
}

BenchSection::BenchSection(const char* name, BenchFunction function) {
  BenchSections().push_back({name, function});
}

int main(int argc, char** argv) {
  int runs = 20;
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      if (runs < 1) runs = 1;
    } else {
      wanted.push_back(argv[i]);
    }
  }
  int ran = 0;
  for (const BenchEntry& section : BenchSections()) {
    bool chosen = wanted.empty();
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
  return 0;
}
