#!/usr/bin/python3
"""Makes a UDF bridge disc with pycdlib, and spoils it as a test asks.

    udf_disc.py IMAGE FOLDER [--joliet-names SHORT] [--udf-only]
                [--metadata] [--revision 0xNNNN] [--loop FOLDERNAME]
                [--past-end FILENAME] [--rewritten FILENAME]
                [--rewritten-loop FILENAME]

Every file and folder under FOLDER goes on the disc under its own name in
the UDF tree. Its Joliet name is the same unless --joliet-names gives a
length to cut each stem longer than 8 to, so that the two trees name such
things differently; its ISO 9660 name is a numbered 8.3 name.

--udf-only moves the UDF recognition sequence over the ISO 9660 volume
descriptors, leaving a disc with UDF alone. --metadata makes it UDF 2.50,
its entries and folders in a metadata partition. --revision writes another UDF
revision into the logical volume descriptor. --loop points the folder of
that name back at the root folder. --past-end moves the first piece of the
file of that name far past the image's end. --rewritten rewrites the file
of that name as a write-once disc does, an indirect entry leading from its
first entry to its newest, which holds "rewritten"; --rewritten-loop leads
that indirect entry back to the first. Each spoiling mends the tags it touches,
so that only what it means to spoil is spoiled.
"""
import argparse
import io
import os
import struct
import sys

import pycdlib

BLOCK = 2048


