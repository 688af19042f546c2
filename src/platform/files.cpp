// DOS paths onto the host, text files (CR LF or LF), whole and record files.
// Every system call that can fail goes through the Sys* wrappers, which also
// run the fault-injection countdown, and every failure leaves through Fail.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/error.h"
#include "platform/text.h"

namespace {

constexpr size_t kMaxLineLength = 32767;  // the longest text the door's strings hold
constexpr int kOutOfStringSpace = 14;
constexpr size_t kReadChunk = 8 * 1024;  // screens and drop files are small; a big buffer costs its zeroing
constexpr char kDosEndOfFile = '\x1a';

int failCountdown = 0;
int failErrno = 0;

bool InjectedFault() {
  if (failCountdown <= 0 || --failCountdown > 0) return false;
  errno = failErrno;
  return true;
}

// The changes a crash or a full disk can cut short (writes, renames,
// deletions), counted for the tests of what survives them. Set from the
// environment as MORROWVANE_FILE_FAULT="N kill" (the process is killed just
// before its N-th change) or "N full" (from the N-th change on, every write
// fails as on a full disk).
struct ChangeFault {
  long countdown = 0;
  bool kill = false;
  bool full = false;  // reached in "full" mode
};

ChangeFault& ChangeFaults() {
  static ChangeFault fault = [] {
    ChangeFault f;
    const char* text = std::getenv("MORROWVANE_FILE_FAULT");
    if (text == nullptr) return f;
    char* end = nullptr;
    f.countdown = std::strtol(text, &end, 10);
    f.kill = std::string_view(end) == " kill";
    if (!f.kill && std::string_view(end) != " full") f.countdown = 0;
    return f;
  }();
  return fault;
}

// Called before each change; true when a write is to fail for want of room.
bool ChangeFaultBefore(bool isWrite) {
  ChangeFault& f = ChangeFaults();
  if (f.countdown > 0 && --f.countdown == 0) {
    if (f.kill) raise(SIGKILL);
    f.full = true;
  }
  if (f.full && isWrite) {
    errno = ENOSPC;
    return true;
  }
  return false;
}

int SysOpen(const std::string& path, int flags, mode_t mode = 0666) {
  if (InjectedFault()) return -1;
  int fd;
  do fd = open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t SysRead(int fd, char* buf, size_t len, int64_t offset = -1) {
  if (InjectedFault()) return -1;
  ssize_t n;
  do n = offset < 0 ? read(fd, buf, len) : pread(fd, buf, len, offset);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t SysWrite(int fd, const char* buf, size_t len, int64_t offset = -1) {
  if (InjectedFault() || ChangeFaultBefore(true)) return -1;
  ssize_t n;
  do n = offset < 0 ? write(fd, buf, len) : pwrite(fd, buf, len, offset);
  while (n < 0 && errno == EINTR);
  if (n == 0 && len > 0) {
    errno = ENOSPC;  // a write that takes nothing has run out of room
    return -1;
  }
  return n;
}

int SysRename(const std::string& from, const std::string& to) {
  if (InjectedFault() || ChangeFaultBefore(false)) return -1;
  return rename(from.c_str(), to.c_str());
}

int SysUnlink(const std::string& path) {
  if (InjectedFault() || ChangeFaultBefore(false)) return -1;
  return unlink(path.c_str());
}

int SysClose(int fd) {
  if (InjectedFault()) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return close(fd);
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void Fail(const char* what, const std::string& path, int e) {
  bool directoryMissing = e == ENOENT && !IsDirectory(ParentOf(path));
  RaiseError(ErrorFromErrno(e, directoryMissing),
             std::string(what) + " " + path + ": " + std::strerror(e));
}

// Closes the descriptor on every way out.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // Closing is where some file systems report a full disk.
  void CloseChecked(const std::string& path) {
    int f = fd;
    fd = -1;
    if (SysClose(f) != 0) Fail("closing", path, errno);
  }
};

// A file of the door's own that is a link or not a regular file: the
// errno that names it (what the open without following links gives).
int NotOwnFile(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : ELOOP; }

// Non-blocking, so that a FIFO where a file should be fails instead of
// waiting for a partner; regular files do not notice. Links::kRefuse opens
// only a regular file that is no link.
int OpenOrFail(const std::string& path, int flags, Links links = Links::kFollow) {
  if (links == Links::kRefuse) flags |= O_NOFOLLOW;
  int fd = SysOpen(path, flags | O_NONBLOCK);
  if (fd < 0) Fail("opening", path, errno);
  struct stat st;
  if (fstat(fd, &st) == 0 &&
      (links == Links::kRefuse ? !S_ISREG(st.st_mode)
                               : (flags & O_ACCMODE) == O_RDONLY && S_ISDIR(st.st_mode))) {
    close(fd);
    Fail("opening", path, NotOwnFile(st));
  }
  return fd;
}

void WriteAll(int fd, std::string_view bytes, const std::string& path, int64_t offset = -1) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = SysWrite(fd, bytes.data() + done, bytes.size() - done,
                         offset < 0 ? -1 : offset + static_cast<int64_t>(done));
    if (n < 0) Fail("writing", path, errno);
    done += static_cast<size_t>(n);
  }
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

// Whether path is given with its letters upper-cased, as the door itself
// upper-cases the paths it is handed: the sysop meant the spelling given.
bool UpperCasedFrom(const std::string& path, const std::string& given) {
  return path == Upper(given);
}

// The directory entry that matches name in letter case only; "" when none.
// Several candidates (Door.sys and DOOR.SYS) give the first by name.
std::string MatchInDirectory(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (dirent* e = readdir(d)) {
    if (SameIgnoringCase(e->d_name, name) && (best.empty() || e->d_name < best))
      best = e->d_name;
  }
  closedir(d);
  return best;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The scratch file of a replacement: hidden, beside the target, named
// after it, the process and the moment, and created exclusively, so that
// nothing planted under a guessable name is ever written through.
std::string ScratchNameFor(const std::string& target, int attempt) {
  size_t slash = target.find_last_of('/');
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  char unique[64];
  std::snprintf(unique, sizeof unique, ".new%ld-%lx-%d", static_cast<long>(getpid()),
                static_cast<unsigned long>(now.tv_nsec) ^ static_cast<unsigned long>(now.tv_sec),
                attempt);
  return Join(slash == std::string::npos ? "" : ParentOf(target), "." + base + unique);
}

}  // namespace

bool IsScratchName(std::string_view name) {
  const size_t tag = name.rfind(".new");
  if (name.size() < 2 || name[0] != '.' || tag == std::string_view::npos || tag < 2) return false;
  // pid - hex - attempt, as ScratchNameFor writes them
  std::string_view rest = name.substr(tag + 4);
  for (int part = 0; part < 3; ++part) {
    size_t digits = 0;
    while (digits < rest.size() && (part == 1 ? std::isxdigit(static_cast<unsigned char>(rest[digits]))
                                              : std::isdigit(static_cast<unsigned char>(rest[digits]))))
      ++digits;
    if (digits == 0) return false;
    rest.remove_prefix(digits);
    if (part < 2) {
      if (rest.empty() || rest[0] != '-') return false;
      rest.remove_prefix(1);
    }
  }
  return rest.empty();
}

namespace {
void WriteInPlace(const std::string& path, std::string_view bytes) {
  Fd f(OpenOrFail(path, O_WRONLY | O_CREAT | O_TRUNC));
  WriteAll(f.fd, bytes, path);
  f.CloseChecked(path);
}

}  // namespace

namespace {
// The new name reaches the disk too, so a power cut after the replacement
// keeps the new file. Best effort: some file systems do not sync a directory,
// and the file itself is whole either way.
void SyncDirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
}  // namespace

void ReplaceFileWhole(std::string_view dosPath, std::string_view bytes, Links links) {
  std::string path = HostPath(dosPath);
  char resolved[PATH_MAX];
  struct stat st;
  bool exists = lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    if (links == Links::kRefuse) Fail("replacing", path, ELOOP);
    if (realpath(path.c_str(), resolved) != nullptr) {
      path = resolved;
      exists = stat(path.c_str(), &st) == 0;
    }
  }
  if (exists && !S_ISREG(st.st_mode)) Fail("replacing", path, NotOwnFile(st));

  std::string scratch;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    scratch = ScratchNameFor(path, attempt);
    fd = SysOpen(scratch, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    // A board's directory may let us write its file but not create one
    // beside it. The door's own files are replaced whole or not at all.
    if (links == Links::kFollow && exists && (errno == EACCES || errno == EPERM))
      return WriteInPlace(path, bytes);
    Fail("creating", scratch, errno);
  }
  try {
    Fd f(fd);
    if (exists) {
      fchmod(f.fd, st.st_mode & 07777);
      if (geteuid() == 0 && fchown(f.fd, st.st_uid, st.st_gid) != 0) {
        // keeping the owner is a courtesy; the contents are what counts
      }
    }
    WriteAll(f.fd, bytes, scratch);
    // On the disk before its name is: a crash leaves the old file or the new.
    if (fsync(f.fd) != 0) Fail("writing", scratch, errno);
    f.CloseChecked(scratch);
    if (SysRename(scratch, path) != 0) Fail("replacing", path, errno);
  } catch (...) {
    unlink(scratch.c_str());
    throw;
  }
  SyncDirectoryOf(path);
}

namespace {

// Splits text into lines for ReadTextFile, one chunk at a time.
class LineSplitter {
 public:
  LineSplitter(TextFile& out, size_t maxLines, const std::string& path)
      : out_(out), maxLines_(maxLines), path_(path) {}
  bool Full() const { return maxLines_ != 0 && out_.lines.size() >= maxLines_; }

