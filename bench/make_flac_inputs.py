#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Damaged FLAC files for the load benchmark (bench/ruvo_bench_load).

  bench/make_flac_inputs.py OUTDIR

writes into OUTDIR, from a tone made by sox and encoded by the flac program:
  jump.flac        a 10 s mono file whose second frame says it is frame
                   38,759 (its header's CRC-8 and the frame's CRC-16 right)
  jump-far.flac    the same with frame number 2^31 - 1
  scattered.flac   a 10-minute stereo file with every other frame's sync
                   wiped (tones600.flac: the file before)
  padded.flac      a 60 s stereo file with a 16 MB padding block and every
                   other frame's sync wiped
  renumbered.flac  a 60 s stereo file whose frames from 30 s on are
                   numbered 100,000 higher (CRCs right); it reads as 60 s
  streaminfo.flac  the 60 s file with STREAMINFO saying blocks of 1152,
                   48000 Hz and 24 bits for frames of 4096 at 44.1 kHz and
                   16 bits; it reads as 60 s at 44.1 kHz
  silence-gap.flac 10 s of digital silence and 10 s of tones (stereo), then
                   1 MiB of zeros before its last three frames, which are
                   numbered 94,371 frames on; STREAMINFO's total 0
                   (unknown). It reads as at most a minute: 1.3 MB
                   can hold no hours of audio
  silence-gap-65535.flac  the same with blocks of 65,535 samples
  joined.flac      24 files of 5 s joined (cat): 44.1 and 48 kHz stereo,
                   22.05 kHz mono and 44.1 kHz 24-bit stereo in turn; it
                   reads as 120 s at 44.1 kHz stereo
  alternating.flac frames of 16 samples of digital silence, 44.1 and 48 kHz
                   in turn, numbered on (2.8 MB, 165,000 changes of rate;
                   STREAMINFO's total 0): each change of rate costs a
                   resampler, and after 4096 of them the frames of the
                   other rate are damage
  false-headers.flac a 20 s stereo file with 4 MiB of frame headers
                   between its halves (each a frame's header with a frame
                   number drawn at random, its CRC-8 right: pairs of them
                   numbered on are common): the frame search and every seek
                   look at them, and a seek starts from no header among them
                   (tones20.flac: the file without them)
  headers-on.flac  the 20 s file with 2 MiB of frame headers between its
                   halves numbered on from the frame after them
  false-after-frames.flac 256 KiB of frames of 192 samples of digital
                   silence (22.05 kHz mono, 11 bytes each), each followed
                   by the header of a frame of 65,535 samples carrying the
                   next frame's number, with the start of a verbatim
                   subframe: libFLAC reads each of them long before it
                   fails, over the frames after it
  put-in.flac      a 60 s stereo file with 300 bytes of junk and then the
                   frames of 2 s encoded in blocks of 1,152 (numbered from
                   0) put in at a frame boundary at 30 s: the stream goes on
                   after them, so they are passed over and it reads as the
                   intact file (tones60.flac), the audio after them in its
                   place
  chance-headers.flac a 10-minute stereo file of two tones with a frame of
                   full-scale noise every 15 s (stored as it is), each
                   holding a frame header in its samples (CRC-8 right,
                   numbered far on, from 0, as the next frame, or of another
                   rate): intact, it opens and reads as a file without
                   them does (tones600.flac)

Their load time and peak memory: build/bench/ruvo_bench_load OUTDIR/NAME.flac
"""
import os
import random
import subprocess
import sys


def crc8_of_byte(crc):
    for _ in range(8):
        crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


CRC8 = [crc8_of_byte(b) for b in range(256)]


def crc8(data):
    crc = 0
    for b in data:
        crc = CRC8[crc ^ b]
    return crc


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def utf8(n):
    if n < 0x80:
        return bytes([n])
    length = 2
    while n >= 1 << (5 * length + 1):
        length += 1
    out = []
    for _ in range(length - 1):
        out.append(0x80 | (n & 0x3F))
        n >>= 6
    out.append(((0xFF00 >> length) & 0xFF) | n)
    return bytes(reversed(out))


def audio_start(data):
    at = 4
    while True:
        last = data[at] & 0x80
        length = int.from_bytes(data[at + 1:at + 4], "big")
        at += 4 + length
        if last:
            return at


def header(data, at):
    """(length of the frame header, frame number) of a fixed-blocksize
    frame header at `at`, or None."""
    if data[at] != 0xFF or data[at + 1] != 0xF8:
        return None
    first = data[at + 4]
    extra = 0
    while first & (0x80 >> extra) and extra < 7:
        extra += 1
    if extra == 1 or extra == 7:
        return None
    number = first & (0x7F >> extra) if extra else first
    for i in range(1, max(extra, 1)):
        number = (number << 6) | (data[at + 4 + i] & 0x3F)
    length = 4 + max(extra, 1)
    code, rate = data[at + 2] >> 4, data[at + 2] & 0x0F
    length += 1 if code == 6 else 2 if code == 7 else 0
    length += 1 if rate == 12 else 2 if rate in (13, 14) else 0
    if crc8(data[at:at + length]) != data[at + length]:
        return None
    return length + 1, number


def frames(data):
    """The offsets of the frames of an intact fixed-blocksize file."""
    found, at, expected = [], audio_start(data), 0
    while True:
        at = data.find(b"\xff\xf8", at)
        if at < 0 or at + 16 >= len(data):
            return found
        h = header(data, at)
        if h and h[1] == expected:
            found.append(at)
            expected += 1
        at += 1


def numbered(data, at, number):
    """The fixed-blocksize frame header at `at` of `data` with another frame
    number, its CRC-8 right."""
    length, _ = header(data, at)
    old = data[at:at + length - 1]
    first = old[4]
    extra = 0
    while first & (0x80 >> extra) and extra < 7:
        extra += 1
    head = old[:4] + utf8(number) + old[4 + max(extra, 1):]
    return head + bytes([crc8(head)])


def renumbered(data, at, end, number):
    """The frame at [at, end) of `data` with another frame number."""
    length, _ = header(data, at)
    body = numbered(data, at, number) + data[at + length:end - 2]
    return body + crc16(body).to_bytes(2, "big")


def long_header(data, at, number):
    """The header of the frame at `at` of `data` (of a block size the code
    says) made a header of 65,535 samples carrying `number`, its CRC-8 right,
    and the first byte of a verbatim subframe."""
    head = numbered(data, at, number)[:-1]
    after = 4 + len(utf8(number))
    head = head[:2] + bytes([0x70 | head[2] & 0x0F]) + head[3:after] + (65534).to_bytes(2, "big") + head[after:]
    return head + bytes([crc8(head), 0x02])


def two_tones(out, seconds, options):
    """The bytes of a stereo FLAC of two tones lasting `seconds`, encoded by
    the flac program with `options`."""
    wav, encoded = os.path.join(out, "long.wav"), os.path.join(out, "long.flac")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", seconds, "sine", "440",
                    "sine", "660", "gain", "-6"], check=True)
    subprocess.run(["flac", "-s", "-f", "-5"] + options + [wav, "-o", encoded], check=True)
    data = open(encoded, "rb").read()
    os.remove(wav)
    os.remove(encoded)
    return data

def silence_then_tones(out, options):
    """The bytes of a stereo FLAC of 10 s of digital silence and 10 s of two
    tones (not dithered: the silence is all zeros), encoded by the flac
    program with `options`."""
    wav, encoded = os.path.join(out, "gap.wav"), os.path.join(out, "gap.flac")
    subprocess.run(["sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "20", "sine", "440",
                    "sine", "660", "gain", "-6", "trim", "0", "10", "pad", "10@0"], check=True)
    subprocess.run(["flac", "-s", "-f", "-5"] + options + [wav, "-o", encoded], check=True)
    data = open(encoded, "rb").read()
    os.remove(wav)
    os.remove(encoded)
    return data


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    tone = os.path.join(out, "tone.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "10", "sine", "440",
                    "gain", "-6"], check=True)
    flac = os.path.join(out, "tone.flac")
    subprocess.run(["flac", "-s", "-f", "-8", tone, "-o", flac], check=True)
    data = open(flac, "rb").read()
    at = frames(data)
    for name, number in (("jump.flac", 38759), ("jump-far.flac", (1 << 31) - 1)):
        damaged = data[:at[1]] + renumbered(data, at[1], at[2], number) + data[at[2]:]
        open(os.path.join(out, name), "wb").write(damaged)
    for name, seconds, options in (("scattered.flac", "600", []), ("padded.flac", "60", ["-P", "16777000"])):
        intact = two_tones(out, seconds, options)
        if name == "scattered.flac":
            open(os.path.join(out, "tones600.flac"), "wb").write(intact)
        data = bytearray(intact)
        for i, offset in enumerate(frames(bytes(data))):
            if i % 2 == 1:
                data[offset:offset + 2] = b"\0\0"
        open(os.path.join(out, name), "wb").write(bytes(data))
    data = two_tones(out, "60", [])
    at = frames(data)
    half = len(at) // 2
    joined = data[:at[half]]
    for i in range(half, len(at)):
        joined += renumbered(data, at[i], at[i + 1] if i + 1 < len(at) else len(data), i + 100000)
    open(os.path.join(out, "renumbered.flac"), "wb").write(joined)
    info = bytearray(data)
    info[8:12] = (1152).to_bytes(2, "big") * 2
    fields = int.from_bytes(info[18:26], "big")
    fields = (fields & ~(0xFFFFF << 44) & ~(31 << 36)) | 48000 << 44 | 23 << 36
    info[18:26] = fields.to_bytes(8, "big")
    open(os.path.join(out, "streaminfo.flac"), "wb").write(bytes(info))
    for name, options in (("silence-gap.flac", []), ("silence-gap-65535.flac", ["--lax", "-b", "65535"])):
        data = silence_then_tones(out, options)
        at = frames(data)
        gapped = data[:at[-3]] + bytes(1 << 20)
        for i in range(len(at) - 3, len(at)):
            gapped += renumbered(data, at[i], at[i + 1] if i + 1 < len(at) else len(data), i + 94371)
        gapped = bytearray(gapped)
        gapped[21] &= 0xF0
        gapped[22:26] = bytes(4)
        open(os.path.join(out, name), "wb").write(bytes(gapped))
    parts = []
    for i in range(24):
        rate, channels, bits = ((44100, 2, 16), (48000, 2, 16), (22050, 1, 16), (44100, 2, 24))[i % 4]
        wav, encoded = os.path.join(out, "part.wav"), os.path.join(out, "part.flac")
        subprocess.run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", str(bits), wav, "synth", "5",
                        "sine", str(300 + 20 * i), "gain", "-6"], check=True)
        # (the flac program notes the 24-bit WAV's fact chunk it skips)
        subprocess.run(["flac", "-s", "-f", "-5", wav, "-o", encoded], check=True, stderr=subprocess.DEVNULL)
        parts.append(open(encoded, "rb").read())
        os.remove(wav)
        os.remove(encoded)
    open(os.path.join(out, "joined.flac"), "wb").write(b"".join(parts))
    silent = []
    for rate in ("44100", "48000"):
        wav, encoded = os.path.join(out, "silent.wav"), os.path.join(out, "silent.flac")
        subprocess.run(["sox", "-n", "-r", rate, "-c", "1", "-b", "16", wav, "trim", "0", "30"], check=True)
        subprocess.run(["flac", "-s", "-f", "--lax", "-b", "16", wav, "-o", encoded], check=True)
        silent.append(open(encoded, "rb").read())
        os.remove(wav)
        os.remove(encoded)
    at = [frames(data) for data in silent]
    alternating = bytearray(silent[0][:at[0][0]])
    for i in range(min(len(at[0]), len(at[1])) - 1):
        for k in (0, 1):
            alternating += renumbered(silent[k], at[k][i], at[k][i + 1], 2 * i + k)
    alternating[21] &= 0xF0
    alternating[22:26] = bytes(4)
    open(os.path.join(out, "alternating.flac"), "wb").write(bytes(alternating))
    data = two_tones(out, "20", [])
    at = frames(data)
    made = {}
    headers = []
    size = 0
    generator = random.Random(3)
    while size < 4 << 20:
        number = generator.randrange(len(at))
        if number not in made:
            made[number] = numbered(data, at[5], number)
        headers.append(made[number])
        size += len(made[number])
    half = at[len(at) // 2]
    open(os.path.join(out, "false-headers.flac"), "wb").write(data[:half] + b"".join(headers) + data[half:])
    open(os.path.join(out, "tones20.flac"), "wb").write(data)
    _, number = header(data, half)
    headers = []
    size = 0
    while size < 2 << 20:
        headers.append(numbered(data, half, number))
        size += len(headers[-1])
        number += 1
    open(os.path.join(out, "headers-on.flac"), "wb").write(data[:half] + b"".join(headers) + data[half:])
    wav, encoded = os.path.join(out, "silent.wav"), os.path.join(out, "silent.flac")
    subprocess.run(["sox", "-D", "-n", "-r", "22050", "-c", "1", "-b", "16", wav, "trim", "0", "1"], check=True)
    subprocess.run(["flac", "-s", "-f", "--lax", "-b", "192", "--no-padding", wav, "-o", encoded], check=True)
    data = open(encoded, "rb").read()
    os.remove(wav)
    os.remove(encoded)
    at = frames(data)
    falses = bytearray(data[:at[0]])
    number = 0
    while len(falses) < 256 << 10:
        falses += renumbered(data, at[0], at[1], number) + long_header(data, at[0], number + 1)
        number += 1
    open(os.path.join(out, "false-after-frames.flac"), "wb").write(bytes(falses[:256 << 10]))
    put_in(out)
    chance_headers(out)
    for name in ("tone.wav", "tone.flac"):
        os.remove(os.path.join(out, name))


def put_in(out):
    """put-in.flac and tones60.flac (see above)."""
    intact, other = two_tones(out, "60", []), two_tones(out, "2", ["-b", "1152"])
    at = frames(intact)
    middle = at[int(30 * 44100 / 4096)]
    junk = random.Random(7).randbytes(300)
    open(os.path.join(out, "tones60.flac"), "wb").write(intact)
    open(os.path.join(out, "put-in.flac"), "wb").write(intact[:middle] + junk + other[audio_start(other):]
                                                       + intact[middle:])


def chance_headers(out):
    """chance-headers.flac (see above)."""
    wav, encoded = os.path.join(out, "chance.wav"), os.path.join(out, "chance-headers.flac")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "600", "sine", "440",
                    "sine", "660", "gain", "-6"], check=True)
    data = bytearray(open(wav, "rb").read())
    start = data.find(b"data") + 8
    generator = random.Random(91)
    planted = []
    for i, frame in enumerate(range(20, 6460, 161)):
        at = start + frame * 4096 * 4
        data[at:at + 4096 * 4] = generator.randbytes(4096 * 4)
        number, rate_code = ((frame + 100, 9), (0, 9), (frame + 1, 9), (7, 10))[i % 4]
        head = bytes([0xFF, 0xF8, 0xC0 | rate_code, 0x18]) + utf8(number)
        head += bytes([crc8(head), 0x02, 0x00])
        head += bytes(len(head) % 2)
        # The left channel's samples, big-endian as a verbatim subframe
        # stores them; little-endian in the WAV.
        for k in range(0, len(head), 2):
            data[at + 1000 * 4 + k * 2:at + 1000 * 4 + k * 2 + 2] = bytes([head[k + 1], head[k]])
        planted.append(head[:-2 - len(head) % 2])
    open(wav, "wb").write(bytes(data))
    subprocess.run(["flac", "-s", "-f", "-5", wav, "-o", encoded], check=True)
    os.remove(wav)
    flac = open(encoded, "rb").read()
    missing = [head for head in planted if flac.find(head) < 0]
    if missing:
        sys.exit("chance-headers.flac: %d of the %d headers planted are not in the encoded bytes"
                 % (len(missing), len(planted)))


if __name__ == "__main__":
    main()
