#!/usr/bin/python3
"""Spares the packet that holds a UDF disc's file set descriptor.

    spare_packet.py IMAGE

IMAGE is a disc with a sparable partition (mkudffs --media-type=cdrw). The
packet's blocks are copied to the first spare its sparing table offers and
zeroed where they were, and each copy of the table maps the packet there,
as a drive does when a packet goes bad: the disc reads only through the
table.
"""
import struct
import sys

from udf_disc import BLOCK, LOGICAL_VOLUME, PARTITION, descriptor, mend_tag


def main(image_path):
    image = bytearray(open(image_path, 'rb').read())
    partition = descriptor(image, PARTITION)
    volume = descriptor(image, LOGICAL_VOLUME)
    start = struct.unpack_from('<I', image, partition + 188)[0]
    file_set = struct.unpack_from('<I', image, volume + 252)[0]
    maps = volume + 440
    if image[maps] != 2 or image[maps + 5:maps + 28].rstrip(b'\0') != b'*UDF Sparable Partition':
        sys.exit('spare_packet.py: the first partition map is not sparable')
    packet_blocks, tables = struct.unpack_from('<HB', image, maps + 40)
    locations = struct.unpack_from('<%dI' % tables, image, maps + 48)
    packet = file_set - file_set % packet_blocks
    first = locations[0] * BLOCK
    entries = struct.unpack_from('<H', image, first + 48)[0]
    spare = next(e for e in range(entries) if struct.unpack_from('<I', image, first + 56 + 8 * e)[0] == 0xFFFFFFFF)
    mapped = struct.unpack_from('<I', image, first + 60 + 8 * spare)[0]
    source = (start + packet) * BLOCK
    image[mapped * BLOCK:(mapped + packet_blocks) * BLOCK] = image[source:source + packet_blocks * BLOCK]
    image[source:source + packet_blocks * BLOCK] = bytes(packet_blocks * BLOCK)
    for location in locations:
        struct.pack_into('<I', image, location * BLOCK + 56 + 8 * spare, packet)
        mend_tag(image, location * BLOCK)
    open(image_path, 'wb').write(image)


if __name__ == '__main__':
    main(sys.argv[1])
