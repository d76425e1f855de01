#!/usr/bin/env python3
"""Writes the editor's images as Windows resource files: the toolbar button strip (a
24-bit bitmap drawn from a text file of 16 by 15 cells), the editor's icon and the
splitter cursor.  Usage: make_editor_images.py BUTTONS.txt OUTPUT_DIR"""
import struct
import sys
from pathlib import Path

PALETTE = {
    '.': (192, 192, 192), 'k': (0, 0, 0), 'w': (255, 255, 255), 'g': (128, 128, 128),
    'b': (0, 0, 128), 'B': (0, 0, 255), 'y': (255, 255, 0), 'o': (128, 128, 0),
    'r': (255, 0, 0), 'R': (128, 0, 0), 'G': (0, 128, 0), 'L': (0, 255, 0),
    'c': (0, 255, 255), 't': (0, 128, 128),
}
CELL_W, CELL_H = 16, 15


def read_cells(path):
    cells, current = [], None
    for line in Path(path).read_text().splitlines():
        if line.startswith('#') or not line.strip():
            continue
        if line.startswith('='):
            current = []
            cells.append((line[1:].strip(), current))
            continue
        current.append(line)
    for name, rows in cells:
        if len(rows) != CELL_H or any(len(r) != CELL_W for r in rows):
            sys.exit(f'{path}: cell {name!r} is not {CELL_W} by {CELL_H}')
        for r in rows:
            for ch in r:
                if ch not in PALETTE:
                    sys.exit(f'{path}: cell {name!r} has unknown colour {ch!r}')
    return cells


def bmp(width, height, pixel):
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        data += row + b'\0' * (stride - len(row))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return head + info + bytes(data)


def icon_image(size, pixel):
    """A 32-bit icon image: (r, g, b) or None for transparent."""
    xor, mask = bytearray(), bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        bits = 0
        row_mask = bytearray(mask_stride)
        for x in range(size):
            p = pixel(x, y)
            if p is None:
                xor += b'\0\0\0\0'
                row_mask[x // 8] |= 0x80 >> (x % 8)
            else:
                xor += bytes((p[2], p[1], p[0], 255))
        mask += row_mask
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + bytes(xor) + bytes(mask)


def icon_pixel(size):
    s = size / 32.0
    def pixel(x, y):
        X, Y = x / s, y / s
        if 20 <= X < 31 and 17 <= Y < 30:  # the run triangle
            if X - 20 <= (Y - 17) * 0.9 and X - 20 <= (29 - Y) * 0.9:
                edge = X - 20 >= (Y - 17) * 0.9 - 1.2 or X - 20 >= (29 - Y) * 0.9 - 1.2 or X < 21
                return (0, 0, 0) if edge else (0, 160, 0)
        if 4 <= X < 24 and 2 <= Y < 30:  # the page
            if X < 5 or X >= 23 or Y < 3 or Y >= 29:
                return (0, 0, 0)
            if 7 <= X < 20 and int(Y) in (7, 11, 15, 19, 23) and not (int(Y) == 11 and X < 9):
                return (0, 0, 128)
            return (255, 255, 255)
        return None
    return pixel


def write_icon(path):
    images = [icon_image(n, icon_pixel(n)) for n in (32, 16)]
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, body = b'', b''
    for n, image in zip((32, 16), images):
        entries += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(image), offset + len(body))
        body += image
    Path(path).write_bytes(head + entries + body)


def write_mono_cursor(path, black, hotspot):
    """A 32 by 32 monochrome cursor: `black(x, y)` pixels, outlined in white, the rest
    transparent."""
    size = 32
    def white(x, y):
        return any(black(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
    stride = 4
    xor, mask = bytearray(), bytearray()
    for y in range(size - 1, -1, -1):
        xrow, mrow = bytearray(stride), bytearray(stride)
        for x in range(size):
            bit = 0x80 >> (x % 8)
            if black(x, y):
                pass  # mask 0, colour 0: black
            elif white(x, y):
                xrow[x // 8] |= bit  # mask 0, colour 1: white
            else:
                mrow[x // 8] |= bit  # mask 1, colour 0: transparent
        xor += xrow
        mask += mrow
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
    palette = b'\0\0\0\0' + b'\xff\xff\xff\0'
    image = info + palette + bytes(xor) + bytes(mask)
    head = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', size, size, 2, 0, hotspot[0], hotspot[1], len(image), 22)
    Path(path).write_bytes(head + entry + image)


def write_splitter_cursor(path):
    """Two horizontal bars with arrows up and down."""
    def black(x, y):
        if 4 <= x <= 27 and y in (14, 17):
            return True
        for d in range(5):  # arrow heads
            if y == 8 - d + 1 + 0 and 16 - d <= x <= 15 + d:
                return True
            if y == 23 + d - 1 and 16 - d <= x <= 15 + d:
                return True
        return x in (15, 16) and (5 <= y <= 12 or 19 <= y <= 26)
    write_mono_cursor(path, black, (16, 16))


def main():
    buttons, out = sys.argv[1], Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    cells = read_cells(buttons)
    def pixel(x, y):
        return PALETTE[cells[x // CELL_W][1][y][x % CELL_W]]
    (out / 'toolbar_buttons.bmp').write_bytes(bmp(CELL_W * len(cells), CELL_H, pixel))
    write_icon(out / 'editor.ico')
    write_splitter_cursor(out / 'splitter.cur')


if __name__ == '__main__':
    main()