  void Feed(std::string_view chunk) {
    if (chunk.empty() || Full()) return;
    ReserveFor(chunk);
    for (size_t i = 0; i < chunk.size() && !Full();) {
      const void* found = std::memchr(chunk.data() + i, '\n', chunk.size() - i);
      if (found == nullptr) {
        Append(chunk.substr(i));
        break;
      }
      const size_t lf = static_cast<size_t>(static_cast<const char*>(found) - chunk.data());
      if (current_.empty()) {
        TakeLine(chunk.substr(i, lf - i));  // whole in this chunk: no copy through current_
      } else {
        Append(chunk.substr(i, lf - i));
        EndLine();
      }
      i = lf + 1;
    }
  }

  void Finish() {
    if (Full()) return;
    if (!current_.empty() && current_.back() == kDosEndOfFile) current_.pop_back();
    if (current_.empty()) return;
    CheckLength();
    out_.lines.push_back(std::move(current_));
  }

 private:
  void Append(std::string_view piece) {
    // One over the limit is allowed in for the CR of a CR LF.
    if (current_.size() + piece.size() > kMaxLineLength + 1) TooLong();
    current_.append(piece);
  }

  void CheckLength() const {
    if (current_.size() > kMaxLineLength) TooLong();
  }

  [[noreturn]] void TooLong() const {
    RaiseError(kOutOfStringSpace, "line " + std::to_string(out_.lines.size() + 1) + " of " +
                                      path_ + " is longer than 32767 characters");
  }

