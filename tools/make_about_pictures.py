#!/usr/bin/python3
"""Draws Zanvo's own pictures into editor/resources/:

  zanvo_256.png      the program's mark, 256 x 256 (about window, top left)
  contact.png        a contact card with a code-like pattern, 306 x 306
  donate.jpg         a donation card, 376 x 379 (drawn as PNG, encoded by ImageMagick)
  zanvo.ico          the program icon: 16, 24, 32, 48 (32-bit DIB) and 256 (PNG)
  images/*.png       preset reaction pictures shipped next to zanvo.exe

Only the standard library is used (zlib for PNG); the JPEG comes from `convert`.
The output is deterministic, so running the script again changes no committed file.
The codes are patterns made from a fictitious address; they encode nothing.
"""

import hashlib
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "editor", "resources")

ORANGE = (255, 128, 0)
WHITE = (255, 255, 255)
INK = (40, 40, 48)


# ---- A small anti-aliased painter on signed distance functions ----

class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0), alpha=0.0):
        self.w, self.h = width, height
        self.px = [[colour[0], colour[1], colour[2], alpha] for _ in range(width * height)]

    def blend(self, x, y, colour, a):
        if a <= 0:
            return
        p = self.px[y * self.w + x]
        out_a = a + p[3] * (1 - a)
        if out_a <= 0:
            return
        for i in range(3):
            p[i] = (colour[i] * a + p[i] * p[3] * (1 - a)) / out_a
        p[3] = out_a

    def shape(self, sdf, colour, box=None, opacity=1.0):
        """Fills where sdf < 0, with one pixel of anti-aliasing at the edge. `colour` is a
        triple or a function of (x, y) giving one."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0) - 1), max(0, int(y0) - 1)
        x1, y1 = min(self.w, int(math.ceil(x1)) + 1), min(self.h, int(math.ceil(y1)) + 1)
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = sdf(x + 0.5, y + 0.5)
                cover = min(1.0, max(0.0, 0.5 - d))
                if cover > 0:
                    c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                    self.blend(x, y, c, cover * opacity)

    def rect(self, x, y, w, h, colour):
        for yy in range(max(0, y), min(self.h, y + h)):
            for xx in range(max(0, x), min(self.w, x + w)):
                self.px[yy * self.w + xx][:] = [colour[0], colour[1], colour[2], 1.0]

    def rgba_rows(self):
        rows = []
        for y in range(self.h):
            row = bytearray()
            for p in self.px[y * self.w:(y + 1) * self.w]:
                row += bytes((clamp8(p[0]), clamp8(p[1]), clamp8(p[2]), clamp8(p[3] * 255)))
            rows.append(bytes(row))
        return rows


def clamp8(v):
    return max(0, min(255, int(round(v))))


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    # Scaled-circle distance: exact enough for one pixel of smoothing.
    k = min(rx, ry)
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1) * k


def rounded_box(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def segment(ax, ay, bx, by, width):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy or 1)))
        return math.hypot(px - vx * t, py - vy * t) - width / 2
    return d


def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def polygon(points):
    n = len(points)

    def d(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[i - 1]
            vx, vy, px, py = bx - ax, by - ay, x - ax, y - ay
            t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy or 1)))
            best = min(best, math.hypot(px - vx * t, py - vy * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * vx / vy:
                inside = not inside
        return -best if inside else best
    return d


def union(*sdfs):
    return lambda x, y: min(s(x, y) for s in sdfs)


def arc(cx, cy, r, start, end, width, steps=24):
    pts = [(cx + r * math.cos(start + (end - start) * i / steps),
            cy + r * math.sin(start + (end - start) * i / steps)) for i in range(steps + 1)]
    return polyline(pts, width)


def vertical_gradient(top, bottom, y0, y1):
    def c(x, y):
        t = max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3))
    return c


# ---- Writers ----

def png_bytes(canvas, alpha=True):
    rows = canvas.rgba_rows()
    raw = bytearray()
    for row in rows:
        raw.append(0)
        if alpha:
            raw += row
        else:
            for i in range(0, len(row), 4):
                raw += row[i:i + 3]

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def dib_icon_image(canvas):
    """One icon image as a 32-bit DIB: doubled height, BGRA rows bottom-up, AND mask."""
    rows = canvas.rgba_rows()
    header = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    mask_row = ((canvas.w + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for x in range(canvas.w):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico_bytes(images):
    """images: list of (size, data) in directory order."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print("wrote", os.path.relpath(path, os.path.join(HERE, "..")), len(data), "bytes")


