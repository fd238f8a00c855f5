#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer harnesses (tests/fuzz/) with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/, makes seed corpora from
# tests/data/, tests/fuzz/seeds/, small sox-made audio files and a megabyte of
# MIDI tempo changes, and runs each harness for SECONDS (default 600), two at
# a time, at low priority.
# Per harness it prints the executions and the coverage reached; inputs that
# break a rule land in build-fuzz/findings/<harness>/ (slow-unit-* files there
# only note inputs slower than 10 s, usually on a busy machine) (copy them into
# tests/data/fuzz-regressions/<harness>/ once mended: test_fuzz runs them).
#   scripts/fuzz.sh [SECONDS] [HARNESS...]     harnesses: midi audio xml records takes
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
harnesses=("$@")
[[ ${#harnesses[@]} -gt 0 ]] || harnesses=(midi audio xml records takes)

scripts/deps.sh --fuzz
build=build-fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUVO_FUZZ=ON \
  -DRUVO_BUILD_TESTS=OFF -DRUVO_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL, unset one per processor.
: "${CMAKE_BUILD_PARALLEL_LEVEL:=$(nproc)}"
export CMAKE_BUILD_PARALLEL_LEVEL
nice cmake --build "$build" --target "${targets[@]}"

# Seed corpora.
seeds=$build/seeds
mkdir -p "$seeds"/{midi,audio,xml,records,takes}
cp tests/data/midi/*.mid "$seeds/midi/" 2>/dev/null || true
cp tests/fuzz/seeds/midi/* "$seeds/midi/"
# One track of 150,000 tempo changes a tick apart (1 MB): the tempo table's
# growth at a size where a cost above linear shows as a time-out.
if [[ ! -f $seeds/midi/tempo-changes-150000.mid ]]; then
  n=150000 length=$((n * 7 + 4))
  {
    printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk'
    printf "\\$(printf %03o $((length >> 24 & 255)))\\$(printf %03o $((length >> 16 & 255)))"
    printf "\\$(printf %03o $((length >> 8 & 255)))\\$(printf %03o $((length & 255)))"
    printf '\001\377\121\003\007\241\040%.0s' $(seq "$n")
    printf '\0\377\057\0'
  } >"$seeds/midi/tempo-changes-150000.mid"
fi
cp tests/fuzz/seeds/xml/* "$seeds/xml/"
cp tests/fuzz/seeds/records/* "$seeds/records/"
if command -v sox >/dev/null && [[ ! -f $seeds/audio/s16.wav ]]; then
  tone=(synth 0.05 sine 440)
  sox -n -r 8000 -c 1 -b 8 "$seeds/audio/u8.wav" "${tone[@]}"
  sox -n -r 22050 -c 2 -b 16 "$seeds/audio/s16.wav" "${tone[@]}"
  sox -n -r 44100 -c 2 -b 24 "$seeds/audio/s24.wav" "${tone[@]}"
  sox -n -r 48000 -c 1 -b 32 "$seeds/audio/s32.wav" "${tone[@]}"
  sox -n -r 22050 -c 1 -e floating-point -b 32 "$seeds/audio/f32.wav" "${tone[@]}"
  sox -n -r 22050 -c 1 -e floating-point -b 64 "$seeds/audio/f64.wav" "${tone[@]}"
  sox -n -r 22050 -c 2 -b 16 "$seeds/audio/s16.aiff" "${tone[@]}"
  sox -n -r 22050 -c 1 -b 16 "$seeds/audio/s16.au" "${tone[@]}"
  sox -n -r 22050 -c 1 -b 16 "$seeds/audio/s16.flac" "${tone[@]}"
  sox -n -r 22050 -c 1 "$seeds/audio/v.ogg" "${tone[@]}"
  sox -n -r 22050 -c 1 "$seeds/audio/m.mp3" "${tone[@]}" 2>/dev/null || true
  # Variable bit rate without a Xing header: no length of its own.
  if command -v lame >/dev/null; then
    lame --quiet -V 2 -t "$seeds/audio/s16.wav" "$seeds/audio/vbr.mp3" || true
  fi
fi
# Audio that does not start at the first byte (junk, tags libsndfile does not
# step over) and MP3s of two rates joined.
if command -v sox >/dev/null && [[ ! -f $seeds/audio/junk-s16.flac ]]; then
  junk() { head -c 2048 /dev/zero | tr '\0' '\377'; }
  for f in s16.flac v.ogg m.mp3; do
    [[ -f $seeds/audio/$f ]] && { junk; cat "$seeds/audio/$f"; } >"$seeds/audio/junk-$f"
  done
  if [[ -f $seeds/audio/m.mp3 ]]; then
    # An ID3v2.4 tag of 16 bytes of padding with a footer; an APEv2 tag.
    { printf 'ID3\4\0\20\0\0\0\20'; head -c 16 /dev/zero; printf '3DI\4\0\20\0\0\0\20'
      cat "$seeds/audio/m.mp3"; } >"$seeds/audio/id3v24-footer.mp3"
    { printf 'APETAGEX\320\7\0\0\40\0\0\0\0\0\0\0\0\0\0\240\0\0\0\0\0\0\0\0'
      printf 'APETAGEX\320\7\0\0\40\0\0\0\0\0\0\0\0\0\0\200\0\0\0\0\0\0\0\0'
      cat "$seeds/audio/m.mp3"; } >"$seeds/audio/ape-tag.mp3"
    sox -n -r 44100 -c 2 "$seeds/audio/m44.mp3" synth 0.05 sine 440 2>/dev/null \
      && cat "$seeds/audio/m44.mp3" "$seeds/audio/m.mp3" >"$seeds/audio/joined-rates.mp3"
  fi
fi
# FLACs joined: one file twice, and files of two rates and channel counts.
if command -v sox >/dev/null && [[ -f $seeds/audio/s16.flac && ! -f $seeds/audio/joined-rates.flac ]]; then
  sox -n -r 44100 -c 2 -b 16 "$seeds/audio/s44.flac" synth 0.05 sine 440
  cat "$seeds/audio/s16.flac" "$seeds/audio/s16.flac" >"$seeds/audio/joined-s16.flac"
  cat "$seeds/audio/s44.flac" "$seeds/audio/s16.flac" >"$seeds/audio/joined-rates.flac"
fi
# FLACs damaged as files are: bytes zeroed in the middle, a stream of another
# rate and channel count joined after junk, and a run of frame headers that
# follow no frame before the first frame.
if command -v sox >/dev/null && [[ -f $seeds/audio/s44.flac && ! -f $seeds/audio/damaged-zeros.flac ]]; then
  sox -n -r 22050 -c 2 -b 16 "$seeds/audio/s2.flac" synth 2 sine 440 sine 660
  size=$(stat -c %s "$seeds/audio/s2.flac")
  { head -c $((size / 2)) "$seeds/audio/s2.flac"; head -c 700 /dev/zero
    tail -c +$((size / 2 + 701)) "$seeds/audio/s2.flac"; } >"$seeds/audio/damaged-zeros.flac"
  { cat "$seeds/audio/s44.flac"; head -c 777 /dev/zero | tr '\0' '\132'; cat "$seeds/audio/s16.flac"
    cat "$seeds/audio/s44.flac"; } >"$seeds/audio/damaged-join.flac"
  python3 - "$seeds/audio/s2.flac" "$seeds/audio/damaged-header-run.flac" <<'EOF'
import sys
sys.path.insert(0, "bench")
from make_flac_inputs import audio_start, header
data = open(sys.argv[1], "rb").read()
at = audio_start(data)
length, _ = header(data, at)
open(sys.argv[2], "wb").write(data[:at] + data[at:at + length] * 2000 + data[at:])
EOF
fi
# Damage inside Ogg Vorbis and MP3 audio: a page of a link overwritten (a
# hole the decoder keeps in silence), a link cut short, bytes an MP3 skips.
if command -v sox >/dev/null && [[ ! -f $seeds/audio/hole.ogg ]]; then
  overwrite() { printf '%s' "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
  if sox -n -r 22050 -c 1 "$build/noise.ogg" synth 3 pinknoise 2>/dev/null; then
    cp "$build/noise.ogg" "$seeds/audio/hole.ogg"
    overwrite "$seeds/audio/hole.ogg" $(($(stat -c %s "$build/noise.ogg") / 2)) 'damaged page bytes'
    head -c $(($(stat -c %s "$build/noise.ogg") * 6 / 10)) "$build/noise.ogg" >"$seeds/audio/cut.ogg"
  fi
  if sox -n -r 22050 -c 1 "$build/noise.mp3" synth 3 pinknoise 2>/dev/null; then
    cp "$build/noise.mp3" "$seeds/audio/skipped.mp3"
    overwrite "$seeds/audio/skipped.mp3" $(($(stat -c %s "$build/noise.mp3") / 2)) "$(head -c 600 /dev/zero | tr '\0' 'x')"
  fi
fi
# MP3s whose header frame counts their frames and bytes (Info at one bit
# rate, Xing at a variable one), with bytes zeroed and bytes removed.
if command -v lame >/dev/null && command -v sox >/dev/null && [[ ! -f $seeds/audio/info-damaged.mp3 ]]; then
  if sox -n -r 22050 -c 1 "$build/noise1.wav" synth 1 pinknoise 2>/dev/null \
    && lame --quiet -b 64 "$build/noise1.wav" "$build/info.mp3" && lame --quiet -V 2 "$build/noise1.wav" "$build/xing.mp3"; then
    size=$(stat -c %s "$build/info.mp3")
    dd if=/dev/zero of="$build/info.mp3" bs=1 seek=$((size / 4)) count=300 conv=notrunc status=none
    { head -c $((size / 2)) "$build/info.mp3"; tail -c +$((size / 2 + 401)) "$build/info.mp3"; } >"$seeds/audio/info-damaged.mp3"
    cp "$build/xing.mp3" "$seeds/audio/xing-damaged.mp3"
    dd if=/dev/zero of="$seeds/audio/xing-damaged.mp3" bs=1 seek=$(($(stat -c %s "$build/xing.mp3") / 2)) count=300 \
      conv=notrunc status=none
  fi
fi
# FLAC in Ogg (whole, a page overwritten, cut short) and a FLAC of only its
# header.
if command -v flac >/dev/null && [[ -f $seeds/audio/s16.wav && ! -f $seeds/audio/flac.oga ]]; then
  if flac -s -f --ogg -o "$build/noise.oga" "$seeds/audio/s16.wav" 2>/dev/null; then
    cp "$build/noise.oga" "$seeds/audio/flac.oga"
    cp "$build/noise.oga" "$seeds/audio/hole.oga"
    printf 'damaged page bytes' | dd of="$seeds/audio/hole.oga" bs=1 seek=$(($(stat -c %s "$build/noise.oga") / 2)) \
      conv=notrunc status=none
    head -c $(($(stat -c %s "$build/noise.oga") * 6 / 10)) "$build/noise.oga" >"$seeds/audio/cut.oga"
  fi
  [[ -f $seeds/audio/s16.flac ]] && head -c 42 "$seeds/audio/s16.flac" >"$seeds/audio/header-only.flac"
fi
for h in midi audio xml records takes; do
  [[ -d tests/data/fuzz-regressions/$h ]] && cp tests/data/fuzz-regressions/$h/* "$seeds/$h/" 2>/dev/null || true
done

mkdir -p "$build/logs"
# Per harness: inputs as long as the costs that grow with what they claim
# need (the XML readers: a megabyte, the news feed's cap, to carry tens of
# thousands of attributes, with a dictionary of their element and attribute
# names; MIDI files: tens of thousands of tracks; audio files: length claims
# cost nothing in bytes, but a real long file of silence needs some).
extra_flags() {
  case $1 in
    xml) echo "-max_len=1048576 -dict=$PWD/tests/fuzz/xml.dict" ;;
    midi) echo "-max_len=1500000" ;;
    audio) echo "-max_len=262144" ;;
  esac
}

run_one() {
  local h=$1 corpus=$build/corpus/$1 findings=$build/findings/$1/
  mkdir -p "$corpus" "$findings"
  # shellcheck disable=SC2046
  TMPDIR=$(mktemp -d) LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp" nice -n 15 "$build/bin/fuzz_$h" "$corpus" "$seeds/$h" \
    $(extra_flags "$h") -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$findings" >"$build/logs/$h.log" 2>&1 || true
  local runs cov
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$h.log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$build/logs/$h.log" | tail -1 || echo "?")
  local found
  found=$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)
  echo "$h: executions=$runs $cov findings=$found (log $build/logs/$h.log)"
}

# Two at a time: the machine is shared.
pids=()
for h in "${harnesses[@]}"; do
  run_one "$h" &
  pids+=($!)
  if [[ ${#pids[@]} -ge 2 ]]; then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
done
wait