  void EndLine() {
    bool crlf = !current_.empty() && current_.back() == '\r';
    if (crlf) current_.pop_back();
    CheckLength();
    NoteLineEnd(crlf);
    out_.lines.push_back(std::move(current_));
    current_.clear();
  }

  // A line that ended in the chunk it began in.
  void TakeLine(std::string_view line) {
    const bool crlf = !line.empty() && line.back() == '\r';
    if (crlf) line.remove_suffix(1);
    if (line.size() > kMaxLineLength) TooLong();
    NoteLineEnd(crlf);
    out_.lines.emplace_back(line);
  }

  void NoteLineEnd(bool crlf) {
    if (!sawLineEnd_) out_.lineEnd = crlf ? LineEnd::CrLf : LineEnd::Lf;
    sawLineEnd_ = true;
  }

  // Room for the chunk's lines at once rather than by doubling.
  void ReserveFor(std::string_view chunk) {
    size_t more = static_cast<size_t>(std::count(chunk.begin(), chunk.end(), '\n')) + 1;
    if (maxLines_ != 0) more = std::min(more, maxLines_ - out_.lines.size());
    out_.lines.reserve(out_.lines.size() + more);
  }

  TextFile& out_;
  size_t maxLines_;
  const std::string& path_;
  std::string current_;
  bool sawLineEnd_ = false;
};

// Slashes for backslashes, the drive letter dropped: the path as written.
std::string AsWritten(std::string_view dosPath) {
  std::string path(dosPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    path.erase(0, 2);
  return path;
}

// Without doubled or trailing slashes HostPath gives such a path back as it
// is whenever it exists; the others it tidies.
bool Tidy(const std::string& path) {
  return !path.empty() && path.back() != '/' && path.find("//") == std::string::npos;
}

// Paths as the sysop spelled them before the door upper-cased them.
std::vector<std::string>& Spellings() {
  static std::vector<std::string> spellings;
  return spellings;
}

// path (tidy, as written) as the sysop spelled it, or else with its
// directory as the sysop spelled it for a file beside it; "" when no
// spelling was given or it changes nothing.
std::string GivenSpelling(const std::string& path) {
  auto baseAt = [](std::string_view p) {
    const size_t slash = p.find_last_of('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
  };
  const std::string_view dir = std::string_view(path).substr(0, baseAt(path));
  std::string spelled;
  for (const std::string& given : Spellings()) {
    if (SameIgnoringCase(path, given)) {
      spelled = given;
      break;
    }
    const std::string_view givenDir = std::string_view(given).substr(0, baseAt(given));
    if (spelled.empty() && SameIgnoringCase(dir, givenDir))
      spelled = std::string(givenDir) + path.substr(dir.size());
  }
  return spelled == path ? std::string() : spelled;
}

// Opens dosPath for reading as HostPath(dosPath) would name it, with path
// set to that name: the path as written and the sysop's spelling are tried
// first (the spelling before a path that is it upper-cased), in HostPath's
// order, and the case-blind walk runs only when neither opens. One file operation for the
// fault countdown, as SysOpen.
int OpenForReading(std::string_view dosPath, std::string& path, Links links = Links::kFollow) {
  if (InjectedFault()) {
    path = HostPath(dosPath);
    return -1;
  }
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::kRefuse ? O_NOFOLLOW : 0);
  auto open = [flags](const std::string& p) {
    int fd;
    do fd = ::open(p.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    return fd;
  };
  path = AsWritten(dosPath);
  if (Tidy(path)) {
    std::string given = GivenSpelling(path);
    const bool givenFirst = !given.empty() && UpperCasedFrom(path, given);
    for (int turn = 0; turn < 2; ++turn) {
      const bool asWritten = (turn == 0) != givenFirst;
      if (!asWritten && given.empty()) continue;
      const int fd = open(asWritten ? path : given);
      if (fd >= 0) {
        if (!asWritten) path = std::move(given);
        return fd;
      }
    }
  }
  path = HostPath(dosPath);
  return open(path);
}

// OpenForReading that fails as OpenOrFail does, a directory included.
// size, when given, receives a regular file's size (else -1).
int OpenForReadingOrFail(std::string_view dosPath, std::string& path,
                         Links links = Links::kFollow, int64_t* size = nullptr) {
  int fd = OpenForReading(dosPath, path, links);
  if (fd < 0) Fail("opening", path, errno);
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  if (size != nullptr) *size = known && S_ISREG(st.st_mode) ? st.st_size : -1;
  if (known &&
      (S_ISDIR(st.st_mode) || (links == Links::kRefuse && !S_ISREG(st.st_mode)))) {
    close(fd);
    Fail("opening", path, NotOwnFile(st));
  }
  return fd;
}

const char* EndText(LineEnd lineEnd) { return lineEnd == LineEnd::Lf ? "\n" : "\r\n"; }

}  // namespace

std::string HostPath(std::string_view dosPath) {
  std::string path = AsWritten(dosPath);
  if (path.empty()) return path;
  // A path that exists as written, or as the sysop spelled it, is its own
  // answer: one lstat instead of one per component and a listing of each
  // directory from the root down.
  if (Tidy(path)) {
    struct stat st;
    const std::string given = GivenSpelling(path);
    const bool givenFirst = !given.empty() && UpperCasedFrom(path, given);
    if (givenFirst && lstat(given.c_str(), &st) == 0) return given;
    if (lstat(path.c_str(), &st) == 0) return path;
    if (!givenFirst && !given.empty() && lstat(given.c_str(), &st) == 0) return given;
    // Beside a file the sysop named, only that directory needs listing.
    if (const size_t slash = given.find_last_of('/'); slash != std::string::npos) {
      const std::string dir = given.substr(0, slash == 0 ? 1 : slash);
      std::string found = MatchInDirectory(dir, given.substr(slash + 1));
      if (!found.empty()) return Join(dir, found);
    }
  }

  std::string result = path[0] == '/' ? "/" : "";
  bool matching = true;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t slash = path.find('/', pos);
    size_t end = slash == std::string::npos ? path.size() : slash;
    std::string name = path.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty()) continue;
    if (matching && name != "." && name != "..") {
      struct stat st;
      if (lstat(Join(result, name).c_str(), &st) != 0) {
        std::string found = MatchInDirectory(result, name);
        if (found.empty())
          matching = false;  // the rest cannot exist; keep it as written
        else
          name = found;
      }
    }
    result = Join(result, name);
  }
  if (path.back() == '/' && result.back() != '/') result += '/';
  return result;
}

int ErrorFromErrno(int errnoValue, bool directoryMissing) {
  switch (errnoValue) {
    case ENOENT:
      return directoryMissing ? err::kPathNotFound : err::kFileNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return err::kPermissionDenied;
    case EIO:
      return err::kDeviceIoError;
    case ENAMETOOLONG:
      return err::kBadFileName;
    case EEXIST:
      return err::kFileAlreadyExists;
    default:  // EISDIR, ENOTDIR, EMFILE and the rest
      return err::kPathFileAccessError;
  }
}

void RememberSpelling(std::string_view dosPath) {
  std::string path = AsWritten(dosPath);
  if (!Tidy(path)) return;
  std::vector<std::string>& spellings = Spellings();
  if (std::find(spellings.begin(), spellings.end(), path) == spellings.end())
    spellings.push_back(std::move(path));
}

bool CanOpenForRead(std::string_view dosPath) {
  if (dosPath.empty()) return false;
  std::string path;
  int fd = OpenForReading(dosPath, path);
  if (fd < 0) return false;
  struct stat st;
  bool file = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  close(fd);
  return file;
}

bool PathExists(std::string_view dosPath) {
  if (dosPath.empty()) return false;
  struct stat st;
  return stat(HostPath(dosPath).c_str(), &st) == 0;
}

namespace {
// size: the file's size when it is a regular file, else -1. A regular file
// is read in one read of one byte more than its size: a shorter read is its
// end, and only a file that grew since is read on.
void ReadLines(int fd, const std::string& path, size_t maxLines, TextFile& file,
               int64_t size = -1) {
  LineSplitter splitter(file, maxLines, path);
  const size_t chunk = size < 0 ? kReadChunk
                                : std::min(kReadChunk, static_cast<size_t>(size) + 1);
  std::string buf(chunk, '\0');
  while (!splitter.Full()) {
    ssize_t n = SysRead(fd, buf.data(), buf.size());
    if (n < 0) Fail("reading", path, errno);
    if (n == 0) break;
    splitter.Feed(std::string_view(buf.data(), static_cast<size_t>(n)));
    if (size >= 0 && static_cast<size_t>(n) < buf.size()) break;
  }
  splitter.Finish();
}
}  // namespace

TextFile ReadTextFile(std::string_view dosPath, size_t maxLines, Links links) {
  std::string path;
  int64_t size = -1;
  Fd f(OpenForReadingOrFail(dosPath, path, links, &size));
  TextFile file;
  ReadLines(f.fd, path, maxLines, file, size);
  return file;
}

bool ReadTextFileIfOpenable(std::string_view dosPath, TextFile& file, size_t maxLines) {
  file = TextFile{};
  if (dosPath.empty()) return false;
  std::string path;
  const int fd = OpenForReading(dosPath, path);
  if (fd < 0) return false;
  Fd f(fd);
  struct stat st;
  if (fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) return false;
  ReadLines(f.fd, path, maxLines, file, S_ISREG(st.st_mode) ? st.st_size : -1);
  return true;
}

TextFile SplitTextLines(std::string_view bytes, std::string_view path, size_t maxLines) {
  TextFile file;
  std::string name(path);
  LineSplitter splitter(file, maxLines, name);
  splitter.Feed(bytes);
  splitter.Finish();
  return file;
}

bool ReadFileIfOpenable(std::string_view dosPath, std::string& bytes, std::string* hostPath,
                        Links links) {
  bytes.clear();
  if (dosPath.empty()) return false;
  std::string path;
  int fd = OpenForReading(dosPath, path, links);
  if (hostPath != nullptr) *hostPath = path;
  if (fd < 0) return false;
  Fd f(fd);
  struct stat st;
  if (fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (links == Links::kRefuse && !S_ISREG(st.st_mode)) return false;
  // A regular file's size is known: one read takes it all, and a short read
  // is its end. Anything else is read until it says no more.
  bool regular = S_ISREG(st.st_mode);
  size_t want = regular ? static_cast<size_t>(st.st_size) + 1 : kReadChunk;
  for (;;) {
    size_t done = bytes.size();
    bytes.resize(done + want);
    ssize_t n = SysRead(f.fd, bytes.data() + done, want);
    if (n < 0) {
      bytes.clear();
      Fail("reading", path, errno);
    }
    bytes.resize(done + static_cast<size_t>(n));
    if (n == 0 || (regular && static_cast<size_t>(n) < want)) return true;
    want = kReadChunk;
  }
}

FileBlocks::FileBlocks(std::string_view dosPath, Links links) {
  if (dosPath.empty()) return;
  const int fd = OpenForReading(dosPath, path_, links);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      (links == Links::kRefuse && !S_ISREG(st.st_mode))) {
    close(fd);
    return;
  }
  fd_ = fd;
  if (S_ISREG(st.st_mode)) left_ = st.st_size;
}

FileBlocks::~FileBlocks() {
  if (fd_ >= 0) close(fd_);
}

bool FileBlocks::Fill() {
  if (at_ < chunk_.size()) return true;
  if (ended_ || fd_ < 0 || left_ == 0) return false;
  chunk_.resize(left_ > 0 ? std::min<int64_t>(left_, kReadChunk) : kReadChunk);
  at_ = 0;
  const ssize_t n = SysRead(fd_, chunk_.data(), chunk_.size());
  if (n < 0) {
    chunk_.clear();
    Fail("reading", path_, errno);
  }
  chunk_.resize(static_cast<size_t>(n));
  if (n == 0) ended_ = true;  // shorter than it was at the open
  if (left_ > 0) left_ -= n;
  return n > 0;
}

std::string_view FileBlocks::Next(size_t max) {
  if (!Fill()) return {};
  const size_t n = std::min(max, chunk_.size() - at_);
  std::string_view block(chunk_.data() + at_, n);
  at_ += n;
  return block;
}

bool FileBlocks::AtEnd() { return !Fill(); }

namespace {

// Screens are read again and again (London's on every stray key). A file
// that is still the same file with the same size, modification and
// status-change times (an edit, a chmod or a replacement changes one of
// them) comes from memory after one stat. A file changed within the last
// seconds is not kept: file times are coarse, and a second change inside
// one tick would not show.
struct KnownFile {
  std::string dosPath, path;
  struct stat status;
  std::string bytes;
};
constexpr size_t kKnownFiles = 8;
constexpr off_t kLargestKnown = 16 * 1024;  // the shipped screens are under 3 KiB
constexpr time_t kSettledSeconds = 2;
time_t settledSeconds = kSettledSeconds;  // tests shorten it

std::vector<KnownFile>& KnownFiles() {
  static std::vector<KnownFile> files;
  return files;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Unchanged(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mode == b.st_mode && SameTime(a.st_mtim, b.st_mtim) && SameTime(a.st_ctim, b.st_ctim);
}

bool Settled(const struct stat& st) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return S_ISREG(st.st_mode) && st.st_size <= kLargestKnown &&
         now.tv_sec - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) >= settledSeconds;
}

}  // namespace

