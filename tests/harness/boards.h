// Drop files as particular boards write them, for the tests of one
// character per board user, in process and through the real door.
#pragma once

#include <string>

#include "harness/harness.h"

namespace boards {

// Synchronet ends its lines with LF alone.
inline std::string SynchronetDoor32(const std::string& commType, const std::string& handle) {
  return harness::JoinLines({commType, handle, "38400", "Synchronet BBS for Linux  Version 3.22a",
                             "1", "Pat Player", "Player", "50", "239", "1", "1"},
                            "\n");
}

// Synchronet's DOOR.SYS: the user's one phone on lines 12 and 13, the user
// number on line 26 (a board before user numbers: "0").
inline std::string SynchronetDoorSys(const std::string& phone,
                                     const std::string& userNumber = "1") {
  return harness::JoinLines(
      {"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Pat Player", "Springfield", phone,
       phone, "SECRET", "50", "3", "12/24/26", "14340", "239", "GR", "24", "N", "", "0",
       "00/00/00", userNumber, "Z", "0", "0", "0", "100", "00/00/00", "/sbbs/node1/", "/sbbs/data/",
       "Sysop", "Player", "00:00", "Y", "N", "Y", "7", "0", "12/24/26", "10:00", "09:00", "999",
       "0", "0", "0", "", "0", "0"},
      "\n");
}

inline std::string EnigmaDoor32() {
  return harness::JoinLines({"2", "-1", "115200", "Morrowvane Test BBS", "1", "Door Tester",
                             "doortester", "100", "546", "1", "1"});
}

// ENiGMA's DOOR.SYS: the same placeholder phone for every user on lines 12
// and 13, the user's id on line 26, the user name as the alias on line 36.
inline std::string EnigmaDoorSys(const std::string& name, int userId,
                                 const std::string& lastCall) {
  return harness::JoinLines(
      {"COM1:", "57600", "8", "1", "57600", "Y", "Y", "Y", "Y", name, "Anywhere", "123-456-7890",
       "123-456-7890", "NOPE", "100", "4", lastCall, "15360", "256", "GR", "25", "N",
       "1,2,3,4,5,6,7", "1", "01/01/99", std::to_string(userId), "Z", "0", "0", "0", "999999",
       "01/01/90", "X:\\MAIN\\", "X:\\GEN\\", "sysop", name, "00:05", "Y", "Y", "Y", "7", "256",
       "07/07/90", "10:00", "10:00", "9999", "0", "0", "0", "None", "0", "0"});
}

inline std::string TribbsSys(const std::string& record, const std::string& phone) {
  return harness::JoinLines({record, "Pat Player", "SECRET", "50", "N", "Y", "239", phone,
                             "Springfield", "01/01/90", "1", "1", "38400", "38400", "Y", "Y",
                             "Test BBS", "Sysop Person"});
}

}  // namespace boards
