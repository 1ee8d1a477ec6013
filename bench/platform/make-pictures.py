#!/usr/bin/env python3
"""Writes the pictures that once cost too much, into the folder given (default: .):
  gif-1x1-four-65535.gif    a 1x1 screen with four 65535 x 65535 frames
  gif-4096-50-frames.gif    4096 x 4096, 50 frames
  png-4096.png              4096 x 4096, one colour
  gif-350000-frames.gif     350,000 frames of one pixel
The GIF frames are one colour, LZW-coded as a run (codes for ever longer runs, a clear code when
the table is full), so a frame of 4.3 G pixels takes a few MB."""
import os, struct, sys, zlib

def lzw_run(pixels):
    """The LZW data of `pixels` copies of colour 0 at minimum code size 2, as GIF sub-blocks."""
    out, acc, nbits = bytearray(), 0, 0
    def put(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    clear, eoi = 4, 5
    # One cycle from a clear code: run lengths 1, 2, 3, ... with the code size growing as the
    # encoder's table does; it ends when the table is full.
    cycle, length, size, nxt, covered = [], 1, 3, 6, 0
    cycle.append((clear, 3))
    while nxt < 4090:
        code = 0 if length == 1 else 6 + length - 2
        cycle.append((code, size))
        covered += length
        nxt += 1
        if nxt > (1 << size) and size < 12:
            size += 1
        length += 1
    left = pixels
    while left >= covered:
        for code, s in cycle:
            put(code, s)
        left -= covered
    # the rest: a fresh cycle, stopped when it has covered what is left
    put(clear, 3)
    length, size, nxt = 1, 3, 6
    while left > 0:
        take = min(length, left)
        code = 0 if take == 1 else 6 + take - 2
        put(code, size)
        left -= take
        nxt += 1
        if nxt > (1 << size) and size < 12:
            size += 1
        length += 1
    put(eoi, size)
    if nbits:
        out.append(acc & 0xFF)
    blocks = bytearray([2])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\0")

def gif(path, sw, sh, frames):
    """frames: a list of (width, height, count) of one-colour frames."""
    with open(path, "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HHBBB", sw, sh, 0x81, 0, 0))
        f.write(bytes([0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0]))  # 4 colours
        for w, h, count in frames:
            data = lzw_run(w * h)
            frame = (b"\x21\xF9\x04\x00\x0A\x00\x00\x00" + b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0) + data)
            for _ in range(count):
                f.write(frame)
        f.write(b";")

def png(path, w, h):
    raw = (b"\0" + b"\0" * (w * 4)) * h
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

out = sys.argv[1] if len(sys.argv) > 1 else "."
os.makedirs(out, exist_ok=True)
gif(os.path.join(out, "gif-1x1-four-65535.gif"), 1, 1, [(65535, 65535, 4)])
gif(os.path.join(out, "gif-4096-50-frames.gif"), 4096, 4096, [(4096, 4096, 50)])
png(os.path.join(out, "png-4096.png"), 4096, 4096)
gif(os.path.join(out, "gif-350000-frames.gif"), 1, 1, [(1, 1, 350000)])
