// Files as the door sees them: DOS-style paths (backslashes, a drive letter,
// any letter case) mapped onto the host, text files whose lines end at CR LF
// or a bare LF, and random-access record files. Every failure is raised as
// a DoorError with the door's error number (see ErrorFromErrno).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

// Backslash to slash, a leading drive letter ("C:") dropped, and each
// component matched case-insensitively when the exact name does not exist.
// A path that does not exist keeps its unmatched components as written.
std::string HostPath(std::string_view dosPath);

// A path as the sysop spelled it, before the door upper-cased it (the
// configuration file's, the drop file's): from now on, HostPath and every
// open try that spelling first for the path upper-cased, and, where a path
// is not there as written, for the file and for any file beside it,
// whatever letter case they are asked in, before they list every directory
// from the root down.
void RememberSpelling(std::string_view dosPath);

// errno -> door error number: ENOENT 53 (76 when a directory on the way is
// missing), ENOSPC/EDQUOT 61, EACCES/EPERM/EROFS 70, EISDIR/ENOTDIR 75 ...
int ErrorFromErrno(int errnoValue, bool directoryMissing = false);

enum class LineEnd { CrLf, Lf };

// Whether a symbolic link at a path is followed. The files the door itself
// writes in the shared game directory (players, news, the day file, the
// error log) are opened with kRefuse: a link, or anything but a regular
// file, is then an error as a file that cannot be opened (75), so no file
// outside the directory is ever read or written through one.
enum class Links { kRefuse, kFollow };

struct TextFile {
  std::vector<std::string> lines;  // without their line ends
  LineEnd lineEnd = LineEnd::CrLf;  // what the file used (CR LF when none)
};

bool CanOpenForRead(std::string_view dosPath);  // never raises
bool PathExists(std::string_view dosPath);      // never raises
// At most maxLines lines (0 = all); a last line without line end counts.
TextFile ReadTextFile(std::string_view dosPath, size_t maxLines = 0,
                      Links links = Links::kFollow);
// ReadTextFile in the same one open that CanOpenForRead makes: false, and
// nothing raised, exactly where CanOpenForRead is false.
bool ReadTextFileIfOpenable(std::string_view dosPath, TextFile& file, size_t maxLines = 0);
// Replaces the file's contents with the lines, each followed by the line end.
// The whole text is built first and written in one go.
// Text already read, split as ReadTextFile splits it; path names it in errors.
TextFile SplitTextLines(std::string_view bytes, std::string_view path, size_t maxLines = 0);
// The whole file in one open: false, and nothing raised, exactly where
// CanOpenForRead is false; a failing read raises as ReadBinaryFile does.
// hostPath, when given, receives HostPath(dosPath).
// With kRefuse a link or anything but a regular file counts as not openable.
bool ReadFileIfOpenable(std::string_view dosPath, std::string& bytes,
                        std::string* hostPath = nullptr, Links links = Links::kFollow);
// A file sent a block at a time from one open, however large it is: only a
// chunk of it is held at once. Opened exactly where ReadFileIfOpenable
// would open it (never raises); a regular file ends at the size it had at
// the open, so lines appended meanwhile wait for the next showing.
class FileBlocks {
 public:
  FileBlocks(std::string_view dosPath, Links links = Links::kFollow);
  ~FileBlocks();
  FileBlocks(const FileBlocks&) = delete;
  FileBlocks& operator=(const FileBlocks&) = delete;
  bool opened() const { return fd_ >= 0; }
  // The next at most max bytes; empty at the end. A failing read raises as
  // ReadBinaryFile does.
  std::string_view Next(size_t max);
  // Whether Next has nothing more to give (known without reading for a
  // regular file).
  bool AtEnd();

 private:
  bool Fill();
  int fd_ = -1;
  std::string path_;
  int64_t left_ = -1;  // of a regular file's size; -1 when not known
  std::string chunk_;
  size_t at_ = 0;
  bool ended_ = false;
};
// ReadFileIfOpenable for files read again and again (the screens): one
// that has not changed since it was last read is not read again.
bool ReadKnownFileIfOpenable(std::string_view dosPath, std::string& bytes,
                             std::string* hostPath = nullptr);
