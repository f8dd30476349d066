#!/usr/bin/env python3
"""Draws Quorrel's icon (a sheet with a falling noise curve above rows of figures) and writes,
beside this script:
- quorrel-16.png, quorrel-24.png, quorrel-32.png: pixel drawings in a 16-colour palette;
- quorrel-48.png ... quorrel-256.png: the same picture as shapes, smoothed by sampling each
  pixel 4 x 4 times, in full colour with alpha;
- quorrel.svg: those shapes, for desktops that scale icons themselves;
- quorrel.ico: 16 and 32 pixels at 4 bits per pixel with a transparency mask, then 48 and 256
  pixels as PNG images."""
import math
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


# The picture as shapes, on a 32 x 32 grid where pixel (x, y) of the 32-pixel drawing covers
# [x, x + 1] x [y, y + 1]. Each shape: (kind, colour index, points, stroke width).
def curve_points():
    x0, x1, y_hi, y_lo = 6.5, 25.5, 7.5, 15.5
    points = []
    for i in range(41):
        t = i / 40
        f = 0.0 if t < 0.25 else min(1.0, ((t - 0.25) / 0.75) ** 0.7)
        points.append((x0 + (x1 - x0) * t, y_hi + (y_lo - y_hi) * f))
    return points


def shapes():
    sheet = [(4.5, 1.5), (20.5, 1.5), (27.5, 8.5), (27.5, 30.5), (4.5, 30.5)]
    fold = [(20.5, 1.5), (20.5, 8.5), (27.5, 8.5)]
    out = [("fill", WHITE, sheet, 0), ("fill", SILVER, fold, 0),
           ("line", NAVY, sheet + [sheet[0]], 1.0), ("line", NAVY, fold, 1.0),
           ("line", BLUE, curve_points(), 2.0)]
    for y in (19.5, 22.5, 25.5, 28.5):
        for a, b in ((6.5, 8.5), (9.5, 12.5), (17.5, 20.5), (21.5, 25.5)):
            out.append(("line", DARK_GREEN, [(a, y), (b, y)], 1.0))
        out.append(("line", TEAL, [(15.5, y - 0.5), (15.5, y + 1.0)], 1.0))
    return out


def inside(points, x, y):
    hit = False
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            hit = not hit
    return hit


def near(points, width, x, y):
    r2 = (width / 2) ** 2
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        dx, dy = bx - ax, by - ay
        t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        ex, ey = ax + t * dx - x, ay + t * dy - y
        if ex * ex + ey * ey <= r2:
            return True
    return False


def render(size, samples=4):
    """RGBA rows: each pixel the mean of samples x samples points, each point the colour of the
    last shape that covers it."""
    scale = 32.0 / size
    shape_list = []
    for kind, colour, points, width in shapes():
        pad = width / 2
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        box = (min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad)
        shape_list.append((kind, PALETTE[colour], points, width, box))
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                y = (py + (sy + 0.5) / samples) * scale
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    hit = None
                    for kind, rgb, points, width, box in reversed(shape_list):
                        if not (box[0] <= x <= box[2] and box[1] <= y <= box[3]):
                            continue
                        if (inside(points, x, y) if kind == "fill" else near(points, width, x, y)):
                            hit = rgb
                            break
                    if hit:
                        r, g, b, a = r + hit[0], g + hit[1], b + hit[2], a + 1
            n = samples * samples
            # Colour averaged over the covered points, coverage as alpha.
            row.append((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_rgba(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg():
    def colour(index):
        return "#%02x%02x%02x" % PALETTE[index]

    def coords(points):
        return " ".join("%g,%g" % p for p in points)

    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">']
    for kind, index, points, width in shapes():
        if kind == "fill":
            lines.append('  <polygon points="%s" fill="%s"/>' % (coords(points), colour(index)))
        else:
            lines.append('  <polyline points="%s" fill="none" stroke="%s" stroke-width="%g" '
                         'stroke-linejoin="round" stroke-linecap="round"/>'
                         % (coords(points), colour(index), width))
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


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


def ico(images, pngs):
    """Palette images as bitmaps, then (size, PNG bytes) pairs stored whole."""
    count = len(images) + len(pngs)
    out = struct.pack("<HHH", 0, 1, count)
    offset = 6 + 16 * count
    data = b""
    for px in images:
        body = ico_image(px)
        size = len(px)
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(body), offset + len(data))
        data += body
    for size, body in pngs:
        side = size % 256  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(body), offset + len(data))
        data += body
    return out + data


PIXEL_SIZES = (16, 24, 32)
SHAPE_SIZES = (48, 64, 128, 256)

here = os.path.dirname(os.path.abspath(__file__))
shaped = {}
for n in PIXEL_SIZES:
    with open(os.path.join(here, f"quorrel-{n}.png"), "wb") as f:
        f.write(png(draw(n)))
for n in SHAPE_SIZES:
    shaped[n] = png_rgba(render(n))
    with open(os.path.join(here, f"quorrel-{n}.png"), "wb") as f:
        f.write(shaped[n])
with open(os.path.join(here, "quorrel.svg"), "w") as f:
    f.write(svg())
with open(os.path.join(here, "quorrel.ico"), "wb") as f:
    f.write(ico([draw(16), draw(32)], [(48, shaped[48]), (256, shaped[256])]))
