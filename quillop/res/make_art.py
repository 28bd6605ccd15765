#!/usr/bin/env python3
"""Draws Quillop's pictures and writes them beside this script:

- Setup.bmp: the setup dialog's picture, 220 x 160 pixels in 16 colours (4 bits a pixel), an open
  parcel on a desk with an arrow dropping into it under a night sky;
- Quillop.ico (32 x 32) and QuillopSmall.ico (16 x 16): the same parcel and arrow as a badge.

Run it again after changing the drawing."""
import os
import struct

# The 16 colours of the standard palette, as (r, g, b).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

WIDTH, HEIGHT = 220, 160


def inside_polygon(x, y, points):
    """Even-odd rule on the pixel's centre."""
    px, py = x + 0.5, y + 0.5
    inside = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > py) != (y2 > py):
            cross = x1 + (py - y1) * (x2 - x1) / (y2 - y1)
            if px < cross:
                inside = not inside
    return inside


def picture_pixel(x, y):
    """Palette index of the setup picture at x, y (y grows downwards)."""
    # Parcel: front face, right side face, two open flaps.
    front = [(50, 78), (140, 78), (140, 138), (50, 138)]
    side = [(140, 78), (172, 62), (172, 120), (140, 138)]
    top_opening = [(50, 78), (82, 62), (172, 62), (140, 78)]
    left_flap = [(50, 78), (30, 58), (62, 44), (82, 62)]
    right_flap = [(140, 78), (172, 62), (194, 80), (162, 96)]
    # Arrow coming down into the opening.
    shaft = 100 <= x <= 120 and 8 <= y <= 44
    head = 44 <= y <= 66 and abs(x - 110) <= (66 - y)
    if shaft or head:
        edge = (shaft and (x in (100, 120) or y == 8)) or (head and abs(x - 110) >= (66 - y) - 1)
        return BLACK if edge else YELLOW
    for points, fill in ((right_flap, OLIVE), (left_flap, OLIVE), (front, YELLOW),
                         (side, OLIVE), (top_opening, MAROON)):
        if inside_polygon(x, y, points):
            # A band of tape across the front face and a label.
            if fill == YELLOW and 90 <= x <= 100:
                return SILVER
            if fill == YELLOW and 110 <= x <= 132 and 100 <= y <= 114:
                return WHITE if not (y in (104, 108) and 113 <= x <= 129) else GREY
            return fill
    # Desk under the parcel.
    if y >= 132:
        return GREY if (x + 3 * y) % 23 == 0 else SILVER if y < 136 else GREY if y > 150 else SILVER
    # Night sky with a few stars and a moon.
    if (x - 190) ** 2 + (y - 24) ** 2 <= 12 ** 2 and not (x - 184) ** 2 + (y - 20) ** 2 <= 11 ** 2:
        return WHITE
    if (x * 7 + y * 13) % 97 == 0 and y < 100:
        return WHITE if (x + y) % 3 else AQUA
    return NAVY if y < 70 else BLUE if y < 72 else NAVY if y < 100 else TEAL


def bitmap_bytes():
    row_bytes = (WIDTH * 4 + 31) // 32 * 4
    rows = []
    for y in reversed(range(HEIGHT)):  # bottom-up
        row = bytearray()
        for x in range(0, WIDTH, 2):
            hi = picture_pixel(x, y)
            lo = picture_pixel(x + 1, y) if x + 1 < WIDTH else 0
            row.append(hi << 4 | lo)
        row += bytes(row_bytes - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 0, len(pixels), 2835, 2835, 16, 16)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + palette + pixels


def icon_pixel(x, y, size):
    """Colour (b, g, r, a) of the icon at x, y on a grid of size pixels."""
    # Drawn on a 32-unit grid, sampled at the pixel centres.
    u, v = (x + 0.5) * 32 / size - 0.5, (y + 0.5) * 32 / size - 0.5
    # Parcel: front face and side, with the arrow above it.
    if 11 <= u < 21 and 1 <= v < 11:
        return (0, 0, 0, 255) if u < 12 or u >= 20 or v < 2 else (0, 230, 255, 255)
    if 11 <= v < 17 and abs(u - 16) < 17 - v:
        return (0, 230, 255, 255) if abs(u - 16) < 16 - v else (0, 0, 0, 255)
    if 4 <= u < 22 and 16 <= v < 30:
        rim = u < 5 or u >= 21 or v < 17 or v >= 29
        return (0, 60, 110, 255) if rim else (60, 150, 220, 255)
    if 22 <= u < 29 and 13 <= v < 30 and v >= 16 - (u - 22) * 3 / 7 - 0.01:
        return (0, 60, 110, 255) if u >= 28 else (30, 110, 170, 255)
    return (0, 0, 0, 0)


def icon_bytes(size):
    rows = [[icon_pixel(x, y, size) for x in range(size)] for y in range(size)]
    xor = b"".join(bytes(rows[y][x]) for y in reversed(range(size)) for x in range(size))
    mask_row_bytes = (size + 31) // 32 * 4
    mask = bytearray()
    for y in reversed(range(size)):
        bits = 0
        for x in range(size):
            bits = (bits << 1) | (1 if rows[y][x][3] == 0 else 0)
        bits <<= mask_row_bytes * 8 - size
        mask += bits.to_bytes(mask_row_bytes, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, data in (("Setup.bmp", bitmap_bytes()), ("Quillop.ico", icon_bytes(32)),
                       ("QuillopSmall.ico", icon_bytes(16))):
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)