def crc_ccitt(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
    return crc


def mend_tag(image, at):
    """Recomputes the CRC and checksum of the descriptor tag at offset at."""
    length = struct.unpack_from('<H', image, at + 10)[0]
    struct.pack_into('<H', image, at + 8, crc_ccitt(image[at + 16:at + 16 + length]))
    image[at + 4] = 0
    image[at + 4] = sum(image[at:at + 16]) & 0xFF


def tag_id(image, block):
    return struct.unpack_from('<H', image, block * BLOCK)[0]


def shorten(name, stem_length):
    stem, dot, extension = name.rpartition('.')
    if not dot:
        stem, extension = name, ''
    if len(stem) <= 8:
        return name
    return stem[:stem_length] + (('.' + extension) if extension else '')


def make(image_path, folder, stem_length):
    iso = pycdlib.PyCdlib()
    iso.new(joliet=3, udf='2.60', interchange_level=4)
    numbers = iter(range(1, 1000000))
    iso_paths = {folder: ''}
    joliet_paths = {folder: ''}
    udf_paths = {folder: ''}
    for parent, folders, files in os.walk(folder):
        folders.sort()
        for name in sorted(folders) + sorted(files):
            full = os.path.join(parent, name)
            number = next(numbers)
            joliet = shorten(name, stem_length) if stem_length else name
            udf_paths[full] = udf_paths[parent] + '/' + name
            joliet_paths[full] = joliet_paths[parent] + '/' + joliet
            if os.path.isdir(full):
                iso_paths[full] = iso_paths[parent] + '/D%d' % number
                iso.add_directory(iso_paths[full], joliet_path=joliet_paths[full], udf_path=udf_paths[full])
            else:
                iso_paths[full] = iso_paths[parent] + '/F%d.;1' % number
                data = open(full, 'rb').read()
                iso.add_fp(io.BytesIO(data), len(data), iso_paths[full], joliet_path=joliet_paths[full],
                           udf_path=udf_paths[full])
    iso.write(image_path)
    iso.close()


def keep_udf_only(image):
    """Moves BEA01 .. TEA01 down to block 16, over the ISO 9660 descriptors."""
    start = 16
    while image[start * BLOCK + 1:start * BLOCK + 6] != b'BEA01':
        start += 1
    end = start
    while image[end * BLOCK + 1:end * BLOCK + 6] != b'TEA01':
        end += 1
    sequence = image[start * BLOCK:(end + 1) * BLOCK]
    image[16 * BLOCK:(end + 1) * BLOCK] = bytes((end + 1 - 16) * BLOCK)
    image[16 * BLOCK:16 * BLOCK + len(sequence)] = sequence


def volume_descriptors(image):
    """The blocks of the main volume descriptor sequence, from the anchor at 256."""
    length, location = struct.unpack_from('<II', image, 256 * BLOCK + 16)
    return range(location, location + length // BLOCK)


PARTITION, LOGICAL_VOLUME = 5, 6


def descriptor(image, tag):
    """The offset of the volume descriptor with that tag."""
    return next(b for b in volume_descriptors(image) if tag_id(image, b) == tag) * BLOCK


def set_revision(image, revision):
    volume = descriptor(image, LOGICAL_VOLUME)
    struct.pack_into('<H', image, volume + 240, revision)
    mend_tag(image, volume)


def partition_and_file_set(image):
    return (struct.unpack_from('<I', image, descriptor(image, PARTITION) + 188)[0],
            struct.unpack_from('<I', image, descriptor(image, LOGICAL_VOLUME) + 252)[0])


def is_file_identifier(image, at):
    """Whether a file identifier descriptor, its tag's checksum sound, starts at at."""
    return struct.unpack_from('<H', image, at)[0] == 257 and (sum(image[at:at + 16]) - image[at + 4]) & 0xFF == image[at + 4]


def find_file_identifier(image, partition_start, name):
    """The offset of the file identifier descriptor that names name."""
    wanted = name.encode('utf-16-be')
    for at in range(partition_start * BLOCK, len(image) - 40, 4):
        if not is_file_identifier(image, at):
            continue
        name_length = image[at + 19]
        use_length = struct.unpack_from('<H', image, at + 36)[0]
        recorded = image[at + 38 + use_length:at + 38 + use_length + name_length]
        if recorded[1:] == wanted or recorded[1:] == name.encode('latin-1'):
            return at
    sys.exit('udf_disc.py: nothing named ' + name)


def point_folder_at_root(image, name):
    """Points the file identifier of folder name at the root folder's entry."""
    partition_start, file_set = partition_and_file_set(image)
    root = struct.unpack_from('<I', image, (partition_start + file_set) * BLOCK + 404)[0]
    at = find_file_identifier(image, partition_start, name)
    struct.pack_into('<I', image, at + 24, root)
    mend_tag(image, at)


def move_past_end(image, name):
    """Moves the first piece of file name's bytes far past the image's end."""
    partition_start, _ = partition_and_file_set(image)
    at = find_file_identifier(image, partition_start, name)
    entry = (partition_start + struct.unpack_from('<I', image, at + 24)[0]) * BLOCK
    extended = tag_id(image, entry // BLOCK) == 266
    attributes = struct.unpack_from('<I', image, entry + (208 if extended else 168))[0]
    descriptors = entry + (216 if extended else 176) + attributes
    if struct.unpack_from('<H', image, entry + 34)[0] & 7 not in (0, 1):
        sys.exit('udf_disc.py: ' + name + ' has its bytes in its entry')
    struct.pack_into('<I', image, descriptors + 4, 0x7FFFFFF0)
    mend_tag(image, entry)


def rewrite(image, name, data, loop):
    """Rewrites file name as a write-once disc does: its record points at a
    new entry of strategy 4096 (its old bytes) whose indirect entry leads to
    a newer one, which holds data; with loop, the indirect entry leads back
    to the entry before it instead."""
    partition_start, _ = partition_and_file_set(image)
    record = find_file_identifier(image, partition_start, name)
    old = (partition_start + struct.unpack_from('<I', image, record + 24)[0]) * BLOCK
    extended = tag_id(image, old // BLOCK) == 266
    head = 216 if extended else 176
    attributes = struct.unpack_from('<I', image, old + head - 8)[0]
    form = struct.unpack_from('<H', image, old + 34)[0] & 7
    if form not in (0, 1):
        sys.exit('udf_disc.py: ' + name + ' has its bytes in its entry')
    # Five blocks at the end: the first entry, the indirect entry, the
    # newest entry, an unrecorded block after it, and the new bytes.
    first = len(image) // BLOCK - partition_start
    image.extend(bytes(5 * BLOCK))
    for block in (first, first + 2):
        at = (partition_start + block) * BLOCK
        image[at:at + BLOCK] = image[old:old + BLOCK]
        struct.pack_into('<I', image, at + 12, block)
        struct.pack_into('<HHH', image, at + 20, 4096, 0, 2)
    newest = (partition_start + first + 2) * BLOCK
    struct.pack_into('<QQ', image, newest + 56, len(data), 1)
    descriptors = newest + head + attributes
    if form == 0:
        struct.pack_into('<II', image, descriptors, len(data), first + 4)
    else:
        struct.pack_into('<IIH', image, descriptors, len(data), first + 4, struct.unpack_from('<H', image, record + 28)[0])
    struct.pack_into('<I', image, newest - 4 + head, 8 if form == 0 else 16)
    struct.pack_into('<H', image, newest + 10, head + attributes + (8 if form == 0 else 16) - 16)
    image[(partition_start + first + 4) * BLOCK:(partition_start + first + 4) * BLOCK + len(data)] = data
    indirect = (partition_start + first + 1) * BLOCK
    struct.pack_into('<HH', image, indirect, 259, struct.unpack_from('<H', image, old + 2)[0])
    struct.pack_into('<HI', image, indirect + 10, 52 - 16, first + 1)
    struct.pack_into('<HHH', image, indirect + 20, 4096, 0, 2)
    struct.pack_into('<IIH', image, indirect + 36, BLOCK, first if loop else first + 2,
                     struct.unpack_from('<H', image, record + 28)[0])
    for at in (partition_start + first) * BLOCK, indirect, newest:
        mend_tag(image, at)
    struct.pack_into('<I', image, record + 24, first)
    mend_tag(image, record)


def put_in_metadata_partition(image):
    """Makes the disc UDF 2.50 with a metadata partition over the whole
    physical one: a metadata file that maps each block to itself, so that
    every entry and folder, now addressed through it, stays where it is."""
    partition = descriptor(image, PARTITION)
    volume = descriptor(image, LOGICAL_VOLUME)
    start, length = struct.unpack_from('<II', image, partition + 188)
    number = struct.unpack_from('<H', image, partition + 22)[0]
    # The metadata file's entry, in a block added at the end.
    entry_block = len(image) // BLOCK - start
    image.extend(bytes(BLOCK))
    struct.pack_into('<I', image, partition + 192, entry_block + 1)
    mend_tag(image, partition)
    entry = (start + entry_block) * BLOCK
    struct.pack_into('<HH', image, entry, 261, 2)
    struct.pack_into('<HI', image, entry + 10, 176 + 8 - 16, entry_block)
    struct.pack_into('<H', image, entry + 20, 4)   # strategy 4
    image[entry + 27] = 250                        # the metadata file
    struct.pack_into('<Q', image, entry + 56, entry_block * BLOCK)
    struct.pack_into('<II', image, entry + 168, 0, 8)
    struct.pack_into('<II', image, entry + 176, entry_block * BLOCK, 0)
    mend_tag(image, entry)
    # Two maps: the physical partition, and the metadata partition over it.
    maps = struct.pack('<BBHH', 1, 6, 1, number)
    maps += struct.pack('<BBH', 2, 64, 0) + b'\0*UDF Metadata Partition'.ljust(24, b'\0')
    maps += struct.pack('<HBBBBBB', 0x0250, 0, 0, 0, 0, 0, 0)
    maps += struct.pack('<HHIIIIHB', 1, number, entry_block, entry_block, 0xFFFFFFFF, 32, 1, 0).ljust(28, b'\0')
    assert len(maps) == 70
    image[volume + 440:volume + 440 + len(maps)] = maps
    struct.pack_into('<II', image, volume + 264, len(maps), 2)
    struct.pack_into('<H', image, volume + 240, 0x0250)
    file_set = struct.unpack_from('<I', image, volume + 252)[0]
    struct.pack_into('<H', image, volume + 256, 1)
    struct.pack_into('<H', image, volume + 10, 440 + len(maps) - 16)
    mend_tag(image, volume)
    # The file set and every record now name their entries in the metadata partition.
    struct.pack_into('<H', image, (start + file_set) * BLOCK + 408, 1)
    mend_tag(image, (start + file_set) * BLOCK)
    for at in range(start * BLOCK, entry, 4):
        if is_file_identifier(image, at):
            struct.pack_into('<H', image, at + 28, 1)
            mend_tag(image, at)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('image')
    parser.add_argument('folder')
    parser.add_argument('--joliet-names', type=int, default=0)
    parser.add_argument('--udf-only', action='store_true')
    parser.add_argument('--revision')
    parser.add_argument('--loop')
    parser.add_argument('--past-end')
    parser.add_argument('--metadata', action='store_true')
    parser.add_argument('--rewritten')
    parser.add_argument('--rewritten-loop')
    options = parser.parse_args()
    make(options.image, options.folder, options.joliet_names)
    image = bytearray(open(options.image, 'rb').read())
    if options.udf_only:
        keep_udf_only(image)
    if options.metadata:
        put_in_metadata_partition(image)
    if options.revision:
        set_revision(image, int(options.revision, 16))
    if options.loop:
        point_folder_at_root(image, options.loop)
    if options.past_end:
        move_past_end(image, options.past_end)
    if options.rewritten or options.rewritten_loop:
        rewrite(image, options.rewritten or options.rewritten_loop, b'rewritten', bool(options.rewritten_loop))
    open(options.image, 'wb').write(image)


if __name__ == '__main__':
    main()
