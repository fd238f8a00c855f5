#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks, makes their inputs (seeded, with sox and lame) and
# runs them on one core, printing one line of figures per case.
set -euo pipefail
cd "$(dirname "$0")/.."
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL, unset one per processor.
: "${CMAKE_BUILD_PARALLEL_LEVEL:=$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target ruvo_bench_transcribe ruvo_bench_load bench_live_detectors \
  ruvo_bench_live bench_device_scans ruvo_bench_window_transcribe ruvo_bench_batch ruvo_bench_audio_window \
  ruvo_bench_audio_start

inputs=build/bench/inputs
[[ -f $inputs/poly300.mp3 ]] || bench/make_transcribe_inputs.sh "$inputs" >/dev/null
[[ -f $inputs/poly180.mp3 ]] || {
  sox "$inputs/poly300.wav" -t wav - trim 0 180 | lame --quiet -b 192 - "$inputs/poly180.mp3"
}

one=(taskset -c 0)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "== cached samples: a 3-minute 44.1 kHz stereo MP3 loaded at 22050 Hz and read whole"
"${one[@]}" build/bench/ruvo_bench_load "$inputs/poly180.mp3"
[[ -f $inputs/chained.ogg ]] || bench/make_joined_inputs.sh "$inputs"
echo "== cached samples: 200 Ogg Vorbis files of 3 s chained, and 200 MP3s of 3 s joined, every other part of another rate (10 minutes each)"
"${one[@]}" build/bench/ruvo_bench_load "$inputs/chained.ogg"
"${one[@]}" build/bench/ruvo_bench_load "$inputs/joined.mp3"
[[ -f $inputs/flac/chance-headers.flac ]] || bench/make_flac_inputs.py "$inputs/flac" >/dev/null
echo "== cached samples of FLACs: 1.3 MB with 1 MiB of zeros before frames numbered hours on, in blocks of 4096 and 65,535 (target: audio_s <= 80, wall_s < 1), 24 files of 4 formats joined (target: audio_s = 120), 2.8 MB of frames of two rates in turn (target: wall_s < 2)"
for f in silence-gap silence-gap-65535 joined alternating; do
  echo "$f: $("${one[@]}" build/bench/ruvo_bench_load "$inputs/flac/$f.flac")"
done
# The figure NAME=... of a line (not one whose name only ends in NAME).
field() { sed -n "s/^\(.* \)\{0,1\}$1=\([0-9.]*\).*/\2/p" <<<"$2"; }
echo "== cached samples of damaged FLACs against the files they were made from: 4 MiB of frame headers numbered at random and 2 MiB numbered on between the halves of 20 s (target: audio_s = 20, cpu_s a megabyte at most twice the intact file's), every other frame's sync wiped in 10 minutes (target: audio_s = 599.91, shuffled_cpu_s at most twice the intact file's)"
declare -A flac
for f in tones20 false-headers headers-on tones600 scattered; do
  flac[$f]=$("${one[@]}" build/bench/ruvo_bench_load "$inputs/flac/$f.flac")
  echo "$f: ${flac[$f]}"
done
perMb() { awk -v c="$(field cpu_s "${flac[$1]}")" -v b="$(stat -c %s "$inputs/flac/$1.flac")" 'BEGIN { printf "%.3f", c * 1048576 / b }'; }
echo "cpu_s a megabyte: tones20 $(perMb tones20), false-headers $(perMb false-headers), headers-on $(perMb headers-on)"
awk -v d="$(field shuffled_cpu_s "${flac[scattered]}")" -v i="$(field shuffled_cpu_s "${flac[tones600]}")" \
    'BEGIN { printf "shuffled_cpu_s of scattered over tones600: %.2f\n", d / i }'
echo "== cached samples of an intact FLAC of 10 minutes whose compressed audio holds frame headers by chance (target: open_cpu_s and cpu_s as tones600's above, the same tones without them)"
echo "chance-headers: $("${one[@]}" build/bench/ruvo_bench_load "$inputs/flac/chance-headers.flac")"
echo "== cached samples of a damaged FLAC: 256 KiB of frames of 11 bytes, each followed by a header of a frame of 65,535 samples that libFLAC reads long over the frames after it (target: audio_s = 96.64, wall_s < 1, shuffled_cpu_s < 2)"
echo "false-after-frames: $("${one[@]}" build/bench/ruvo_bench_load "$inputs/flac/false-after-frames.flac")"
echo "== cached samples of the fuzzer's damaged FLACs of 53 and 68 KB, frames of 192 and 4,096 samples each before the header of a frame of 65,535 samples carrying the next number, numbered by such a header's block (target: audio_s <= 3, cpu_s < 0.1, shuffled_cpu_s < 0.1)"
for n in 192 4096; do
  echo "$n: $("${one[@]}" build/bench/ruvo_bench_load \
    "tests/data/fuzz-regressions/audio/flac-$n-sample-frames-each-before-a-false-65535-header.flac")"
done
echo "== cached samples of a 60 s FLAC with 2 s of another stream's frames put in after junk at 30 s, against the file without them (target: audio_s = 60, the same digest, cpu_s and shuffled_cpu_s at most twice the intact file's)"
for f in tones60 put-in; do
  echo "$f: $("${one[@]}" build/bench/ruvo_bench_load "$inputs/flac/$f.flac")"
