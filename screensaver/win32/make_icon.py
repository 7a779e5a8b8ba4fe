#!/usr/bin/python3
"""Draws the savers' icon, a green thermometer on a dark disc, and writes it as a
Windows .ico with 16, 32 and 48 pixel images (32-bit, with alpha) and a 256 pixel
PNG image, so that it stays sharp at every display scale.

    make_icon.py OUTPUT.ico
"""
import math
import struct
import sys
import zlib

DISC = (24, 24, 24)
GLASS = (225, 225, 225)
MERCURY = (0, 255, 0)  # the figure's own green


def capsule(x, y, top, bottom, radius):
    """Distance inside a vertical capsule centred on x = 0.5, positive inside."""
    cy = min(max(y, top), bottom)
    return radius - math.hypot(x - 0.5, y - cy)


def circle(x, y, cx, cy, radius):
    return radius - math.hypot(x - cx, y - cy)


# Layers from the bottom up: each a colour and the distance-inside function of a shape.
LAYERS = [
    (DISC, lambda x, y: circle(x, y, 0.5, 0.5, 0.48)),
    (GLASS, lambda x, y: max(capsule(x, y, 0.16, 0.62, 0.095), circle(x, y, 0.5, 0.72, 0.16))),
    (MERCURY, lambda x, y: max(capsule(x, y, 0.38, 0.72, 0.045), circle(x, y, 0.5, 0.72, 0.11))),
]


def render(size):
    """RGBA rows, top row first, 4 x 4 samples per pixel for smooth edges."""
    samples = 4
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    colour, alpha = None, 0.0
                    for layer_colour, inside in LAYERS:
                        if inside(x, y) >= 0:
                            colour, alpha = layer_colour, 1.0
                    if colour:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += alpha
            n = samples * samples
            cover = a / n
            if cover > 0:
                # Colours are averaged over the covered samples only (straight alpha).
                row.append((round(r / a), round(g / a), round(b / a), round(cover * 255)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def bmp_image(size):
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def png_image(size):
    rows = render(size)
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    images = [(16, bmp_image(16)), (32, bmp_image(32)), (48, bmp_image(48)), (256, png_image(256))]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as out:
        out.write(directory + entries + b"".join(data for _, data in images))


main()
