#!/usr/bin/env python3
"""Writes the UserDialog editor's images as Windows resource files: the tool bar's and
the command toolbar's button strips drawn from their text cells, the move cursor and the
add cursor.  Usage: make_dialog_editor_images.py TOOLS.txt COMMANDS.txt OUTPUT_DIR"""
import sys
from pathlib import Path

from make_editor_images import CELL_W, CELL_H, PALETTE, bmp, read_cells, write_mono_cursor


def write_strip(cells_path, path):
    cells = read_cells(cells_path)
    def pixel(x, y):
        return PALETTE[cells[x // CELL_W][1][y][x % CELL_W]]
    Path(path).write_bytes(bmp(CELL_W * len(cells), CELL_H, pixel))


def move_black(x, y):
    """Four arrows out of the centre."""
    for d in range(5):
        if 16 - d <= x <= 15 + d and (y == 4 + d or y == 27 - d):
            return True
        if 16 - d <= y <= 15 + d and (x == 4 + d or x == 27 - d):
            return True
    return (x in (15, 16) and 4 <= y <= 27) or (y in (15, 16) and 4 <= x <= 27)


def add_black(x, y):
    """A thin cross with a small item frame at its lower right."""
    if x == 8 and 1 <= y <= 15 and y != 8:
        return True
    if y == 8 and 1 <= x <= 15 and x != 8:
        return True
    return (12 <= x <= 24 and y in (12, 20)) or (x in (12, 24) and 12 <= y <= 20)


def main():
    tools, commands, out = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    write_strip(tools, out / 'tool_buttons.bmp')
    write_strip(commands, out / 'command_buttons.bmp')
    write_mono_cursor(out / 'move.cur', move_black, (16, 16))
    write_mono_cursor(out / 'add.cur', add_black, (8, 8))


if __name__ == '__main__':
    main()