done
[[ -f $inputs/ogg/sweeps3600.oga ]] || bench/make_ogg_inputs.py "$inputs/ogg" >/dev/null
echo "== cached samples of chained Ogg Vorbis files whose links claim what they do not hold: a 1 s link saying 1 Hz or 10 Hz after a 6 s link, and 1.1 MB of packets that are no audio under granule positions of half a long block a packet (2048 and 8192) before a 6 s link (target: audio_s = 6, wall_s < 1)"
for f in rate-1hz rate-10hz no-audio no-audio-8192; do
  echo "$f: $("${one[@]}" build/bench/ruvo_bench_load "$inputs/ogg/$f.ogg")"
done
echo "== cached samples of an Ogg Vorbis file of 300 s with one page cut out of its middle, against the intact file (target: audio_s = 300, shuffled_cpu_s at most twice the intact file's)"
declare -A ogg
for f in sweeps300 page-lost300; do
  ogg[$f]=$("${one[@]}" build/bench/ruvo_bench_load "$inputs/ogg/$f.ogg")
  echo "$f: ${ogg[$f]}"
done
awk -v d="$(field shuffled_cpu_s "${ogg[page-lost300]}")" -v i="$(field shuffled_cpu_s "${ogg[sweeps300]}")" \
    'BEGIN { printf "shuffled_cpu_s of page-lost300 over sweeps300: %.2f\n", d / i }'
echo "== cached samples of an intact Ogg FLAC of 60 minutes (138 MB), read whole and in shuffled blocks (target: audio_s = 3600; its first open decodes nothing: cpu_s < 7, where decoding it whole at the open made it 7.8-10)"
echo "sweeps3600: $("${one[@]}" build/bench/ruvo_bench_load "$inputs/ogg/sweeps3600.oga")"
echo "== opening a 60 s MP3 behind nearly a megabyte of junk that looks like a stream's start at every step"
"${one[@]}" build/bench/ruvo_bench_audio_start "$inputs/poly60.mp3"
echo "== transcription: 60 s polyphonic, cached samples at 22050 Hz"
"${one[@]}" build/bench/ruvo_bench_transcribe --out "$out/a.mid" "$inputs/poly60_22k.wav"
echo "== transcription: 60 s polyphonic, 44.1 kHz stereo MP3 to MIDI file (target: realtime_x >= 250, startup_cpu_ms < 20)"
line60=$("${one[@]}" build/bench/ruvo_bench_transcribe --out "$out/b.mid" "$inputs/poly60.mp3")
echo "$line60"
echo "== transcription: the whole 5-minute MP3"
line300=$("${one[@]}" build/bench/ruvo_bench_transcribe --out "$out/d.mid" "$inputs/poly300.mp3")
echo "$line300"
# Memory per audio hour: the growth of the peak between the two lengths,
# scaled to an hour, on top of what the short run needs.
awk -v a="$(field peak_rss_mb "$line60")" -v b="$(field peak_rss_mb "$line300")" \
    -v sa="$(field audio_s "$line60")" -v sb="$(field audio_s "$line300")" \
    'BEGIN { s = (b - a) / (sb - sa); printf "peak memory for an audio hour: %.0f MB (%.2f MB per audio minute beyond the 60 s run'"'"'s %.0f MB)\n", a + s * (3600 - sa), s * 60, a }'
echo "== transcription: the last 10 s of a 5-minute MP3"
"${one[@]}" build/bench/ruvo_bench_transcribe --begin 290 --out "$out/c.mid" "$inputs/poly300.mp3"
echo "== transcription from the audio window until the MIDI window is shown, against the program taking the same steps, medians of 5 (target: ratio <= 1.2)"
XDG_CONFIG_HOME="$out/config" "${one[@]}" build/bench/ruvo_bench_window_transcribe --runs 5 "$inputs/poly60.mp3"
echo "== batch conversion of ten 60 s files on the default options (target: realtime_x >= 100)"
XDG_CONFIG_HOME="$out/config" "${one[@]}" build/bench/ruvo_bench_batch
echo "== audio window on the default options: a 30-minute 44.1 kHz stereo WAV to its first painted waveform (target: open_s < 3), and the CPU share while audio plays (target: play_cpu_pct < 5)"
XDG_CONFIG_HOME="$out/config" RUVO_AUDIO_BACKEND=virtual "${one[@]}" build/bench/ruvo_bench_audio_window
echo "== MIDI import of files that claim more than they hold (cost in line with bytes)"
for what in tempos:20000 tempos:200000 longnote:23.99 sparse:1000 sparse:10000 65535; do
  echo "$what: $("${one[@]}" build/bench/ruvo_bench_midi "$what")"
done
echo "== live detectors"
"${one[@]}" build/bin/bench_live_detectors
echo "== live chain in real time (capture, detector, recorder, outputs), share of one core"
"${one[@]}" build/bench/ruvo_bench_live 20 || true
echo "== device scans and ALSA PCM opens per user action (six ALSA null devices)"
build/bin/bench_device_scans
