// Files as the door sees them: DOS-style paths (backslashes, a drive letter,
// any letter case) mapped onto the host, text files whose lines end at CR LF
// or a bare LF, and random-access record files. Every failure is raised as
// a DoorError with the door's error number (see ErrorFromErrno).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Backslash to slash, a leading drive letter ("C:") dropped, and each
// component matched case-insensitively when the exact name does not exist.
// A path that does not exist keeps its unmatched components as written.
std::string HostPath(std::string_view dosPath);

// errno -> door error number: ENOENT 53 (76 when a directory on the way is
// missing), ENOSPC/EDQUOT 61, EACCES/EPERM/EROFS 70, EISDIR/ENOTDIR 75 ...
int ErrorFromErrno(int errnoValue, bool directoryMissing = false);

enum class LineEnd { CrLf, Lf };

struct TextFile {
  std::vector<std::string> lines;  // without their line ends
  LineEnd lineEnd = LineEnd::CrLf;  // what the file used (CR LF when none)
};

bool CanOpenForRead(std::string_view dosPath);  // never raises
bool PathExists(std::string_view dosPath);      // never raises
// At most maxLines lines (0 = all); a last line without line end counts.
TextFile ReadTextFile(std::string_view dosPath, size_t maxLines = 0);
// Replaces the file's contents with the lines, each followed by the line end.
// The whole text is built first and written in one go.
// Text already read, split as ReadTextFile splits it; path names it in errors.
TextFile SplitTextLines(std::string_view bytes, std::string_view path, size_t maxLines = 0);
// The whole file in one open: false, and nothing raised, exactly where
// CanOpenForRead is false; a failing read raises as ReadBinaryFile does.
// hostPath, when given, receives HostPath(dosPath).
bool ReadFileIfOpenable(std::string_view dosPath, std::string& bytes,
                        std::string* hostPath = nullptr);
// ReadFileIfOpenable for files read again and again (the screens): one
// that has not changed since it was last read is not read again.
bool ReadKnownFileIfOpenable(std::string_view dosPath, std::string& bytes,
                             std::string* hostPath = nullptr);
void WriteTextFile(std::string_view dosPath, const std::vector<std::string>& lines,
                   LineEnd lineEnd = LineEnd::CrLf);
void AppendTextLine(std::string_view dosPath, std::string_view line,
                    LineEnd lineEnd = LineEnd::CrLf);
std::string ReadBinaryFile(std::string_view dosPath);
void WriteBinaryFile(std::string_view dosPath, std::string_view bytes);
// Reads/writes len bytes at offset (pread/pwrite); a read past the end
// returns fewer bytes.
std::string ReadFileBytes(std::string_view dosPath, int64_t offset, size_t len);
void WriteFileBytes(std::string_view dosPath, int64_t offset, std::string_view bytes);
int64_t FileSize(std::string_view dosPath);
void RemoveFile(std::string_view dosPath);
void RenameFile(std::string_view from, std::string_view to);
std::vector<std::string> ListDirectory(std::string_view dosPath);  // names, sorted

// Fault injection for tests: the n-th file operation from now (1 = the next)
// fails with errnoValue; 0 turns it off.
void FilesFailAfter(int n, int errnoValue);
// Tests: how old a file must be before ReadKnownFileIfOpenable keeps it
// (2 s unless set); forgets what it kept.
void FilesKeepAfterSeconds(int seconds);
