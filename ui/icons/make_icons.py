#!/usr/bin/env python3
"""Draws Quorrel's icon (a sheet with a falling noise curve above rows of figures) at 16 and 32
pixels in a 16-colour palette and writes quorrel-16.png, quorrel-32.png and quorrel.ico (both
sizes, 4 bits per pixel with a transparency mask) beside this script."""
import os
import struct
import zlib

# The classic 16-colour palette; entry 0 is made transparent.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
CLEAR, DARK_GREEN, NAVY, TEAL, SILVER, GREY, BLUE, WHITE = 0, 2, 4, 6, 7, 8, 12, 15


def draw(size):
    s = size / 32.0
    px = [[CLEAR] * size for _ in range(size)]

    def put(x, y, c):
        if 0 <= x < size and 0 <= y < size:
            px[y][x] = c

    left, right, top, bottom = round(4 * s), round(27 * s), round(1 * s), round(30 * s)
    fold = max(3, round(7 * s))
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x - (right - fold) > y - top:
                continue  # cut corner
            edge = x in (left, right) or y in (top, bottom) or x - (right - fold) == y - top
            put(x, y, NAVY if edge else WHITE)
    # the folded-over corner
    for i in range(fold):
        for j in range(i + 1):
            put(right - fold + i, top + j, SILVER if j < i else NAVY)
        put(right - fold, top + i, NAVY)
        put(right - fold + i, top + fold, NAVY)
    # the curve: flat, a knee, then falling, two pixels thick at 32
    x0, x1 = left + 2, right - 2
    y_hi, y_lo = top + round(6 * s), top + round(14 * s)
    prev = None
    for x in range(x0, x1 + 1):
        t = (x - x0) / (x1 - x0)
        f = 0.0 if t < 0.25 else min(1.0, ((t - 0.25) / 0.75) ** 0.7)
        y = round(y_hi + (y_lo - y_hi) * f)
        ys = range(min(y, prev), max(y, prev) + 1) if prev is not None else [y]
        for yy in ys:
            put(x, yy, BLUE)
            if size >= 32:
                put(x, yy + 1, BLUE)
        prev = y
    # rows of figures with a comma between the two columns
    row_top = top + round(18 * s)
    step = max(2, round(3 * s))
    mid = left + round(11 * s)
    y = row_top
    while y <= bottom - max(2, round(2 * s)):
        for x in range(left + 2, mid - 1):
            put(x, y, GREY if (x + y) % 3 == 0 else DARK_GREEN)
        put(mid, y, TEAL)
        if size >= 32:
            put(mid, y + 1, TEAL)
        for x in range(mid + 2, right - 1):
            put(x, y, GREY if (x + y) % 3 == 0 else DARK_GREEN)
        y += step
    return px


def png(px):
    size = len(px)
    raw = b""
    for row in px:
        line = bytearray([0])
        for i in range(0, size, 2):
            line.append((row[i] << 4) | row[i + 1])
        raw += bytes(line)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    plte = b"".join(struct.pack("BBB", *c) for c in PALETTE)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", plte) + chunk(b"tRNS", b"\x00") + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico_image(px):
    size = len(px)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    xor = b""
    for row in reversed(px):  # bottom-up
        line = bytearray()
        for i in range(0, size, 2):
            line.append((row[i] << 4) | row[i + 1])
        xor += bytes(line) + b"\0" * ((-len(line)) % 4)
    mask = b""
    for row in reversed(px):
        bits = 0
        line = bytearray()
        for i, c in enumerate(row):
            bits = (bits << 1) | (1 if c == CLEAR else 0)
            if i % 8 == 7:
                line.append(bits)
                bits = 0
        mask += bytes(line) + b"\0" * ((-len(line)) % 4)
    return header + palette + xor + mask


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for px in images:
        body = ico_image(px)
        size = len(px)
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(body), offset + len(data))
        data += body
    return out + data


here = os.path.dirname(os.path.abspath(__file__))
for n in (16, 32):
    with open(os.path.join(here, f"quorrel-{n}.png"), "wb") as f:
        f.write(png(draw(n)))
with open(os.path.join(here, "quorrel.ico"), "wb") as f:
    f.write(ico([draw(16), draw(32)]))
