// Runs files through the drop-file fuzz target without libFuzzer, so the
// seed corpus (and any finding saved next to it) is replayed by every build;
// fails when some row of the target (a drop-file format among them) got no seed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::string> FuzzRowsNeverRun();

namespace {
// Directories are walked in name order so that a failure is reproducible.
std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& arg) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(arg)) {
    for (const auto& entry : std::filesystem::directory_iterator(arg))
      if (entry.is_regular_file()) files.push_back(entry.path());
  } else {
    files.push_back(arg);
  }
  std::sort(files.begin(), files.end());
  return files;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i)
    for (const auto& file : InputsOf(std::filesystem::absolute(argv[i]))) inputs.push_back(file);
  if (inputs.empty()) {
    fprintf(stderr, "usage: %s corpus-directory-or-file...\n", argv[0]);
    return 2;
  }
  for (const auto& file : inputs) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fprintf(stderr, "%s\n", file.filename().c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  printf("%zu inputs ran\n", inputs.size());
  const std::vector<std::string> missing = FuzzRowsNeverRun();
  for (const std::string& row : missing) fprintf(stderr, "no seed reaches %s\n", row.c_str());
  return missing.empty() ? 0 : 1;
}