# ---- The pictures ----

def mark(size):
    """Zanvo's mark: an orange rounded tile with a white speech bubble holding a "Z"."""
    s = size / 256.0
    c = Canvas(size, size)
    tile = rounded_box(8 * s, 8 * s, 248 * s, 248 * s, 52 * s)
    c.shape(tile, vertical_gradient((255, 168, 48), (236, 96, 16), 8 * s, 248 * s))
    bubble = union(rounded_box(40 * s, 48 * s, 216 * s, 180 * s, 40 * s),
                   polygon([(78 * s, 170 * s), (122 * s, 170 * s), (66 * s, 216 * s)]))
    c.shape(bubble, WHITE)
    z = polyline([(84 * s, 82 * s), (172 * s, 82 * s), (84 * s, 148 * s), (172 * s, 148 * s)],
                 max(2.0, 22 * s))
    c.shape(z, ORANGE)
    return c


def code_modules(seed_text, n):
    """A square code-like grid: three corner finders, timing lines, and data cells
    taken from a hash of the (fictitious) text. It is a pattern, not a readable code."""
    bits = []
    block = seed_text.encode()
    while len(bits) < n * n:
        block = hashlib.sha256(block).digest()
        for byte in block:
            bits.extend((byte >> k) & 1 for k in range(8))
    grid = [[bits[y * n + x] for x in range(n)] for y in range(n)]
    reserved = [[False] * n for _ in range(n)]

    def finder(ox, oy):
        for y in range(-1, 8):
            for x in range(-1, 8):
                gx, gy = ox + x, oy + y
                if 0 <= gx < n and 0 <= gy < n:
                    ring = max(abs(x - 3), abs(y - 3))
                    grid[gy][gx] = 1 if ring in (0, 1, 3) else 0
                    reserved[gy][gx] = True
    finder(0, 0)
    finder(n - 7, 0)
    finder(0, n - 7)
    for i in range(8, n - 8):
        if not reserved[6][i]:
            grid[6][i] = grid[i][6] = 1 - i % 2
    return grid


def draw_code(c, grid, x0, y0, cell, colour):
    for y, row in enumerate(grid):
        for x, on in enumerate(row):
            if on:
                c.rect(x0 + x * cell, y0 + y * cell, cell, cell, colour)


def paste(c, picture, x0, y0):
    for y in range(picture.h):
        for x in range(picture.w):
            p = picture.px[y * picture.w + x]
            c.blend(x0 + x, y0 + y, p[:3], p[3])


def contact_card():
    c = Canvas(306, 306, WHITE, 1.0)
    grid = code_modules("zanvo:contact:hello@zanvo.example", 25)
    draw_code(c, grid, 15, 15, 11, INK)
    # The mark in the middle, on a white pad, as such cards usually carry it.
    c.rect(123, 123, 60, 60, WHITE)
    paste(c, mark(52), 127, 127)
    return c


def donate_card():
    c = Canvas(376, 379, (60, 178, 100), 1.0)
    c.shape(rounded_box(30, 34, 346, 350, 18), WHITE)
    grid = code_modules("zanvo:donate:2.00:thanks@zanvo.example", 29)
    draw_code(c, grid, 44, 48, 10, (24, 90, 56))
    c.rect(160, 163, 56, 56, WHITE)
    paste(c, mark(48), 164, 167)
    # Three small coins along the bottom edge.
    for i in range(3):
        cx = 158 + 30 * i
        c.shape(circle(cx, 365, 9), (255, 214, 64))
        c.shape(circle(cx, 365, 4), (230, 160, 30))
    return c


