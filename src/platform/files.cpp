// Placeholder until this module is written; every operation is a no-op.
#include "platform/files.h"

std::string HostPath(std::string_view dosPath) { return std::string(dosPath); }
int ErrorFromErrno(int, bool) { return 75; }
bool CanOpenForRead(std::string_view) { return false; }
bool PathExists(std::string_view) { return false; }
TextFile ReadTextFile(std::string_view, size_t) { return {}; }
void WriteTextFile(std::string_view, const std::vector<std::string>&, LineEnd) {}
void AppendTextLine(std::string_view, std::string_view, LineEnd) {}
std::string ReadBinaryFile(std::string_view) { return {}; }
void WriteBinaryFile(std::string_view, std::string_view) {}
std::string ReadFileBytes(std::string_view, int64_t, size_t) { return {}; }
void WriteFileBytes(std::string_view, int64_t, std::string_view) {}
int64_t FileSize(std::string_view) { return 0; }
void RemoveFile(std::string_view) {}
void RenameFile(std::string_view, std::string_view) {}
std::vector<std::string> ListDirectory(std::string_view) { return {}; }
void FilesFailAfter(int, int) {}
