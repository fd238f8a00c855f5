# SPDX-License-Identifier: GPL-3.0-or-later
# The same audio gives the same MIDI bytes and the same tuning figure: the
# transcription benchmark with the audio window's steps (tuning detection,
# key detection) on one piece under two file names, the first twice, each
# run a process of its own.
# The piece: 12 s of four plucked voices changing every quarter second over a
# faint noise floor, 44.1 kHz stereo (read through the moving window and
# resampled), seeded so it is the same every time.
#   cmake -DBENCH=<ruvo_bench_transcribe> -DWORK=<folder> -P transcribe_repeatable_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(pitches C2 E2 G2 A2 D3 F3 B3 C4 E4 G4 A4 D5 F5)
set(segments)
foreach(i RANGE 47)
  math(EXPR a "(${i} * 7) % 13")
  math(EXPR b "(${i} * 5 + 3) % 13")
  math(EXPR c "(${i} * 11 + 6) % 13")
  math(EXPR d "(${i} * 3 + 9) % 13")
  list(GET pitches ${a} pa)
  list(GET pitches ${b} pb)
  list(GET pitches ${c} pc)
  list(GET pitches ${d} pd)
  set(segment ${WORK}/seg${i}.wav)
  execute_process(COMMAND sox -R -r 44100 -c 5 -n -c 2 -b 16 ${segment} synth 0.25 pluck ${pa} pluck ${pb}
                          pluck ${pc} pluck ${pd} whitenoise
                          remix 1v0.25,2v0.2,3v0.2,4v0.2,5v0.0005 1v0.25,2v0.2,3v0.2,4v0.2,5v0.0005
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sox could not make the piece")
  endif()
  list(APPEND segments ${segment})
endforeach()
execute_process(COMMAND sox ${segments} ${WORK}/piece.wav RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sox could not join the piece")
endif()
file(COPY_FILE ${WORK}/piece.wav "${WORK}/another name for the piece.wav")

# Runs the benchmark; `tuning` becomes its tuning figures (cents, quality).
function(transcribe in out tuning)
  execute_process(COMMAND ${BENCH} --steps-of-window --out ${out} ${in}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${in}: exit ${rc}\n${text}${err}")
  endif()
  message(STATUS "${in}: ${text}")
  if(NOT text MATCHES "tuning_cents=[^\n]*")
    message(FATAL_ERROR "${in}: no tuning detection ran")
  endif()
  set(${tuning} "${CMAKE_MATCH_0}" PARENT_SCOPE)
endfunction()

transcribe(${WORK}/piece.wav ${WORK}/first.mid first_tuning)
transcribe(${WORK}/piece.wav ${WORK}/again.mid again_tuning)
transcribe("${WORK}/another name for the piece.wav" ${WORK}/renamed.mid renamed_tuning)
if(NOT first_tuning STREQUAL again_tuning OR NOT first_tuning STREQUAL renamed_tuning)
  message(FATAL_ERROR "the tuning figures differ: ${first_tuning} / ${again_tuning} / ${renamed_tuning}")
endif()
file(SHA256 ${WORK}/first.mid first)
file(SHA256 ${WORK}/again.mid again)
file(SHA256 ${WORK}/renamed.mid renamed)
file(SIZE ${WORK}/first.mid size)
if(size LESS 1000)
  message(FATAL_ERROR "the piece gave next to no notes (${size} bytes of MIDI)")
endif()
if(NOT first STREQUAL again)
  message(FATAL_ERROR "two runs on one file gave different MIDI files")
endif()
if(NOT first STREQUAL renamed)
  message(FATAL_ERROR "the same audio under another name gave a different MIDI file")
endif()
