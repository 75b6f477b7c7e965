# A test run leaves nothing in the temporary folder. Runs some of the test program's tests (the
# death test among them, whose child ends without unwinding) with a temporary folder of their own
# and no session runtime folder, as on a build machine, and fails naming what is left there.
# Run as
#   cmake -DPROGRAM=<test program> -DFILTER=<gtest filter> -DDIR=<scratch folder> -P leftovers.cmake
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_RUNTIME_DIR TMPDIR=${DIR} QT_QPA_PLATFORM=offscreen
          ${PROGRAM} --gtest_filter=${FILTER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
file(GLOB_RECURSE left LIST_DIRECTORIES true "${DIR}/*")
file(REMOVE_RECURSE "${DIR}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The tests failed (${result}):\n${output}")
endif()
if(left)
  list(JOIN left "\n  " left)
  message(FATAL_ERROR "Left in the temporary folder after the tests:\n  ${left}")
endif()
