// The readable sources of the game's data files (data/src/*.txt, described
// in data/src/README.md) and their translation to and from the binary .dat
// record files; the mrwdata tool is a thin front end to this.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

enum class DataFormat { Monsters, Weapons, Armour, Shields, Items, Converse };

// A source or binary that cannot be translated; what() reads
// "monsters.txt:12: hitPoints is not a number".
struct DataSourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "monsters", "weapons", "armor", "shields", "items", "converse".
std::optional<DataFormat> DataFormatNamed(std::string_view name);
// The format a .dat or .txt file name stands for ("x/weapons.dat" -> Weapons).
std::optional<DataFormat> DataFormatForFile(std::string_view path);
std::string DataFormatName(DataFormat format);

// Source text -> the bytes of the .dat file. sourceName appears in errors.
std::string BuildDataFile(std::string_view source, const std::string& sourceName);
// The bytes of a .dat file -> source text that builds the same bytes again.
// A file that is not laid out as BuildDataFile writes it raises an error.
std::string DumpDataFile(std::string_view binary, DataFormat format, const std::string& binaryName);
