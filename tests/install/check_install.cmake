# Installs the build tree into a scratch prefix twice and checks the tree:
# programs, the template, a ready game directory holding every shipped file
# (morrowvane-sysop check walks the game's manifest), and that the second
# install refreshes screens but keeps players, news and dayinfo.dat; then
# into a second prefix, and that Synchronet's install-xtrn.ini of each runs
# the door installed there.
# Usage: cmake -DBUILD_DIR=<build> -DPREFIX=<scratch prefix> -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")

function(install_tree)
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                  RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    message(FATAL_ERROR "cmake --install failed")
  endif()
endfunction()

function(expect_file path)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endfunction()

function(expect_contents path expected)
  file(READ "${PREFIX}/${path}" actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${path} holds \"${actual}\", expected \"${expected}\"")
  endif()
endfunction()

function(expect_executable path)
  execute_process(COMMAND test -x "${PREFIX}/${path}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "not executable: ${path}")
  endif()
endfunction()

# Both programs of install-xtrn.ini, in the template and the game directory,
# name the door by the path it was installed to.
function(expect_installer_runs door)
  foreach(dir game share/morrowvane/game)
    file(STRINGS "${PREFIX}/${dir}/install-xtrn.ini" commands REGEX "^cmd = ")
    set(expected "cmd = /usr/bin/env PCBNODE=%# ${door} synchronet.cfg /FD"
                 "cmd = /usr/bin/env PCBNODE=%# ${door} synchronet32.cfg /FD")
    if(NOT commands STREQUAL expected)
      message(FATAL_ERROR "${dir}/install-xtrn.ini runs \"${commands}\", expected \"${expected}\"")
    endif()
    file(STRINGS "${PREFIX}/${dir}/install-xtrn.ini" names REGEX "^name = ")
    if(NOT names STREQUAL "name = Morrowvane;name = Morrowvane (Socket I/O)")
      message(FATAL_ERROR "${dir}/install-xtrn.ini names its programs \"${names}\"")
    endif()
  endforeach()
endfunction()

install_tree()
expect_installer_runs("${PREFIX}/bin/morrowvane")
foreach(program bin/morrowvane bin/morrowvane-sysop bin/mrwdata game/gsz/zup
        share/morrowvane/game/gsz/zup)
  expect_executable(${program})
endforeach()
foreach(path game/screens/title.ans game/monsters.dat game/converse.dat game/dayinfo.dat
        game/install-xtrn.ini share/morrowvane/game/screens/title.ans
        share/morrowvane/game/dayinfo.dat share/doc/Morrowvane/SYSOP.md
        share/doc/Morrowvane/examples)
  expect_file(${path})
endforeach()
if(NOT IS_DIRECTORY "${PREFIX}/game/users")
  message(FATAL_ERROR "no game/users directory")
endif()
file(GLOB stray "${PREFIX}/game/users/*" "${PREFIX}/game/LINTEL.ERR" "${PREFIX}/game/*news.ans")
if(stray)
  message(FATAL_ERROR "the fresh game directory holds ${stray}")
endif()
# The game directory and its players: the owner and the group, nobody else.
foreach(dir game game/users)
  execute_process(COMMAND stat -c %a "${PREFIX}/${dir}" OUTPUT_VARIABLE mode
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mode STREQUAL "2770")
    message(FATAL_ERROR "${dir} has mode ${mode}, expected 2770")
  endif()
endforeach()
# Every file the game opens, as the sysop tool's check knows them.
foreach(dir game share/morrowvane/game)
  execute_process(COMMAND "${PREFIX}/bin/morrowvane-sysop" --dir "${PREFIX}/${dir}" check
                  RESULT_VARIABLE failed OUTPUT_VARIABLE found ERROR_VARIABLE found)
  if(failed)
    message(FATAL_ERROR "the installed ${dir} is incomplete:\n${found}")
  endif()
endforeach()
if(EXISTS "${BUILD_DIR}/game/mrwrips.zip")
  expect_file(game/mrwrips.zip)
  expect_file(share/morrowvane/game/mrwrips.zip)
endif()

# A game in use: a player, news, a day file; a screen the sysop broke.
file(WRITE "${PREFIX}/game/users/MITH1234.dat" "player")
file(WRITE "${PREFIX}/game/tdynews.ans" "today")
file(WRITE "${PREFIX}/game/yesnews.ans" "yesterday")
file(WRITE "${PREFIX}/game/dayinfo.dat" "12-31-2023\n")
file(WRITE "${PREFIX}/game/screens/title.ans" "broken")
install_tree()
expect_contents(game/users/MITH1234.dat "player")
expect_contents(game/tdynews.ans "today")
expect_contents(game/yesnews.ans "yesterday")
expect_contents(game/dayinfo.dat "12-31-2023\n")
file(READ "${PREFIX}/share/morrowvane/game/screens/title.ans" template_title)
expect_contents(game/screens/title.ans "${template_title}")
expect_installer_runs("${PREFIX}/bin/morrowvane")

execute_process(COMMAND "${PREFIX}/bin/morrowvane-sysop" --help RESULT_VARIABLE failed
                OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "the installed morrowvane-sysop does not run")
endif()
file(REMOVE_RECURSE "${PREFIX}")

set(PREFIX "${PREFIX}-elsewhere/srv/doors")
file(REMOVE_RECURSE "${PREFIX}")
install_tree()
expect_installer_runs("${PREFIX}/bin/morrowvane")
file(REMOVE_RECURSE "${PREFIX}")
