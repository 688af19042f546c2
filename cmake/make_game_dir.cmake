# Lays out a game directory from data/: screens and data files are brought
# up to date; what the game writes (players, news, the day file, the error
# log) is copied only when missing, so a sysop's game is never reset.
# Every file of data/ it lays out has its row in src/game/gamefiles.h (a
# unit test holds the two together; the install test runs the sysop tool's
# check, which walks those rows, on what was installed).
# The game directory and its users/ are for the owner and the group alone
# (as the Debian package lays them out): no other account reads a player
# or holds a lock the callers' nodes wait for.
# Usage: cmake -DSRC=<data> -DDEST=<game dir> -P make_game_dir.cmake
set(KEEP_IF_PRESENT "dayinfo.dat" "tdynews.ans" "yesnews.ans" "LINTEL.ERR")
file(GLOB_RECURSE entries RELATIVE "${SRC}" "${SRC}/*")
file(MAKE_DIRECTORY "${DEST}/users" "${DEST}/screens")
foreach(rel ${entries})
  if(rel MATCHES "^src/" OR rel MATCHES "(^|/)\\.keep$")
    continue()  # readable sources are compiled, not installed as they are
  endif()
  set(target "${DEST}/${rel}")
  list(FIND KEEP_IF_PRESENT "${rel}" keep)
  if(rel MATCHES "^users/" OR NOT keep EQUAL -1)
    if(EXISTS "${target}")
      continue()
    endif()
  endif()
  get_filename_component(dir "${target}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SRC}/${rel}" "${target}" ONLY_IF_DIFFERENT)
endforeach()
file(CHMOD "${DEST}" "${DEST}/users"
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
                           GROUP_EXECUTE SETGID)
