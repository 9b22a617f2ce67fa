#!/usr/bin/env python3
"""Checks a launcher program file's resources as Windows reads them: one
icon group (1) holding the one icon image 30001 (744 bytes, 32 x 32, 4 bits
a pixel), and the version block, field by field and string by string in
order. Prints what differs; exits 1 when anything does. With ICON, the
icon image must be exactly that file's bytes.

    check_resources.py PROGRAM NAME COMPANY [ICON]
"""
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


def read_resources(data):
    """{type: {name: bytes}} from the PE resource directory (language level
    folded: each name must have one language)."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if rsrc_rva == 0:
        return {}
    table = optional + optional_size

    def offset_of(rva):
        for i in range(sections):
            vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            if vaddr <= rva < vaddr + max(vsize, rsize):
                return rva - vaddr + raw
        raise ValueError(f"rva {rva:#x} in no section")

    base = offset_of(rsrc_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            yield (name if not name & 0x80000000 else f"named@{name:#x}"), target

    resources = {}
    for type_id, type_dir in entries(0):
        for name, name_dir in entries(type_dir & 0x7FFFFFFF):
            languages = list(entries(name_dir & 0x7FFFFFFF))
            if len(languages) != 1:
                raise ValueError(f"resource {type_id}/{name} has {len(languages)} languages")
            rva, size = struct.unpack_from("<II", data, base + languages[0][1])
            start = offset_of(rva)
            resources.setdefault(type_id, {})[name] = data[start:start + size]
    return resources


def parse_version_node(data, at):
    """One VS_VERSIONINFO-style node: (key, value bytes, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_at:value_at + value_size]
    children, child = [], (value_at + value_size + 3) & ~3
    while child < end:
        node = parse_version_node(data, child)
        children.append(node)
        child = (node[3] + 3) & ~3
    return key, value, children, end


def text(value):
    return value.decode("utf-16-le").rstrip("\0")


def check(path, name, company, icon=None):
    problems = []

    def expect(what, actual, expected):
        if actual != expected:
            problems.append(f"{what}: {actual!r}, expected {expected!r}")

    resources = read_resources(open(path, "rb").read())
    expect("resource types", sorted(resources), [RT_ICON, RT_GROUP_ICON, RT_VERSION])
    expect("icon groups", sorted(resources.get(RT_GROUP_ICON, {})), [1])
    expect("icon images", sorted(resources.get(RT_ICON, {})), [30001])

    group = resources.get(RT_GROUP_ICON, {}).get(1, b"")
    if len(group) >= 20:
        expect("icon group header", struct.unpack_from("<HHH", group), (0, 1, 1))
        expect("icon group entry (width, height, colours, reserved, planes, bits, bytes, id)",
               struct.unpack_from("<BBBBHHIH", group, 6), (32, 32, 16, 0, 1, 4, 744, 30001))
    else:
        problems.append("icon group 1 is missing or short")

    image = resources.get(RT_ICON, {}).get(30001, b"")
    expect("icon image size", len(image), 744)
    if icon is not None and image != open(icon, "rb").read():
        problems.append(f"icon image 30001 is not the one made from {icon}")
    if len(image) >= 40:
        expect("icon image header (size, width, height, planes, bits)",
               struct.unpack_from("<IiiHH", image), (40, 32, 64, 1, 4))

    version = resources.get(RT_VERSION, {}).get(1)
    if version is None:
        problems.append("no version block 1")
        return problems
    key, fixed, children, _ = parse_version_node(version, 0)
    expect("version block key", key, "VS_VERSION_INFO")
    fields = struct.unpack("<13I", fixed)
    expect("fixed part (signature, structure version, file version, product version, "
           "flags mask, flags, OS, type, subtype, date)",
           (fields[0], fields[2], fields[3], fields[4], fields[5], fields[7], fields[8],
            fields[9], fields[10], fields[11], fields[12]),
           (0xFEEF04BD, 0x00010000, 0, 0x00010000, 0, 0, 4, 1, 0, 0, 0))
    expect("blocks", [c[0] for c in children], ["StringFileInfo", "VarFileInfo"])
    string_info = dict((c[0], c) for c in children).get("StringFileInfo")
    if string_info:
        tables = string_info[2]
        expect("string tables", [t[0] for t in tables], ["040904B0"])
        strings = [(s[0], text(s[1])) for s in tables[0][2]] if tables else []
        expect("strings, in order", strings, [
            ("CompanyName", company), ("ProductName", "autorun"), ("FileVersion", "1.00"),
            ("ProductVersion", "1.00"), ("InternalName", name),
            ("OriginalFilename", name + ".exe")])
    var_info = dict((c[0], c) for c in children).get("VarFileInfo")
    if var_info:
        expect("translations", [(v[0], struct.unpack("<HH", v[1])) for v in var_info[2]],
               [("Translation", (0x0409, 1200))])
    return problems


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    problems = check(*sys.argv[1:])
    for problem in problems:
        print(f"{sys.argv[1]}: {problem}")
    sys.exit(1 if problems else 0)


main()
