#!/usr/bin/env python3
"""Draws the publisher's picture that the icon checks convert: 48 x 40
pixels, so that it must be scaled and centred, in more than 16 colours,
with a transparent background and a half-transparent edge.

    make_test_icon.py PICTURE.png
"""
import sys

from PIL import Image, ImageDraw

picture = Image.new("RGBA", (48, 40), (255, 255, 255, 0))
draw = ImageDraw.Draw(picture)
for i in range(20):  # rings in 20 shades
    draw.ellipse((2 + i, 1 + i, 46 - i, 39 - i), fill=(250 - 10 * i, 40 + 8 * i, 90, 255))
draw.ellipse((0, 0, 47, 39), outline=(0, 0, 0, 100))
picture.save(sys.argv[1])
