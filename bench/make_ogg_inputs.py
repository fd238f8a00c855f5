#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Chained Ogg Vorbis files whose links claim what they do not hold, for the
load benchmark (bench/ruvo_bench_load).

  bench/make_ogg_inputs.py OUTDIR

writes into OUTDIR, from tones made by sox and encoded by oggenc (44.1 kHz
mono), with the pages' checksums made right:
  rate-1hz.ogg       a 6 s link and a 1 s link whose identification header
                     says 1 Hz: the second link is damage, the file reads
                     as 6 s (it once read as 44,106 s)
  rate-10hz.ogg      the same at 10 Hz
  no-audio.ogg       a link of 2,020 pages of 255 packets that are no audio
                     (one byte, type bit set) whose granule positions go on
                     1,024 frames a packet, then a 6 s link: the first link
                     holds nothing, the file reads as 6 s (it once read as
                     11,960 s of silence)
  no-audio-8192.ogg  the same with long blocks of 8,192 in the first link's
                     header (4,096 frames a packet claimed; it once read
                     as 47,825 s)
  sweeps300.ogg      300 s of two sweeping tones over soft noise, 44.1 kHz
                     stereo (733 pages)
  page-lost300.ogg   the same with one page cut out of its middle: its
                     shuffled reads once cost 7.5 times the intact file's
                     (each seek decoded from the start)
  sweeps3600.oga     60 minutes of the two tones, FLAC in Ogg (138 MB),
                     intact: once decoded whole at every first open

Their load time and peak memory: build/bench/ruvo_bench_load OUTDIR/NAME.ogg
"""
import os
import struct
import subprocess
import sys
import tempfile

TABLE = []
for i in range(256):
    r = i << 24
    for _ in range(8):
        r = ((r << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if r & 0x80000000 else (r << 1) & 0xFFFFFFFF
    TABLE.append(r)


def crc(data):
    c = 0
    for b in data:
        c = ((c << 8) & 0xFFFFFFFF) ^ TABLE[((c >> 24) & 0xFF) ^ b]
    return c


def sealed(page):
    page = bytearray(page)
    page[22:26] = b"\0\0\0\0"
    page[22:26] = struct.pack("<I", crc(bytes(page)))
    return bytes(page)


def pages(data):
    out, at = [], 0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
        segments = data[at + 26]
        size = 27 + segments + sum(data[at + 27:at + 27 + segments])
        out.append(bytearray(data[at:at + size]))
        at += size
    return out


def page(serial, sequence, granule, packets, flags=0):
    lacing, body = b"", b""
    for packet in packets:
        n = len(packet)
        while n >= 255:
            lacing += b"\xff"
            n -= 255
        lacing += bytes([n])
        body += packet
    head = b"OggS\0" + bytes([flags]) + struct.pack("<qIII", granule, serial, sequence, 0)
    return sealed(head + bytes([len(lacing)]) + lacing + body)


def encoded(tmp, name, seconds, hz):
    wav, ogg = os.path.join(tmp, name + ".wav"), os.path.join(tmp, name + ".ogg")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", str(seconds), "sine", str(hz)],
                   check=True)
    subprocess.run(["oggenc", "-Q", "-o", ogg, wav], check=True)
    with open(ogg, "rb") as f:
        return f.read()


def sweeps(tmp, seconds):
    wav = os.path.join(tmp, "sweeps.wav")
    subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", str(seconds),
                    "sine", "200-1800", "sine", "300-700", "remix", "1v0.3,2v0.2", "1v0.2,2v0.3"], check=True)
    return wav


def swept(tmp, seconds):
    noise, mixed, ogg = (os.path.join(tmp, "swept" + end) for end in ("-noise.wav", "-mixed.wav", ".ogg"))
    subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", noise, "synth", str(seconds),
                    "whitenoise", "vol", "0.02"], check=True)
    subprocess.run(["sox", "-R", "-m", sweeps(tmp, seconds), noise, mixed], check=True)
    subprocess.run(["oggenc", "-Q", "-s", "4711", "-o", ogg, mixed], check=True)
    with open(ogg, "rb") as f:
        return f.read()


def swept_flac(tmp, seconds):
    oga = os.path.join(tmp, "swept.oga")
    wav = sweeps(tmp, seconds)
    subprocess.run(["flac", "-s", "-f", "--ogg", "--serial-number=4711", "-o", oga, wav], check=True)
    os.remove(wav)
    with open(oga, "rb") as f:
        return f.read()


def page_cut_out(data):
    ps = pages(data)
    del ps[len(ps) // 2]
    return b"".join(bytes(p) for p in ps)


def claiming_rate(link, rate):
    ps = pages(link)
    id_at = 27 + ps[0][26]
    ps[0][id_at + 12:id_at + 16] = struct.pack("<I", rate)
    return sealed(ps[0]) + b"".join(bytes(p) for p in ps[1:])


def of_no_audio(link, count, long_block=None):
    headers, packets = [], 0
    for p in pages(link):
        headers.append(p)
        packets += sum(1 for x in p[27:27 + p[26]] if x < 255)
        if packets >= 3:
            break
    id_at = 27 + headers[0][26]
    if long_block:
        headers[0][id_at + 28] = (long_block << 4) | (headers[0][id_at + 28] & 0x0F)
    per_packet = (1 << (headers[0][id_at + 28] >> 4)) // 2
    # A serial number of its own, as a link from another file has.
    serial = struct.unpack("<I", bytes(headers[0][14:18]))[0] ^ 1
    for p in headers:
        p[14:18] = struct.pack("<I", serial)
    out = b"".join(sealed(p) for p in headers)
    granule = 0
    for k in range(count):
        granule += 255 * per_packet
        out += page(serial, len(headers) + k, granule, [b"\x01"] * 255, 4 if k + 1 == count else 0)
    return out


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        six = encoded(tmp, "six", 6, 440)
        one = encoded(tmp, "one", 1, 660)
        sweeps300 = swept(tmp, 300)
        sweeps3600 = swept_flac(tmp, 3600)
    files = {
        "rate-1hz.ogg": six + claiming_rate(one, 1),
        "rate-10hz.ogg": six + claiming_rate(one, 10),
        "no-audio.ogg": of_no_audio(six, 2020) + six,
        "no-audio-8192.ogg": of_no_audio(six, 2020, 13) + six,
        "sweeps300.ogg": sweeps300,
        "page-lost300.ogg": page_cut_out(sweeps300),
        "sweeps3600.oga": sweeps3600,
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(os.path.join(out, name))


main()