// The one way a whole file is replaced: the bytes go into a scratch file
// created exclusively under a unique name beside it, reach the disk, and
// the scratch file is renamed over the name. Readers and a crash see the
// old file or the new one, never a mix; a failure leaves the old file and
// no scratch file. With kRefuse a link or non-regular file at the name is
// an error; with kFollow (a board's drop file) the file a link names is the
// one replaced, and where no scratch file may be made beside it the file
// is rewritten in place.
void ReplaceFileWhole(std::string_view dosPath, std::string_view bytes,
                      Links links = Links::kRefuse);
// Whether a name in a directory is one of ReplaceFileWhole's scratch files
// (left behind only by a process killed in the middle).
bool IsScratchName(std::string_view name);
void WriteTextFile(std::string_view dosPath, const std::vector<std::string>& lines,
                   LineEnd lineEnd = LineEnd::CrLf, Links links = Links::kRefuse);
// Appends in one write; never through a link, never to a non-regular file.
void AppendTextLine(std::string_view dosPath, std::string_view line,
                    LineEnd lineEnd = LineEnd::CrLf);
std::string ReadBinaryFile(std::string_view dosPath);
void WriteBinaryFile(std::string_view dosPath, std::string_view bytes);
// Reads/writes len bytes at offset (pread/pwrite); a read past the end
// returns fewer bytes.
std::string ReadFileBytes(std::string_view dosPath, int64_t offset, size_t len,
                          Links links = Links::kFollow);
void WriteFileBytes(std::string_view dosPath, int64_t offset, std::string_view bytes,
                    Links links = Links::kFollow);
// Raises as a kRefuse open would when something other than a regular file
// (a link included) has the name; nothing when the name is free.
void RequireOwnFileIfThere(std::string_view dosPath);
// rename(2): the name `to` is replaced in one step if it is there.
void ReplaceName(std::string_view from, std::string_view to);

// What a lock that is not had in time raises (number 70): a caller is told
// and plays on, for the holder may be anyone who can open the file.
struct FileBusy : DoorError {
  using DoorError::DoorError;
};

// An exclusive advisory lock (fcntl, of the open file) on an existing
// regular file, for one read-modify-write shared with other nodes. Waits
// with sleeps at most timeoutMs (FilesLockWaitMs when negative), then
// raises FileBusy; holds the file that has the name when it is granted,
// even if the name was replaced meanwhile.
class FileLock {
 public:
  explicit FileLock(std::string_view dosPath, int timeoutMs = -1);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};
int64_t FileSize(std::string_view dosPath);
void RemoveFile(std::string_view dosPath);
void RenameFile(std::string_view from, std::string_view to);
std::vector<std::string> ListDirectory(std::string_view dosPath);  // names, sorted

// Fault injection for tests: the n-th file operation from now (1 = the next)
// fails with errnoValue; 0 turns it off.
void FilesFailAfter(int n, int errnoValue);
// For the programs that make files in the game directory (the door, the
// sysop's tool): from here on nothing they create gives accounts outside
// its owner and group any access, so no stranger can read a player, or
// hold a lock that other nodes wait for. The group keeps what the umask
// gave it before; the game directory is shared by a group on purpose.
void FilesKeepOthersOut();
// How long a lock is waited for when the caller names no time: 10 s, or
// MORROWVANE_LOCK_WAIT_MS from the environment; a test may set it.
int FilesLockWaitMs();
void FilesSetLockWaitMs(int ms);
// Tests: how old a file must be before ReadKnownFileIfOpenable keeps it
// (2 s unless set); forgets what it kept.
void FilesKeepAfterSeconds(int seconds);
// Back to how a fresh process starts: no fault injected, no file kept, no
// spelling remembered, the lock wait and the settling time as at start.
void FilesResetState();
