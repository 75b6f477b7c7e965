# Makes the spoken prompts that are missing from SOUND_DIR, with a speech synthesizer (espeak-ng)
# and an mp3 encoder (lame). A file that is already there, generated earlier or recorded by the
# user, is left as it is.
#
#   cmake -DSOUND_DIR=run/Sound -DESPEAK=/usr/bin/espeak-ng -DLAME=/usr/bin/lame -P MakePrompts.cmake
#
# The program plays Good.mp3 when the link comes up and Bad.mp3 when it drops; in Ru/ the Russian
# prompts, and the English ones with "en" in front of their names: the MAF smoothing factors
# 0 to 20 and the five autocorrection steps.
cmake_minimum_required(VERSION 3.21)

foreach(var SOUND_DIR ESPEAK LAME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "MakePrompts.cmake: ${var} is not set")
  endif()
endforeach()

# One prompt a line: file (below SOUND_DIR), voice, words.
set(prompts
  "Good.mp3|en|Connected"
  "Bad.mp3|en|Link lost"
  "Ru/puls.mp3|ru|Сильные пульсации расходомера"
  "Ru/corr.mp3|ru|Идёт коррекция"
  "Ru/training.mp3|ru|Идёт обучение"
  "Ru/ready.mp3|ru|Коррекция готова"
  "Ru/forcedidle.mp3|ru|Принудительный холостой ход"
  "Ru/enpuls.mp3|en|Airflow pulsations too high"
  "Ru/encorr.mp3|en|Correcting"
  "Ru/entraining.mp3|en|Learning"
  "Ru/enready.mp3|en|Correction ready"
  "Ru/enforcedidle.mp3|en|Forced idle"
)
# The MAF smoothing factor, spoken as a number.
foreach(n RANGE 0 20)
  list(APPEND prompts "Ru/${n}.mp3|ru|${n}" "Ru/en${n}.mp3|en|${n}")
endforeach()

# espeak-ng opens the sound output even when it writes to stdout, and the sound client it opens
# (libpulse) makes itself a runtime folder and a link to it in the home folder, and a cookie when it
# reaches a server. Pointed at an address where no server can be (below /dev/null, which is no
# folder; short enough for a socket's address wherever the checkout lies), it makes nothing and
# plays nothing; the environment is this script's own and ends with it.
set(ENV{PULSE_SERVER} "unix:/dev/null/no-sound-server")

set(made 0)
foreach(prompt IN LISTS prompts)
  string(REPLACE "|" ";" fields "${prompt}")
  list(GET fields 0 name)
  list(GET fields 1 voice)
  list(GET fields 2 words)
  set(out "${SOUND_DIR}/${name}")
  if(EXISTS "${out}")
    continue()
  endif()
  if(NOT ESPEAK OR NOT LAME)
    message(FATAL_ERROR "The spoken prompt ${out} is missing, and making it needs espeak-ng and lame: "
                        "install them (scripts/deps.sh does) and build again.")
  endif()
  get_filename_component(dir "${out}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  # Written under a name of its own, then renamed: a build beside this one never sees half a file.
  string(RANDOM LENGTH 8 tag)
  set(part "${out}.${tag}.part")
  execute_process(
    COMMAND "${ESPEAK}" -v ${voice} --stdout "${words}"
    COMMAND "${LAME}" --quiet -m m -b 64 - "${part}"
    RESULTS_VARIABLE results
    ERROR_VARIABLE errors)
  if(NOT results STREQUAL "0;0" OR NOT EXISTS "${part}")
    file(REMOVE "${part}")
    message(FATAL_ERROR "Could not make ${out} (exit codes ${results}): ${errors}")
  endif()
  file(RENAME "${part}" "${out}")
  math(EXPR made "${made} + 1")
endforeach()

if(made GREATER 0)
  message(STATUS "Spoken prompts: made ${made} in ${SOUND_DIR}")
endif()
