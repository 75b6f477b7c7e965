# Includes point down only: platform, then common (the bus and the state-file streams), then the
# converter link, then settings, then live data (the logger asks the settings model for its
# table's values), then the shell on top. Run as
#   cmake -DSRC=<src folder> -P layers.cmake
# and fails with the offending lines when a file includes from a folder above its own.
set(below_platform "common|link|settings|live|shell")
set(below_common "link|settings|live|shell")
set(below_link "settings|live|shell")
set(below_settings "live|shell")
set(below_live "shell")

set(faults "")
foreach(folder platform common link settings live)
  file(GLOB_RECURSE files "${SRC}/${folder}/*.h" "${SRC}/${folder}/*.cpp")
  foreach(f ${files})
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${below_${folder}})/")
    foreach(line ${lines})
      file(RELATIVE_PATH rel "${SRC}" "${f}")
      string(APPEND faults "  ${rel}: ${line}\n")
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that point up a layer:\n${faults}")
endif()
