#!/usr/bin/env bash
# Builds the benchmarks, makes their inputs (seeded, with sox and lame) and
# runs them on one core, printing one line of figures per case.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target ruvo_bench_transcribe ruvo_bench_load bench_live_detectors \
  ruvo_bench_live bench_device_scans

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
echo "== transcription: 60 s polyphonic, cached samples at 22050 Hz"
"${one[@]}" build/bench/ruvo_bench_transcribe --out "$out/a.mid" "$inputs/poly60_22k.wav"
echo "== transcription: 60 s polyphonic, 44.1 kHz stereo MP3 to MIDI file"
"${one[@]}" build/bench/ruvo_bench_transcribe --out "$out/b.mid" "$inputs/poly60.mp3"
echo "== transcription: the last 10 s of a 5-minute MP3"
"${one[@]}" build/bench/ruvo_bench_transcribe --begin 290 --out "$out/c.mid" "$inputs/poly300.mp3"
echo "== live detectors"
"${one[@]}" build/bin/bench_live_detectors
echo "== live chain in real time (capture, detector, recorder, outputs), share of one core"
"${one[@]}" build/bench/ruvo_bench_live 20 || true
echo "== device scans and ALSA PCM opens per user action (six ALSA null devices)"
build/bin/bench_device_scans