bool ReadKnownFileIfOpenable(std::string_view dosPath, std::string& bytes, std::string* hostPath) {
  std::vector<KnownFile>& known = KnownFiles();
  auto it = std::find_if(known.begin(), known.end(),
                         [&](const KnownFile& k) { return k.dosPath == dosPath; });
  if (it != known.end()) {
    struct stat st;
    if (InjectedFault()) {  // counted and failing as the open would
      if (hostPath != nullptr) *hostPath = it->path;
      bytes.clear();
      return false;
    }
    if (stat(it->path.c_str(), &st) == 0 && Unchanged(st, it->status)) {
      bytes = it->bytes;
      if (hostPath != nullptr) *hostPath = it->path;
      std::rotate(known.begin(), it, it + 1);  // the most recent first
      return true;
    }
    known.erase(it);
  }
  std::string path;
  const bool readable = ReadFileIfOpenable(dosPath, bytes, &path);
  if (hostPath != nullptr) *hostPath = path;
  // Taken after the read: a change during or after it is too recent to be
  // settled, so what is kept is what the file holds.
  struct stat after;
  if (readable && stat(path.c_str(), &after) == 0 && Settled(after) &&
      after.st_size == static_cast<off_t>(bytes.size())) {
    if (known.size() >= kKnownFiles) known.pop_back();
    known.insert(known.begin(), KnownFile{std::string(dosPath), path, after, bytes});
  }
  return readable;
}

