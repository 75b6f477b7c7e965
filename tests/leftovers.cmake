# A test run leaves nothing behind, neither in the temporary folder nor in the home folder. Runs
# some of the test program's tests (the death test among them, whose child ends without unwinding)
# with a temporary folder and a home folder of their own and no session runtime folder, as on a
# build machine, and fails naming what is left in either. With PROMPTS (the build's prompt script),
# the build's prompt step runs first the same way, making every prompt anew into a scratch folder.
# With TMP_LENGTH, the temporary folder's path is that long (or longer, when the machine's own
# temporary folder's path already is): it is made inside a folder of its own in the machine's
# temporary folder, and whatever appears beside it there counts as left behind too (a unix socket
# whose address was cut short to a socket address's length lands beside the folder that was meant
# to hold it). Without TMP_LENGTH, the temporary folder is in the scratch folder, named TMP_NAME
# (`tmp` unless given), so that its path may hold a blank or Cyrillic as a user's folders do. A
# folder that the tests name on a line "The sound server's folder: <path>" (it may lie outside
# both) must be gone as well.
# Run as
#   cmake -DPROGRAM=<test program> -DFILTER=<gtest filter> -DDIR=<scratch folder> [-DTMP_LENGTH=<n>]
#         [-DTMP_NAME=<name>] [-DPROMPTS=<MakePrompts.cmake> -DESPEAK=<espeak-ng> -DLAME=<lame>]
#         -P leftovers.cmake
cmake_minimum_required(VERSION 3.21)  # GLOB_RECURSE lists a link without following it

file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}/home")
if(NOT TMP_NAME)
  set(TMP_NAME tmp)
endif()
set(tmp "${DIR}/${TMP_NAME}")
set(outer "")
if(TMP_LENGTH)
  set(base "$ENV{TMPDIR}")
  if(NOT base)
    set(base /tmp)
  endif()
  execute_process(COMMAND mktemp -d "${base}/tps-leftovers-XXXXXX"
    RESULT_VARIABLE result OUTPUT_VARIABLE outer OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Could not make a folder in ${base} (${result})")
  endif()
  string(LENGTH "${outer}/" used)
  math(EXPR pad "${TMP_LENGTH} - ${used}")
  if(pad LESS 1)
    set(pad 1)
  endif()
  string(REPEAT "t" ${pad} name)
  set(tmp "${outer}/${name}")
endif()
file(MAKE_DIRECTORY "${tmp}")
set(env ${CMAKE_COMMAND} -E env --unset=XDG_RUNTIME_DIR "TMPDIR=${tmp}" "HOME=${DIR}/home")

set(failures "")
if(PROMPTS)
  execute_process(
    COMMAND ${env} ${CMAKE_COMMAND} -DSOUND_DIR=${DIR}/sound -DESPEAK=${ESPEAK} -DLAME=${LAME} -P ${PROMPTS}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(APPEND failures "Making the prompts failed (${result}):\n${output}\n")
  endif()
endif()

execute_process(
  COMMAND ${env} QT_QPA_PLATFORM=offscreen ${PROGRAM} --gtest_filter=${FILTER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  string(APPEND failures "The tests failed (${result}):\n${output}\n")
endif()

foreach(where tmp home)
  if(where STREQUAL "tmp")
    set(folder "${tmp}")
  else()
    set(folder "${DIR}/home")
  endif()
  file(GLOB_RECURSE left LIST_DIRECTORIES true "${folder}/*")
  if(left)
    list(JOIN left "\n  " left)
    string(APPEND failures "Left in the ${where} folder:\n  ${left}\n")
  endif()
endforeach()
if(outer)
  file(GLOB left LIST_DIRECTORIES true "${outer}/*")
  list(REMOVE_ITEM left "${tmp}")
  if(left)
    list(JOIN left "\n  " left)
    string(APPEND failures "Left beside the tmp folder:\n  ${left}\n")
  endif()
endif()
string(REGEX MATCHALL "The sound server's folder: [^\n]*" named "${output}")
foreach(line IN LISTS named)
  string(REPLACE "The sound server's folder: " "" folder "${line}")
  if(EXISTS "${folder}")
    string(APPEND failures "The sound server's folder is left: ${folder}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${DIR}")
if(outer)
  file(REMOVE_RECURSE "${outer}")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
