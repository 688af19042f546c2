// mrwdata: builds the game's binary data files from their readable sources
// and dumps them back to text. Sysops edit the sources, never the binaries.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "game/datasource.h"
#include "platform/error.h"
#include "platform/files.h"

namespace {

constexpr const char* kUsage =
    "usage: mrwdata build SOURCE.txt OUT.dat   build a data file from its source\n"
    "       mrwdata dump IN.dat [FORMAT]        print the source of a data file\n"
    "       mrwdata --help\n"
    "FORMAT is one of monsters, weapons, armor, shields, items, converse; dump\n"
    "takes it from the file name when it is left out. The source format is\n"
    "described in data/src/README.md.\n";

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return !in.bad();
}

// The file layer's one whole-file replacement, so a failed run never
// leaves a half-written data file for the game to read.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  try {
    ReplaceFileWhole(path, bytes);
    return true;
  } catch (const DoorError& e) {
    std::cerr << "mrwdata: " << e.what() << "\n";
    return false;
  }
}

int Build(const std::string& sourcePath, const std::string& outPath) {
  std::string source;
  if (!ReadWhole(sourcePath, source)) {
    std::cerr << "mrwdata: cannot read " << sourcePath << "\n";
    return 1;
  }
  std::string binary = BuildDataFile(source, sourcePath);
  if (!WriteWhole(outPath, binary)) {
    std::cerr << "mrwdata: cannot write " << outPath << "\n";
    return 1;
  }
  return 0;
}

int Dump(const std::string& binaryPath, const std::string& formatName) {
  auto format = formatName.empty() ? DataFormatForFile(binaryPath) : DataFormatNamed(formatName);
  if (!format) {
    std::cerr << "mrwdata: " << (formatName.empty() ? "cannot tell the format of " + binaryPath
                                                     : "unknown format " + formatName)
              << "; give one of monsters, weapons, armor, shields, items, converse\n";
    return 2;
  }
  std::string binary;
  if (!ReadWhole(binaryPath, binary)) {
    std::cerr << "mrwdata: cannot read " << binaryPath << "\n";
    return 1;
  }
  std::cout << DumpDataFile(binary, *format, binaryPath);
  return std::cout.flush() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "--help" || command == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (command == "build" && argc == 4) return Build(argv[2], argv[3]);
    if (command == "dump" && (argc == 3 || argc == 4)) return Dump(argv[2], argc == 4 ? argv[3] : "");
  } catch (const DataSourceError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  std::cerr << kUsage;
  return 2;
}
