// Files: DOS paths on the host, text files, whole-file replacement that
// survives failures, record files and the error numbers of failures.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "harness/harness.h"
#include "platform/error.h"

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void TearDown() override { FilesFailAfter(0, 0); }
  std::string P(const std::string& rel) const { return dir_ + "/" + rel; }
  void Put(const std::string& rel, const std::string& bytes) const {
    harness::WriteBytes(P(rel), bytes);
  }
  std::string Get(const std::string& rel) const { return harness::ReadBytes(P(rel)); }
  void Mkdir(const std::string& rel) const { ASSERT_EQ(mkdir(P(rel).c_str(), 0755), 0); }
  int ErrorOf(void (*op)(const std::string&), const std::string& arg) const {
    return harness::DoorErrorNumber([&] { op(arg); });
  }
  harness::ScratchDirectory scratch_;
  const std::string dir_ = scratch_.path();
};

TEST_F(FilesTest, HostPathMapsDosPaths) {
  Mkdir("node1");
  Put("node1/door.sys", "");
  Mkdir("Screens");
  Put("Screens/Weap.ans", "");
  struct Case {
    std::string dos, host;
  } cases[] = {
      {dir_ + "/NODE1/DOOR.SYS", dir_ + "/node1/door.sys"},
      {"C:" + dir_ + "\\Node1\\Door.Sys", dir_ + "/node1/door.sys"},
      {dir_ + "\\screens\\WEAP.ANS", dir_ + "/Screens/Weap.ans"},
      {dir_ + "/node1//door.sys", dir_ + "/node1/door.sys"},
      {dir_ + "\\SCREENS\\", dir_ + "/Screens/"},
      // Missing parts are kept as written, from the first one on.
      {dir_ + "/NODE1/NEW.SYS", dir_ + "/node1/NEW.SYS"},
      {dir_ + "/NODE2/DOOR.SYS", dir_ + "/NODE2/DOOR.SYS"},
      // A path that is there as written comes back as written.
      {dir_ + "/node1/./../Screens/Weap.ans", dir_ + "/node1/./../Screens/Weap.ans"},
      {dir_ + "/Screens/../NODE1/door.sys", dir_ + "/Screens/../node1/door.sys"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HostPath(c.dos), c.host) << c.dos;
}

TEST_F(FilesTest, HostPathKeepsRelativePathsRelative) {
  Mkdir("users");
  Put("users/bob.dat", "x");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  EXPECT_EQ(HostPath("USERS\\BOB.DAT"), "users/bob.dat");
  EXPECT_EQ(HostPath("d:users\\Bob.dat"), "users/bob.dat");
  EXPECT_EQ(HostPath("temp"), "temp");
  EXPECT_EQ(ReadBinaryFile("Users\\BOB.DAT"), "x");
  ASSERT_EQ(chdir(old), 0);
}

struct TextCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
  LineEnd lineEnd;
};

TEST_F(FilesTest, ReadTextFileSplitsLines) {
  const TextCase cases[] = {
      {"crlf", "one\r\ntwo\r\n", {"one", "two"}, LineEnd::CrLf},
      {"lf", "one\ntwo\n", {"one", "two"}, LineEnd::Lf},
      {"mixed, first end wins", "one\ntwo\r\nthree\n", {"one", "two", "three"}, LineEnd::Lf},
      {"no final line end", "one\r\ntwo", {"one", "two"}, LineEnd::CrLf},
      {"no line end at all", "only", {"only"}, LineEnd::CrLf},
      {"empty file", "", {}, LineEnd::CrLf},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}, LineEnd::CrLf},
      {"lone CR stays", "a\rb\r\nc\n", {"a\rb", "c"}, LineEnd::CrLf},
      {"DOS end-of-file mark", "a\r\nb\r\n\x1a", {"a", "b"}, LineEnd::CrLf},
      {"8-bit", "\xb0\xdb\x01\r\n", {"\xb0\xdb\x01"}, LineEnd::CrLf},
  };
  for (const TextCase& c : cases) {
    Put("t.txt", c.bytes);
    TextFile f = ReadTextFile(P("t.txt"));
    EXPECT_EQ(f.lines, c.lines) << c.name;
    EXPECT_EQ(f.lineEnd, c.lineEnd) << c.name;
    TextFile split = SplitTextLines(c.bytes, "t.txt");
    EXPECT_EQ(split.lines, c.lines) << c.name << " split";
    EXPECT_EQ(split.lineEnd, c.lineEnd) << c.name << " split";
  }
}

