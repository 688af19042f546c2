// The exit's pure pieces: the LINTEL.ERR lines, the error names and the
// centring pad of the goodbye texts.
#include <gtest/gtest.h>

#include "door/exit.h"

namespace {

TEST(ErrorLog, TrapLineForm) {
  EXPECT_EQ(TrapLogLine(53, 50, "03-15-2024", "10:00:00"),
            "Lintel: ERROR #  53  in Line 50  ON 03-15-2024 AT 10:00:00");
  EXPECT_EQ(TrapLogLine(62, 0, "12-31-1999", "23:59:59"),
            "Lintel: ERROR #  62  in Line 0  ON 12-31-1999 AT 23:59:59");
  EXPECT_EQ(TrapLogLine(-1, -20, "01-01-2000", "00:00:00"),
            "Lintel: ERROR # -1  in Line-20  ON 01-01-2000 AT 00:00:00");
}

TEST(ErrorLog, ExitLineForm) {
  EXPECT_EQ(ExitLogLine(61, 7, "03-15-2024", "10:00:00"),
            "Lintel: ERROR #  61  AT LINE  7  ON 03-15-2024 AT 10:00:00");
  EXPECT_EQ(ExitLogLine(-5, -1, "03-15-2024", "10:00:00"),
            "Lintel: ERROR # -5  AT LINE -1  ON 03-15-2024 AT 10:00:00");
}

TEST(ErrorName, KnownAndUnknown) {
  const std::pair<int, const char*> cases[] = {
      {1, "NEXT without FOR"},   {5, "Illegal Function Call"}, {7, "Out of Memory"},
      {53, "File not found"},    {61, "Disk Full"},            {62, "Input Past End"},
      {75, "Path/File access error"}, {76, "Path not found"},
      {0, "Undefined error"},    {8, "Undefined error"},       {77, "Undefined error"},
      {-1, "Undefined error"},   {32767, "Undefined error"},
  };
  for (const auto& [number, name] : cases) EXPECT_STREQ(ErrorName(number), name) << number;
}

TEST(CentringPad, HalvesGoToTheEvenNeighbour) {
  const std::pair<size_t, int> cases[] = {
      {0, 40},  {10, 35}, {29, 26},  // 25.5 -> 26
      {31, 24},                      // 24.5 -> 24
      {30, 25}, {77, 2},             // 1.5 -> 2
      {78, 1},  {79, 1}, {200, 1},   // at most 78 counted
  };
  for (const auto& [length, pad] : cases) EXPECT_EQ(CentringPad(length), pad) << length;
}

}  // namespace
