#!/usr/bin/env python3
"""Draws Zendrel's 32x32 icon (a badge with an arrow coming down into a tray) and writes it as
Zendrel.ico: one 32-bit image with its AND mask. Run it again after changing the drawing."""
import struct
import sys

SIZE = 32


def pixel(x, y):
    """Colour (b, g, r, a) of the pixel at x, y (y grows downwards)."""
    # Rounded square badge with a one-pixel dark rim.
    inset, radius = 1, 6
    cx = min(max(x, inset + radius), SIZE - 1 - inset - radius)
    cy = min(max(y, inset + radius), SIZE - 1 - inset - radius)
    d2 = (x - cx) ** 2 + (y - cy) ** 2
    if d2 > radius * radius:
        return (0, 0, 0, 0)
    rim = d2 > (radius - 1.2) ** 2 or x in (inset, SIZE - 1 - inset) or y in (inset, SIZE - 1 - inset)
    if rim:
        return (70, 40, 10, 255)
    # Arrow shaft and head, white.
    if 13 <= x <= 18 and 5 <= y <= 15:
        return (255, 255, 255, 255)
    if 16 <= y <= 22 and abs(x - 15.5) <= 22 - y + 0.5:
        return (255, 255, 255, 255)
    # Tray under the arrow, light orange.
    if 24 <= y <= 26 and 7 <= x <= 24:
        return (60, 170, 250, 255)
    if 20 <= y <= 26 and (7 <= x <= 8 or 23 <= x <= 24):
        return (60, 170, 250, 255)
    # Badge body: a vertical blue gradient.
    shade = y / SIZE
    return (int(200 - 60 * shade), int(120 - 50 * shade), int(30 - 10 * shade), 255)


def icon_bytes():
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    xor = b"".join(bytes(rows[y][x]) for y in reversed(range(SIZE)) for x in range(SIZE))
    mask = bytearray()
    for y in reversed(range(SIZE)):
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if rows[y][x][3] == 0 else 0)
        mask += struct.pack(">I", bits)  # 32 bits: one row, already a multiple of 4 bytes
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "Zendrel.ico"
    with open(out, "wb") as f:
        f.write(icon_bytes())