FACE = (255, 214, 72)
FACE_EDGE = (226, 150, 30)


def face_base(size=240):
    c = Canvas(size, size)
    c.shape(circle(120, 120, 110), FACE_EDGE)
    c.shape(circle(120, 120, 103), vertical_gradient((255, 226, 96), (255, 196, 52), 17, 223))
    return c


def happy():
    c = face_base()
    c.shape(arc(86, 100, 16, math.pi * 1.1, math.pi * 1.9, 9), INK)
    c.shape(arc(154, 100, 16, math.pi * 1.1, math.pi * 1.9, 9), INK)
    mouth = polygon([(62, 136), (178, 136), (168, 160), (148, 180), (120, 188), (92, 180), (72, 160)])
    c.shape(mouth, (150, 40, 40))
    c.shape(ellipse(120, 176, 26, 10), (236, 96, 96))
    c.shape(ellipse(70, 140, 14, 8), (255, 150, 120), opacity=0.6)
    c.shape(ellipse(170, 140, 14, 8), (255, 150, 120), opacity=0.6)
    return c


def surprised():
    c = face_base()
    for cx in (84, 156):
        c.shape(circle(cx, 96, 20), WHITE)
        c.shape(circle(cx, 98, 9), INK)
    c.shape(arc(84, 70, 22, math.pi * 1.15, math.pi * 1.85, 6), INK)
    c.shape(arc(156, 70, 22, math.pi * 1.15, math.pi * 1.85, 6), INK)
    c.shape(ellipse(120, 164, 18, 24), (150, 40, 40))
    return c


def crying():
    c = face_base()
    c.shape(polyline([(66, 100), (102, 92)], 9), INK)
    c.shape(polyline([(138, 92), (174, 100)], 9), INK)
    c.shape(arc(120, 190, 34, math.pi * 1.2, math.pi * 1.8, 9), INK)
    for cx in (78, 162):
        drop = union(circle(cx, 150, 13), polygon([(cx - 12, 145), (cx + 12, 145), (cx, 112)]))
        c.shape(drop, (80, 160, 240))
        c.shape(circle(cx - 4, 148, 4), WHITE, opacity=0.8)
    return c


def speechless():
    c = face_base()
    c.shape(polyline([(64, 98), (106, 98)], 10), INK)
    c.shape(polyline([(134, 98), (176, 98)], 10), INK)
    c.shape(polyline([(90, 160), (150, 160)], 9), INK)
    # A drop of sweat at the temple.
    sweat = union(circle(190, 70, 11), polygon([(180, 66), (200, 66), (190, 40)]))
    c.shape(sweat, (120, 190, 250))
    return c


def jpeg_from(canvas, path):
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "source.png")
        with open(source, "wb") as f:
            f.write(png_bytes(canvas, alpha=False))
        subprocess.run(["convert", source, "-strip", "-quality", "92", "-sampling-factor", "2x2",
                        path], check=True)
    print("wrote", os.path.relpath(path, os.path.join(HERE, "..")), os.path.getsize(path), "bytes")


def main():
    write(os.path.join(OUT, "zanvo_256.png"), png_bytes(mark(256)))
    write(os.path.join(OUT, "contact.png"), png_bytes(contact_card(), alpha=False))
    jpeg_from(donate_card(), os.path.join(OUT, "donate.jpg"))
    icon = [(n, dib_icon_image(mark(n))) for n in (16, 24, 32, 48)]
    icon.append((256, png_bytes(mark(256))))
    write(os.path.join(OUT, "zanvo.ico"), ico_bytes(icon))
    for name, draw in (("happy", happy), ("surprised", surprised), ("crying", crying),
                       ("speechless", speechless)):
        write(os.path.join(OUT, "images", name + ".png"), png_bytes(draw()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
