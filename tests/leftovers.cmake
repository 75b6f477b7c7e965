# A test run leaves nothing behind, neither in the temporary folder nor in the home folder. Runs
# some of the test program's tests (the death test among them, whose child ends without unwinding)
# with a temporary folder and a home folder of their own and no session runtime folder, as on a
# build machine, and fails naming what is left in either. With PROMPTS (the build's prompt script),
# the build's prompt step runs first the same way, making every prompt anew into a scratch folder.
# Run as
#   cmake -DPROGRAM=<test program> -DFILTER=<gtest filter> -DDIR=<scratch folder>
#         [-DPROMPTS=<MakePrompts.cmake> -DESPEAK=<espeak-ng> -DLAME=<lame>] -P leftovers.cmake
cmake_minimum_required(VERSION 3.21)  # GLOB_RECURSE lists a link without following it

file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}/tmp" "${DIR}/home")
set(env ${CMAKE_COMMAND} -E env --unset=XDG_RUNTIME_DIR TMPDIR=${DIR}/tmp HOME=${DIR}/home)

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
  file(GLOB_RECURSE left LIST_DIRECTORIES true "${DIR}/${where}/*")
  if(left)
    list(JOIN left "\n  " left)
    string(APPEND failures "Left in the ${where} folder:\n  ${left}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${DIR}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
