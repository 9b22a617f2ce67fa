#!/usr/bin/env python3
"""Turns the icon's text form, or a publisher's picture (.png, .ico or any
other that Pillow reads), into the two resources the launchers carry: an
icon image (32 x 32, 4 bits a pixel, 744 bytes) and an icon group that names
it as image 30001.

    make_icon.py SOURCE.txt|PICTURE IMAGE.bin GROUP.bin
    make_icon.py --check PICTURE     (exits non-zero, naming it, when unreadable)

A picture is scaled to fit 32 x 32 (centred, its shape kept), quantised to
15 colours, and made transparent where its alpha is below one half; palette
entry 0 is black, the colour under a transparent pixel.
"""
import struct
import sys

SIZE = 32
IMAGE_ID = 30001


def read_source(path):
    palette, rows = [], []
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if len(palette) < 16:
                index, colour = line.split()
                if int(index, 16) != len(palette) or len(colour) != 6:
                    sys.exit(f"{path}:{number}: expected palette entry {len(palette):X} RRGGBB")
                palette.append(bytes.fromhex(colour))
            else:
                if len(line) != SIZE or any(c not in "0123456789ABCDEF." for c in line):
                    sys.exit(f"{path}:{number}: a row is {SIZE} characters of 0-9, A-F or '.'")
                rows.append(line)
    if len(rows) != SIZE:
        sys.exit(f"{path}: {len(rows)} rows of pixels, not {SIZE}")
    return palette, rows


def open_picture(path):
    from PIL import Image  # only a picture needs Pillow

    try:
        with Image.open(path) as picture:
            return picture.convert("RGBA")
    except Exception as error:  # Pillow raises many kinds for a bad file
        sys.exit(f"{path}: cannot be read as a picture: {error}")


def read_picture(path):
    from PIL import Image

    picture = open_picture(path)
    scale = min(SIZE / picture.width, SIZE / picture.height)
    size = (max(1, round(picture.width * scale)), max(1, round(picture.height * scale)))
    canvas = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    canvas.paste(picture.resize(size, Image.LANCZOS), ((SIZE - size[0]) // 2, (SIZE - size[1]) // 2))

    pixels = list(canvas.getdata())
    opaque = [p[:3] for p in pixels if p[3] >= 128]
    palette = [bytes(3)]
    indices = []
    if opaque:
        # Quantise the opaque pixels alone, so that the transparent ones
        # take no colour of the palette.
        strip = Image.new("RGB", (len(opaque), 1))
        strip.putdata(opaque)
        quantised = strip.quantize(colors=15, method=0)  # median cut
        colours = quantised.getpalette()[:45]
        palette += [bytes(colours[i:i + 3]) for i in range(0, len(colours), 3)]
        indices = list(quantised.getdata())
    palette += [bytes(3)] * (16 - len(palette))
    chars, next_opaque = [], iter(indices)
    for p in pixels:
        chars.append("%X" % (next(next_opaque) + 1) if p[3] >= 128 else ".")
    rows = ["".join(chars[y * SIZE:(y + 1) * SIZE]) for y in range(SIZE)]
    return palette, rows


def icon_image(palette, rows):
    # BITMAPINFOHEADER: the height counts the colour and the mask bitmaps.
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, 0, 0, 0, 0, 0)
    colours = b"".join(bytes((c[2], c[1], c[0], 0)) for c in palette)  # RGBQUAD
    pixels, mask = b"", b""
    for row in reversed(rows):  # bitmaps run bottom-up
        indices = [0 if c == "." else int(c, 16) for c in row]
        pixels += bytes((indices[i] << 4) | indices[i + 1] for i in range(0, SIZE, 2))
        bits = "".join("1" if c == "." else "0" for c in row)
        mask += int(bits, 2).to_bytes(SIZE // 8, "big")
    image = header + colours + pixels + mask
    assert len(image) == 744, len(image)
    return image


def icon_group(image_size):
    # GRPICONDIR with one GRPICONDIRENTRY.
    return struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHIH", SIZE, SIZE, 16, 0, 1, 4, image_size, IMAGE_ID)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        open_picture(sys.argv[2])
        return
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source = sys.argv[1]
    image = icon_image(*(read_source(source) if source.endswith(".txt") else read_picture(source)))
    with open(sys.argv[2], "wb") as f:
        f.write(image)
    with open(sys.argv[3], "wb") as f:
        f.write(icon_group(len(image)))


main()
