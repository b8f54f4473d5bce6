#!/usr/bin/env python3
"""Renders the title screen of ui/crunchedscreen.cpp as start-up shows it, to a PNG file.

Usage: preview.py OUT.png. Needs Python's PIL (Debian: python3-pil) and the DejaVu fonts.
The start-up frame and its last line are drawn around the picture for context.
"""
import pathlib
import re
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent / "ui" / "crunchedscreen.cpp"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
PALETTE = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500",
           "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff",
           "#ffff55", "#ffffff"]
CW, CH = 10, 20  # pixels per cell


def imagedata():
    text = SOURCE.read_text()
    body = re.search(r"kTitleScreen\[\] = \{(.*?)\};", text, re.S).group(1)
    return [int(v) for v in re.findall(r"\d+", body)]


def decode(data, screen, posx, posy):
    """The decoder's rules on an 80x25 grid of [char, fg, bg, blink]; returns the cursor."""
    x, y, fg, bg, blink, colour = posx, posy, 7, 0, False, 7
    def write(ch):
        nonlocal x, y
        screen[y - 1][x - 1] = [ch, fg, bg, blink]
        x += 1
        if x > 80:
            x, y = 1, y + 1
            if y > 25:
                screen.pop(0)
                screen.append([[32, 7, 0, False] for _ in range(80)])
                y = 25
    a = 0
    while a < len(data):
        b = data[a]
        if b <= 15:
            fg, colour, blink = b, b, False
        elif b <= 23:
            bg = b - 16
        elif b == 24:
            if y < 25:
                x, y = posx, y + 1
        elif b == 25:
            for _ in range(data[a + 1] + 1):
                write(32)
            a += 1
        elif b == 26:
            for _ in range(data[a + 1] + 1):
                write(data[a + 2])
            a += 2
        elif b == 27:
            fg, blink = colour, True
        elif b >= 32:
            write(b)
        a += 1
    return x, y


def draw_cell(d, font, cx, cy, ch, fg, bg):
    x0, y0 = cx * CW, cy * CH
    x1, y1, xm, ym = x0 + CW - 1, y0 + CH - 1, x0 + CW // 2, y0 + CH // 2
    d.rectangle([x0, y0, x1, y1], fill=PALETTE[bg])
    f = PALETTE[fg]
    blocks = {219: (x0, y0, x1, y1), 220: (x0, ym, x1, y1), 221: (x0, y0, xm - 1, y1),
              222: (xm, y0, x1, y1), 223: (x0, y0, x1, ym - 1)}
    # Line characters: the arms (left, right, up, down) that leave the cell's middle.
    arms = {179: "ud", 191: "ld", 192: "ur", 196: "lr", 217: "lu", 218: "rd"}
    ends = {"l": (x0, ym), "r": (x1, ym), "u": (xm, y0), "d": (xm, y1)}
    if ch in blocks:
        d.rectangle(blocks[ch], fill=f)
    elif ch in arms:
        for arm in arms[ch]:
            d.line([(xm, ym), ends[arm]], fill=f)
    elif ch != 32:
        d.text((x0, y0 + 1), chr(ch), font=font, fill=f)


def main():
    screen = [[[32, 7, 0, False] for _ in range(80)] for _ in range(25)]
    cursor = decode(imagedata(), screen, 2, 2)
    text = "<Press Any Key to Continue>"
    for i, c in enumerate(text):
        screen[23][(80 - len(text)) // 2 + i] = [ord(c), 10, 0, False]
    img = Image.new("RGB", (80 * CW, 25 * CH))
    d = ImageDraw.Draw(img)
    font = ImageFont.truetype(FONT, 16)
    for y in range(25):
        for x in range(80):
            ch, fg, bg, _ = screen[y][x]
            draw_cell(d, font, x, y, ch, fg, bg)
    for inset in (CW // 2 - 2, CW // 2 + 1):  # the start-up frame: double lines in yellow
        d.rectangle([inset, inset * CH // CW, 80 * CW - 1 - inset, 25 * CH - 1 - inset * CH // CW],
                    outline=PALETTE[14])
    img.save(sys.argv[1])
    print(f"{len(imagedata())} bytes, cursor at {cursor}")


if __name__ == "__main__":
    main()