TEST_F(FilesTest, ReadTextFileStopsAtTheLinesAsked) {
  // The overlong line after the ones asked for is never read.
  Put("t.txt", "1\r\n2\r\n3\r\n" + std::string(40000, 'x') + "\r\n");
  EXPECT_EQ(ReadTextFile(P("t.txt"), 2).lines, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(ReadTextFile(P("t.txt"), 3).lines.size(), 3u);
}

TEST_F(FilesTest, LineLengthLimit) {
  Put("ok.txt", std::string(32767, 'x') + "\r\n");
  EXPECT_EQ(ReadTextFile(P("ok.txt")).lines.at(0).size(), 32767u);
  for (const std::string& bytes :
       {std::string(32768, 'x') + "\r\n", std::string(200000, 'x'), std::string(32768, 'x')}) {
    Put("long.txt", bytes);
    try {
      ReadTextFile(P("long.txt"));
      ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, 14);
    }
  }
}

TEST_F(FilesTest, WriteTextFileWritesExactBytesAndKeepsMode) {
  WriteTextFile(P("a.txt"), {"one", "", "three"});
  EXPECT_EQ(Get("a.txt"), "one\r\n\r\nthree\r\n");
  ASSERT_EQ(chmod(P("a.txt").c_str(), 0640), 0);
  WriteTextFile(P("A.TXT"), {"x"}, LineEnd::Lf);
  EXPECT_EQ(Get("a.txt"), "x\n");
  struct stat st;
  ASSERT_EQ(stat(P("a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  WriteTextFile(P("a.txt"), {});
  EXPECT_EQ(Get("a.txt"), "");
  EXPECT_EQ(ListDirectory(dir_), (std::vector<std::string>{"a.txt"}));  // no leftovers
}

TEST_F(FilesTest, WriteThroughALinkReplacesTheFileItNames) {
  Put("real.sys", "old\r\n");
  ASSERT_EQ(symlink(P("real.sys").c_str(), P("door.sys").c_str()), 0);
  WriteTextFile(P("door.sys"), {"new"}, LineEnd::CrLf, Links::kFollow);
  EXPECT_EQ(Get("real.sys"), "new\r\n");
  struct stat st;
  ASSERT_EQ(lstat(P("door.sys").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(FilesTest, FailedReplaceAtAnyStepLeavesTheOldFile) {
  // Steps: create the temporary file, write, close, rename.
  for (int step = 1; step <= 4; ++step) {
    Put("save.dat", "old\r\n");
    FilesFailAfter(step, ENOSPC);
    try {
      WriteTextFile(P("save.dat"), {"new contents"});
      ADD_FAILURE() << "step " << step << " did not fail";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, 61) << step;
      EXPECT_NE(std::string(e.what()).find(dir_), std::string::npos) << e.what();
    }
    FilesFailAfter(0, 0);
    EXPECT_EQ(Get("save.dat"), "old\r\n") << step;
    EXPECT_EQ(ListDirectory(dir_), (std::vector<std::string>{"save.dat"})) << step;
  }
  FilesFailAfter(5, ENOSPC);  // beyond the last step: it succeeds
  WriteBinaryFile(P("save.dat"), "new");
  EXPECT_EQ(Get("save.dat"), "new");
}

TEST_F(FilesTest, ReplaceFallsBackToWritingInPlaceWhenNoFileMayBeCreated) {
  Put("door.sys", "old\r\n");
  FilesFailAfter(1, EACCES);  // the temporary file is refused
  WriteTextFile(P("door.sys"), {"new"}, LineEnd::CrLf, Links::kFollow);
  EXPECT_EQ(Get("door.sys"), "new\r\n");
  // The door's own files are never left half rewritten.
  FilesFailAfter(1, EACCES);
  EXPECT_EQ(ErrorOf([](const std::string& p) { WriteTextFile(p, {"newer"}); }, P("door.sys")), 70);
  EXPECT_EQ(Get("door.sys"), "new\r\n");
}

// Permission bits do not bind root, so the child drops to an ordinary user.
int ReadOnlyDirectoryBody(const std::string& dir) {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 1;
  try {
    WriteTextFile(dir + "/DOOR.SYS", {"new"}, LineEnd::CrLf, Links::kFollow);
  } catch (const DoorError&) {
    return 2;
  }
  try {
    WriteTextFile(dir + "/other", {"x"}, LineEnd::CrLf, Links::kFollow);
    return 3;
  } catch (const DoorError& e) {
    if (e.number != 70) return 4;
  }
  try {
    ReadTextFile(dir + "/secret");
    return 5;
  } catch (const DoorError& e) {
    if (e.number != 70) return 6;
  }
  return 0;
}

TEST_F(FilesTest, ReadOnlyDirectoryStillLetsAWritableFileBeRewritten) {
  Mkdir("ro");
  Put("ro/door.sys", "old\r\n");
  Put("ro/secret", "x");
  if (geteuid() == 0) {
    ASSERT_EQ(chown(P("ro").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(P("ro/door.sys").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  }
  ASSERT_EQ(chmod(P("ro/door.sys").c_str(), 0644), 0);
  ASSERT_EQ(chmod(P("ro/secret").c_str(), 0), 0);
  ASSERT_EQ(chmod(P("ro").c_str(), 0555), 0);
  pid_t pid = fork();
  if (pid == 0) _exit(ReadOnlyDirectoryBody(P("ro")));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Get("ro/door.sys"), "new\r\n");
  ASSERT_EQ(chmod(P("ro").c_str(), 0755), 0);
  EXPECT_EQ(ListDirectory(P("ro")), (std::vector<std::string>{"door.sys", "secret"}));
}

TEST_F(FilesTest, AppendAddsOneLine) {
  AppendTextLine(P("LINTEL.ERR"), "first");
  AppendTextLine(P("lintel.err"), "second", LineEnd::Lf);
  EXPECT_EQ(Get("LINTEL.ERR"), "first\r\nsecond\n");
}

TEST_F(FilesTest, RecordFiles) {
  mode_t old = umask(022);
  WriteFileBytes(P("p.dat"), 4, "AB");  // created, the gap reads as zeros
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(P("p.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(Get("p.dat"), std::string("\0\0\0\0AB", 6));
  WriteFileBytes(P("p.dat"), 0, "xy");
  EXPECT_EQ(ReadFileBytes(P("p.dat"), 0, 6), std::string("xy\0\0AB", 6));
  EXPECT_EQ(ReadFileBytes(P("p.dat"), 4, 10), "AB");  // short read at the end
  EXPECT_EQ(ReadFileBytes(P("p.dat"), 100, 2), "");
  EXPECT_EQ(FileSize(P("P.DAT")), 6);
  EXPECT_EQ(ErrorOf([](const std::string& p) { ReadFileBytes(p, -1, 2); }, P("p.dat")), 63);
}

TEST_F(FilesTest, RemoveRenameAndList) {
  Put("tdynews.ans", "today");
  Put("yesnews.ans", "yesterday");
  Mkdir("users");
  EXPECT_EQ(ListDirectory(dir_),
            (std::vector<std::string>{"tdynews.ans", "users", "yesnews.ans"}));
  // As the DOS rename, it refuses to replace a file.
  EXPECT_EQ(ErrorOf([](const std::string& d) { RenameFile(d + "/TDYNEWS.ANS", d + "/YESNEWS.ANS"); },
                    dir_),
            58);
  RemoveFile(P("YESNEWS.ANS"));
  RenameFile(P("TDYNEWS.ANS"), P("yesnews.ans"));
  EXPECT_EQ(ListDirectory(dir_ + "\\"), (std::vector<std::string>{"users", "yesnews.ans"}));
  EXPECT_EQ(Get("yesnews.ans"), "today");
  EXPECT_TRUE(ListDirectory(P("USERS")).empty());
}

TEST_F(FilesTest, ExistenceTestsNeverRaise) {
  Put("x", "");
  Mkdir("d");
  EXPECT_TRUE(CanOpenForRead(P("X")));
  EXPECT_FALSE(CanOpenForRead(P("d")));
  EXPECT_FALSE(CanOpenForRead(P("missing")));
  EXPECT_FALSE(CanOpenForRead(""));
  EXPECT_TRUE(PathExists(P("D")));
  EXPECT_FALSE(PathExists(P("nope/x")));
  FilesFailAfter(1, EIO);
  EXPECT_FALSE(CanOpenForRead(P("x")));
}

// One open for a screen file: false wherever CanOpenForRead is false, the
// whole file otherwise (in letter-case-blind names too), and a read that
// fails after the open raises.
TEST_F(FilesTest, ReadFileIfOpenableIsCanOpenForReadPlusTheBytes) {
  Mkdir("Screens");
  Put("Screens/Big.ans", std::string(20000, 'b') + "\x1a");
  Put("Screens/empty.ans", "");
  ASSERT_EQ(mkfifo(P("fifo").c_str(), 0644), 0);
  struct Case {
    std::string dos;
    bool opened;
    size_t size;
  } cases[] = {
      {dir_ + "\\SCREENS\\BIG.ANS", true, 20001}, {P("screens/EMPTY.ANS"), true, 0},
      {P("Screens"), false, 0},                  {P("missing.ans"), false, 0},
      {P("Screens/Big.ans/x"), false, 0},        {"", false, 0},
      {P("fifo"), true, 0},  // no writer: an empty read, as ReadBinaryFile gives
  };
  for (const Case& c : cases) {
    std::string bytes = "left over", host;
    EXPECT_EQ(ReadFileIfOpenable(c.dos, bytes, &host), c.opened) << c.dos;
    EXPECT_EQ(CanOpenForRead(c.dos), c.opened) << c.dos;
    EXPECT_EQ(bytes.size(), c.size) << c.dos;
    if (!c.dos.empty()) {
      EXPECT_EQ(host, HostPath(c.dos)) << c.dos;
    }
  }
  std::string bytes;
  ASSERT_TRUE(ReadFileIfOpenable(P("screens/big.ans"), bytes));
  EXPECT_EQ(bytes, std::string(20000, 'b') + "\x1a");

  FilesFailAfter(1, EIO);  // the open: not there, nothing raised
  EXPECT_FALSE(ReadFileIfOpenable(P("Screens/Big.ans"), bytes));
  FilesFailAfter(2, EIO);  // the read after it
  EXPECT_EQ(ErrorOf([](const std::string& p) {
              std::string b;
              ReadFileIfOpenable(p, b);
            },
                    P("Screens/Big.ans")),
            57);
}

// The drop file is checked and read in one open: where it cannot be opened
// nothing is raised, and the operation after the open is already the read.
TEST_F(FilesTest, ReadTextFileIfOpenableIsCanOpenForReadPlusTheLines) {
  Mkdir("node1");
  Put("node1/door.sys", "COM1:\r\n38400\r\nlast");
  struct Case {
    std::string dos;
    bool opened;
    std::vector<std::string> lines;
  } cases[] = {
      {P("NODE1/DOOR.SYS"), true, {"COM1:", "38400", "last"}},
      {P("node1"), false, {}},
      {P("node1/missing.sys"), false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    TextFile file{{"left over"}, LineEnd::Lf};
    EXPECT_EQ(ReadTextFileIfOpenable(c.dos, file), c.opened) << c.dos;
    EXPECT_EQ(CanOpenForRead(c.dos), c.opened) << c.dos;
    EXPECT_EQ(file.lines, c.lines) << c.dos;
  }
  TextFile file;
  ASSERT_TRUE(ReadTextFileIfOpenable(P("node1/door.sys"), file, 2));
  EXPECT_EQ(file.lines, (std::vector<std::string>{"COM1:", "38400"}));
  EXPECT_EQ(file.lineEnd, LineEnd::CrLf);

  FilesFailAfter(1, EIO);
  EXPECT_FALSE(ReadTextFileIfOpenable(P("node1/door.sys"), file));
  FilesFailAfter(2, ENOENT);
  try {
    ReadTextFileIfOpenable(P("node1/door.sys"), file);
    ADD_FAILURE() << "the read after the open did not fail";
  } catch (const DoorError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("reading ", 0), 0u) << e.what();
  }
}

// The sysop's own spelling of a path (the configuration file's, the drop
// file's) is what an upper-cased path names, and beside it only its own
// directory is searched, even where another file differs from it in case.
TEST_F(FilesTest, TheSysopsSpellingComesFirst) {
  Mkdir("Bbs");
  Put("Bbs/door.sys", "mine");
  Put("Bbs/Door.sys", "another");
  Put("Bbs/pcboard.dat", "beside");
  Mkdir("Other");
  Put("Other/Door.sys", "elsewhere");
  EXPECT_EQ(HostPath(P("BBS/DOOR.SYS")), P("Bbs/Door.sys"));  // first by name without it
  RememberSpelling(P("Bbs/door.sys"));
  struct Case {
    std::string dos, host;
  } cases[] = {
      {P("BBS/DOOR.SYS"), P("Bbs/door.sys")},
      {"C:" + dir_ + "\\bbs\\DOOR.SYS", P("Bbs/door.sys")},
      {P("BBS/PCBOARD.DAT"), P("Bbs/pcboard.dat")},
      {P("BBS/USERINFO.DAT"), P("Bbs/USERINFO.DAT")},  // not there: the directory as spelled
      {P("OTHER/DOOR.SYS"), P("Other/Door.sys")},      // another directory: matched as ever
      {P("Bbs/Door.sys"), P("Bbs/Door.sys")},          // a path that is there as written
  };
  for (const Case& c : cases) EXPECT_EQ(HostPath(c.dos), c.host) << c.dos;
  EXPECT_EQ(ReadTextFile(P("BBS/DOOR.SYS")).lines, std::vector<std::string>{"mine"});
  EXPECT_EQ(ReadBinaryFile(P("BBS/PCBOARD.DAT")), "beside");
}

// The door upper-cases the paths it is handed: where that upper-cased path
// is there too, the file opened is still the one the sysop spelled, and
// the path as written still comes first where it is not such a path.
TEST_F(FilesTest, AnUpperCasedPathOpensTheSysopsSpellingFirst) {
  Mkdir("NODE7");
  Put("NODE7/DOOR.SYS", "upper");
  Mkdir("Node7");
  Put("Node7/door.sys", "mine");
  Put("Node7/DOOR.SYS", "written");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  RememberSpelling("Node7\\door.sys");
  std::string bytes, host;
  EXPECT_EQ(HostPath("NODE7\\DOOR.SYS"), "Node7/door.sys");
  EXPECT_EQ(ReadTextFile("NODE7\\DOOR.SYS").lines, std::vector<std::string>{"mine"});
  EXPECT_TRUE(ReadFileIfOpenable("C:NODE7\\DOOR.SYS", bytes, &host));
  EXPECT_EQ(bytes, "mine");
  EXPECT_EQ(host, "Node7/door.sys");
  EXPECT_EQ(HostPath("Node7/DOOR.SYS"), "Node7/DOOR.SYS");  // not the spelling upper-cased
  EXPECT_EQ(ReadBinaryFile("Node7/DOOR.SYS"), "written");
  FilesResetState();
  EXPECT_EQ(HostPath("NODE7\\DOOR.SYS"), "NODE7/DOOR.SYS");  // with no spelling, as written
  ASSERT_EQ(chdir(old), 0);
}

// Screens shown again and again are kept, but never past a change: a new
// size, other file times (as "cp -p" leaves them), a removal, a directory in
// its place, an injected fault; and a file changed a moment ago is read anew.
TEST_F(FilesTest, AKeptFileIsNeverOlderThanTheFile) {
  FilesKeepAfterSeconds(0);
  Mkdir("screens");
  const std::string dos = P("SCREENS/S.ANS");
  std::string bytes, host;
  Put("screens/s.ans", "one");
  ASSERT_TRUE(ReadKnownFileIfOpenable(dos, bytes, &host));
  EXPECT_EQ(bytes, "one");
  EXPECT_EQ(host, HostPath(dos));
  ASSERT_TRUE(ReadKnownFileIfOpenable(dos, bytes, &host));
  EXPECT_EQ(bytes, "one");
  EXPECT_EQ(host, HostPath(dos));

  Put("screens/s.ans", "two!!");
  ASSERT_TRUE(ReadKnownFileIfOpenable(dos, bytes));
  EXPECT_EQ(bytes, "two!!");

  Put("screens/s.ans", "six!!");
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, P("screens/s.ans").c_str(), times, 0), 0);
  ASSERT_TRUE(ReadKnownFileIfOpenable(dos, bytes));
  EXPECT_EQ(bytes, "six!!");

  FilesFailAfter(1, EIO);  // counted as the open it stands for
  EXPECT_FALSE(ReadKnownFileIfOpenable(dos, bytes));
  EXPECT_TRUE(bytes.empty());
  ASSERT_TRUE(ReadKnownFileIfOpenable(dos, bytes));
  EXPECT_EQ(bytes, "six!!");

  ASSERT_EQ(unlink(P("screens/s.ans").c_str()), 0);
  EXPECT_FALSE(ReadKnownFileIfOpenable(dos, bytes));
  Mkdir("screens/s.ans");
  EXPECT_FALSE(ReadKnownFileIfOpenable(dos, bytes));

  // Kept only once settled: the same size rewritten within one clock tick
  // would otherwise go unseen.
  FilesKeepAfterSeconds(3600);
  Put("t.ans", "abc");
  ASSERT_TRUE(ReadKnownFileIfOpenable(P("t.ans"), bytes));
  Put("t.ans", "xyz");
  ASSERT_TRUE(ReadKnownFileIfOpenable(P("t.ans"), bytes));
  EXPECT_EQ(bytes, "xyz");
  FilesKeepAfterSeconds(2);
}

TEST_F(FilesTest, FailuresCarryTheDoorsErrorNumbers) {
  Mkdir("d");
  Put("f", "x");
  ASSERT_EQ(mkfifo(P("fifo").c_str(), 0644), 0);
  struct Case {
    const char* name;
    void (*op)(const std::string&);
    std::string arg;
    int number;
  } cases[] = {
      {"missing file", [](const std::string& p) { ReadTextFile(p); }, P("none.sys"), 53},
      {"missing directory", [](const std::string& p) { ReadTextFile(p); }, P("no/door.sys"), 76},
      {"create in missing directory", [](const std::string& p) { WriteTextFile(p, {}); },
       P("no/door.sys"), 76},
      {"append in missing directory", [](const std::string& p) { AppendTextLine(p, "x"); },
       P("no/x"), 76},
      {"directory read as a file", [](const std::string& p) { ReadTextFile(p); }, P("d"), 75},
      {"directory as binary file", [](const std::string& p) { ReadBinaryFile(p); }, P("d"), 75},
      {"directory written as a file", [](const std::string& p) { WriteTextFile(p, {}); },
       P("d"), 75},
      {"file as a directory", [](const std::string& p) { ReadTextFile(p); }, P("f/x"), 75},
      {"record of a missing file", [](const std::string& p) { ReadFileBytes(p, 0, 2); },
       P("none.dat"), 53},
      {"size of a missing file", [](const std::string& p) { FileSize(p); }, P("none"), 53},
      {"remove a missing file", [](const std::string& p) { RemoveFile(p); }, P("none"), 53},
      {"FIFO with no reader", [](const std::string& p) { AppendTextLine(p, "x"); }, P("fifo"),
       75},
      {"list a missing directory", [](const std::string& p) { ListDirectory(p); }, P("none"),
       53},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.op, c.arg), c.number) << c.name;
}

TEST_F(FilesTest, InjectedFaultsMapToErrorNumbers) {
  Put("f", "x\r\n");
  const std::pair<int, int> cases[] = {{ENOSPC, 61}, {EDQUOT, 61}, {EACCES, 70}, {EPERM, 70},
                                       {EROFS, 70},  {EIO, 57},    {EMFILE, 75}, {EISDIR, 75}};
  for (auto [e, number] : cases) {
    FilesFailAfter(1, e);
    EXPECT_EQ(ErrorOf([](const std::string& p) { ReadTextFile(p); }, P("f")), number) << e;
    FilesFailAfter(2, e);  // the read after the open
    EXPECT_EQ(ErrorOf([](const std::string& p) { ReadBinaryFile(p); }, P("f")), number) << e;
  }
  FilesFailAfter(2, ENOSPC);
  EXPECT_EQ(ErrorOf([](const std::string& p) { AppendTextLine(p, "y"); }, P("f")), 61);
  FilesFailAfter(2, ENOSPC);
  EXPECT_EQ(ErrorOf([](const std::string& p) { WriteFileBytes(p, 0, "y"); }, P("f")), 61);
  EXPECT_EQ(Get("f"), "x\r\n");
}

// The door's own files where something else has their name: a link (to a
// file outside, or to nowhere yet), a directory, a FIFO. Nothing outside is
// read, made or changed, and the error is the one for a file that cannot
// be opened.
TEST_F(FilesTest, OwnFilesAreNeverReachedThroughALinkOrAnOddFile) {
  Mkdir("outside");
  const std::string outside = P("outside/x");
  struct Op {
    const char* what;
    void (*run)(const std::string&);
  } ops[] = {
      {"replace", [](const std::string& p) { ReplaceFileWhole(p, "new"); }},
      {"write text", [](const std::string& p) { WriteTextFile(p, {"new"}); }},
      {"append", [](const std::string& p) { AppendTextLine(p, "new"); }},
      {"write record", [](const std::string& p) { WriteFileBytes(p, 0, "new", Links::kRefuse); }},
      {"read record", [](const std::string& p) { ReadFileBytes(p, 0, 3, Links::kRefuse); }},
      {"read text", [](const std::string& p) { ReadTextFile(p, 0, Links::kRefuse); }},
      {"lock", [](const std::string& p) { FileLock lock(p); }},
      {"require", [](const std::string& p) { RequireOwnFileIfThere(p); }},
  };
  for (const Op& op : ops) {
    for (bool dangling : {false, true}) {
      unlink(outside.c_str());
      if (!dangling) Put("outside/x", "keep");
      unlink(P("own").c_str());
      ASSERT_EQ(symlink(outside.c_str(), P("own").c_str()), 0);
      EXPECT_EQ(ErrorOf(op.run, P("own")), 75) << op.what << (dangling ? " dangling" : "");
      if (dangling)
        EXPECT_NE(access(outside.c_str(), F_OK), 0) << op.what;
      else
        EXPECT_EQ(Get("outside/x"), "keep") << op.what;
    }
    unlink(P("own").c_str());
    ASSERT_EQ(mkfifo(P("own").c_str(), 0666), 0);
    EXPECT_EQ(ErrorOf(op.run, P("own")), 75) << op.what << " fifo";
    unlink(P("own").c_str());
    Mkdir("own");
    EXPECT_EQ(ErrorOf(op.run, P("own")), 75) << op.what << " directory";
    rmdir(P("own").c_str());
  }
}

TEST_F(FilesTest, ReplacementNeverWritesThroughAPlantedScratchName) {
  Put("outside", "keep");
  Put("news.ans", "old");
  // Every name the scratch file could have had before: links to outside.
  for (const char* name : {".news.ans.new", "news.ans.new", "news.ans.tmp"})
    ASSERT_EQ(symlink(P("outside").c_str(), P(name).c_str()), 0);
  ReplaceFileWhole(P("news.ans"), "new");
  EXPECT_EQ(Get("news.ans"), "new");
  EXPECT_EQ(Get("outside"), "keep");
  EXPECT_EQ(ListDirectory(dir_), (std::vector<std::string>{".news.ans.new", "news.ans",
                                                           "news.ans.new", "news.ans.tmp",
                                                           "outside"}));
}

TEST_F(FilesTest, LockIsExclusiveBetweenOpensAndFollowsAReplacement) {
  Put("day", "a");
  {
    FileLock held(P("day"));
    // Another open of the file (another node) waits, then gives up with 70.
    EXPECT_EQ(ErrorOf([](const std::string& p) { FileLock again(p, 20); }, P("day")), 70);
    // The holder's own reads and writes, other opens and closes included,
    // leave the lock in place.
    WriteFileBytes(P("day"), 0, "b", Links::kRefuse);
    EXPECT_EQ(ReadFileBytes(P("day"), 0, 1, Links::kRefuse), "b");
    EXPECT_EQ(ErrorOf([](const std::string& p) { FileLock again(p, 20); }, P("day")), 70);
    // Replaced under the lock: the new file has no lock on it.
    ReplaceFileWhole(P("day"), "c");
    FileLock onTheNewFile(P("day"), 20);
  }
  FileLock free(P("day"), 20);
  EXPECT_EQ(ErrorOf([](const std::string& p) { FileLock missing(p); }, P("nothing")), 53);
}

// A read lock is all an account that may only read the file can take; the
// wait for it is bounded by the process's setting, and what runs out is a
// FileBusy, which the game tells its caller of instead of ending the call.
TEST_F(FilesTest, LockHeldByAReaderRunsOutAsFileBusy) {
  Put("day", "a");
  const int reader = harness::HoldReadLock(P("day"));
  const int saved = FilesLockWaitMs();
  FilesSetLockWaitMs(20);
  bool busy = false;
  try {
    FileLock lock(P("day"));
  } catch (const FileBusy& e) {
    busy = e.number == 70;
  }
  FilesSetLockWaitMs(saved);
  EXPECT_TRUE(busy);
  close(reader);
  FileLock free(P("day"), 20);
}

TEST_F(FilesTest, ErrorLocationIsTheCurrentOne) {
  ErrorLocation at(30);
  try {
    ReadTextFile(P("DOOR.SYS"));
    FAIL();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, 53);
    EXPECT_EQ(e.location, 30);
    EXPECT_NE(std::string(e.what()).find("DOOR.SYS"), std::string::npos);
  }
}

}  // namespace