void WriteTextFile(std::string_view dosPath, const std::vector<std::string>& lines,
                   LineEnd lineEnd, Links links) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append(EndText(lineEnd));
  ReplaceFileWhole(dosPath, text, links);
}

void AppendTextLine(std::string_view dosPath, std::string_view line, LineEnd lineEnd) {
  std::string path = HostPath(dosPath);
  std::string text = std::string(line) + EndText(lineEnd);
  Fd f(OpenOrFail(path, O_WRONLY | O_CREAT | O_APPEND, Links::kRefuse));
  WriteAll(f.fd, text, path);  // one write() unless the disk fills up midway
  f.CloseChecked(path);
}

std::string ReadBinaryFile(std::string_view dosPath) {
  std::string path;
  Fd f(OpenForReadingOrFail(dosPath, path));
  std::string bytes;
  std::string buf(kReadChunk, '\0');
  for (;;) {
    ssize_t n = SysRead(f.fd, buf.data(), buf.size());
    if (n < 0) Fail("reading", path, errno);
    if (n == 0) return bytes;
    bytes.append(buf.data(), static_cast<size_t>(n));
  }
}

void WriteBinaryFile(std::string_view dosPath, std::string_view bytes) {
  ReplaceFileWhole(dosPath, bytes);
}

std::string ReadFileBytes(std::string_view dosPath, int64_t offset, size_t len, Links links) {
  if (offset < 0)
    RaiseError(err::kBadRecordNumber, "reading " + HostPath(dosPath) + " before its start");
  std::string path;
  Fd f(OpenForReadingOrFail(dosPath, path, links));
  std::string bytes(len, '\0');
  size_t done = 0;
  while (done < len) {
    ssize_t n = SysRead(f.fd, bytes.data() + done, len - done,
                        offset + static_cast<int64_t>(done));
    if (n < 0) Fail("reading", path, errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

void WriteFileBytes(std::string_view dosPath, int64_t offset, std::string_view bytes,
                    Links links) {
  std::string path = HostPath(dosPath);
  if (offset < 0) RaiseError(err::kBadRecordNumber, "writing " + path + " before its start");
  Fd f(OpenOrFail(path, O_WRONLY | O_CREAT, links));
  WriteAll(f.fd, bytes, path, offset);
  f.CloseChecked(path);
}

int64_t FileSize(std::string_view dosPath) {
  std::string path = HostPath(dosPath);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) Fail("examining", path, errno);
  if (S_ISDIR(st.st_mode)) Fail("examining", path, EISDIR);
  return st.st_size;
}

void RequireOwnFileIfThere(std::string_view dosPath) {
  std::string path = HostPath(dosPath);
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) Fail("opening", path, NotOwnFile(st));
}

void ReplaceName(std::string_view from, std::string_view to) {
  std::string source = HostPath(from);
  std::string target = HostPath(to);
  if (SysRename(source, target) != 0) Fail("renaming", source, errno);
}

namespace {
int LockWaitFromEnvironment() {
  const char* text = std::getenv("MORROWVANE_LOCK_WAIT_MS");
  if (text == nullptr || *text == '\0') return 10000;
  char* end = nullptr;
  long ms = std::strtol(text, &end, 10);
  return *end == '\0' && ms >= 0 && ms <= 600000 ? static_cast<int>(ms) : 10000;
}

int& LockWaitMs() {
  static int ms = LockWaitFromEnvironment();
  return ms;
}
}  // namespace

void FilesKeepOthersOut() {
  const mode_t was = umask(S_IRWXO);
  umask(was | S_IRWXO);
}

int FilesLockWaitMs() { return LockWaitMs(); }
void FilesSetLockWaitMs(int ms) { LockWaitMs() = ms; }

FileLock::FileLock(std::string_view dosPath, int timeoutMs) {
  const std::string path = HostPath(dosPath);
  if (timeoutMs < 0) timeoutMs = FilesLockWaitMs();
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  auto elapsedMs = [&start] {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
  };
  for (;;) {
    int fd;
    do fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail("locking", path, errno);
    Fd f(fd);
    struct stat held, named;
    if (fstat(f.fd, &held) != 0) Fail("locking", path, errno);
    if (!S_ISREG(held.st_mode)) Fail("locking", path, NotOwnFile(held));
    // Locks of the open file, not of the process: the door's other opens
    // and closes of the file leave it in place.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(f.fd, F_OFD_SETLK, &lock) == 0) {
      // Replaced by rename while we waited: the lock must be on the file
      // that now has the name.
      if (lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
          named.st_ino == held.st_ino) {
        fd_ = f.fd;
        f.fd = -1;
        return;
      }
      continue;
    }
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) Fail("locking", path, errno);
    // Another node holds it for one change of the file: moments, not minutes.
    if (elapsedMs() >= timeoutMs)
      throw FileBusy(err::kPermissionDenied, CurrentErrorLocation(),
                     "locking " + path + ": held elsewhere for " + std::to_string(timeoutMs) +
                         " ms");
    poll(nullptr, 0, 5);
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

void RemoveFile(std::string_view dosPath) {
  std::string path = HostPath(dosPath);
  if (SysUnlink(path) != 0) Fail("deleting", path, errno);
}

void RenameFile(std::string_view from, std::string_view to) {
  std::string source = HostPath(from);
  std::string target = HostPath(to);
  struct stat st;
  // As on DOS, a rename never replaces a file that is already there.
  if (source != target && lstat(target.c_str(), &st) == 0) Fail("renaming to", target, EEXIST);
  if (SysRename(source, target) != 0) Fail("renaming", source, errno);
}

std::vector<std::string> ListDirectory(std::string_view dosPath) {
  std::string path = HostPath(dosPath);
  if (InjectedFault()) Fail("listing", path, errno);
  DIR* d = opendir(path.empty() ? "." : path.c_str());
  if (d == nullptr) Fail("listing", path, errno);
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

void FilesKeepAfterSeconds(int seconds) {
  settledSeconds = seconds;
  KnownFiles().clear();
}

void FilesResetState() {
  failCountdown = 0;
  failErrno = 0;
  settledSeconds = kSettledSeconds;
  KnownFiles().clear();
  Spellings().clear();
  LockWaitMs() = LockWaitFromEnvironment();
}

void FilesFailAfter(int n, int errnoValue) {
  failCountdown = n > 0 ? n : 0;
  failErrno = errnoValue;
}
