# SPDX-License-Identifier: GPL-3.0-or-later
# The transcription benchmark's command line on a one-second file: the
# output may not be the input (which stays untouched), and times beyond the
# file are clamped to it instead of hanging or failing; an MP3 that gives no
# length of its own is read whole.
#   cmake -DBENCH=<ruvo_bench_transcribe> -DWORK=<folder> -P transcribe_arguments_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND sox -n -r 22050 -c 1 -b 16 ${WORK}/in.wav synth 1 pluck C4 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sox could not make the input")
endif()
file(SHA256 ${WORK}/in.wav before)

function(expect_run expected_rc)
  execute_process(COMMAND ${BENCH} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 120)
  if(NOT "${rc}" STREQUAL "${expected_rc}")
    message(FATAL_ERROR "${ARGN}: exit ${rc}, expected ${expected_rc}\n${out}${err}")
  endif()
  set(last_output "${out}${err}" PARENT_SCOPE)
endfunction()

expect_run(2 --out ${WORK}/in.wav ${WORK}/in.wav)
expect_run(2 --out ${WORK}/./in.wav ${WORK}/in.wav)
file(SHA256 ${WORK}/in.wav after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the input was overwritten")
endif()

expect_run(0 --end 1e12 --out ${WORK}/end.mid ${WORK}/in.wav)
if(NOT last_output MATCHES "audio_s=1.000 ")
  message(FATAL_ERROR "--end past the file is not the whole file: ${last_output}")
endif()
# A begin past the end leaves nothing to transcribe: a message, at once.
expect_run(1 --begin 1e12 --out ${WORK}/begin.mid ${WORK}/in.wav)
if(NOT last_output MATCHES "too short")
  message(FATAL_ERROR "--begin past the file: ${last_output}")
endif()

# A variable-rate MP3 without a Xing header (lame -V 2 -t) whose first second
# is loud and the other nine quiet: its length guessed from the first frame
# is a fraction of it; the benchmark takes the whole ten seconds, as the
# audio window does (up to the encoder's delay and padding).
execute_process(COMMAND sox -n -r 22050 -c 1 -b 16 ${WORK}/vbr.wav synth 1 whitenoise vol 0.8 : synth 9 pluck C4
                RESULT_VARIABLE rc)
if(rc EQUAL 0)
  execute_process(COMMAND lame --quiet -V 2 -t ${WORK}/vbr.wav ${WORK}/vbr.mp3 RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sox and lame could not make the MP3")
endif()
expect_run(0 --out ${WORK}/vbr.mid ${WORK}/vbr.mp3)
if(NOT last_output MATCHES "audio_s=10\\.(0[0-9][0-9]|10[0-9]) ")
  message(FATAL_ERROR "the MP3 is not read whole: ${last_output}")
endif()

# --out into what is not a file: a named pipe that another program reads
# gets the same MIDI file as a file does and stays a pipe; a pipe that
# nobody reads fails with a message naming it, after a short wait; a
# character device with the null device's numbers (made only where the test
# runs as root) stays a device.
expect_run(0 --out ${WORK}/file.mid ${WORK}/in.wav)
execute_process(COMMAND mkfifo ${WORK}/read.mid ${WORK}/unread.mid RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mkfifo could not make the pipes")
endif()
# The reader is stopped when the pipe is no longer one (nothing would come).
execute_process(COMMAND sh -c [[cat "$1" > "$2" & reader=$!
"$3" --out "$1" "$4"; status=$?
if [ -p "$1" ]; then wait $reader; else kill $reader; status=9; fi
exit $status]] sh ${WORK}/read.mid ${WORK}/got.mid ${BENCH} ${WORK}/in.wav
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "--out into a named pipe that is read: exit ${rc}\n${out}${err}")
endif()
file(SHA256 ${WORK}/file.mid want)
file(SHA256 ${WORK}/got.mid got)
if(NOT want STREQUAL got)
  message(FATAL_ERROR "the reader of the pipe did not get the MIDI file")
endif()
expect_run(1 --out ${WORK}/unread.mid ${WORK}/in.wav)
if(NOT last_output MATCHES "Cannot save [^\n]*/unread\\.mid: No program reads from this named pipe\\.")
  message(FATAL_ERROR "--out into a pipe that nobody reads: ${last_output}")
endif()
# `test` with `flag` (-p a pipe, -c a character device) holds for `path`.
function(expect_kind flag path)
  execute_process(COMMAND test ${flag} ${path} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${path} was replaced")
  endif()
endfunction()
expect_kind(-p ${WORK}/unread.mid)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  execute_process(COMMAND mknod ${WORK}/null.mid c 1 3 RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    expect_run(0 --out ${WORK}/null.mid ${WORK}/in.wav)
    expect_kind(-c ${WORK}/null.mid)
  endif()
endif()
