#!/usr/bin/env python3
"""An independent reader of skin container files (".ui"), the reference of the skin reader's tests.

  skinui.py dump [--names A,B,...] FILE...
                         prints the element tree of each FILE (after a line "== FILE"), one element a line, or
                         "error" for a file that does not hold what its sizes promise
  skinui.py seeds DIR    writes a few small valid containers into DIR (fuzzing seeds)

The tree lists the records that a layout takes with a class table of the given names (compared without regard
to case; every name without --names): top-level groups (kind 3) and items (4); group children of kinds 0, 2
and 4, whose anchors include their group's right and bottom ones. Images are shown as WxHxBITS:SUM, SUM being the
sum of their pixel bytes (row padding left out) modulo 2^32, or "-" when absent.
"""
import os
import struct
import sys

MAGIC = b"Vistrelle UI File 1.0"
RECORD_HEADER = 56


class Damaged(Exception):
    pass


def need(condition):
    if not condition:
        raise Damaged()


def u32(data, offset, end):
    need(offset >= 0 and offset + 4 <= end)
    return struct.unpack_from("<I", data, offset)[0]


def i32(data, offset, end):
    need(offset >= 0 and offset + 4 <= end)
    return struct.unpack_from("<i", data, offset)[0]


def record_at(data, offset, end):
    """The end of the record at offset, checked against the area that holds it."""
    size = u32(data, offset, end)
    need(size >= RECORD_HEADER and offset + size <= end)
    return offset + size


def header(data, start, end, inherited=0):
    """Name, kind and geometry text; a group's child takes its group's right and bottom anchors (inherited)."""
    raw = data[start + 4:start + 36]
    name = raw.split(b"\0", 1)[0][:31].decode("latin-1")
    kind, anchors, split = struct.unpack_from("<iii", data, start + 36)
    height, width, y, x = struct.unpack_from("<HHhh", data, start + 48)
    return name, kind, f"{x} {y} {width} {height} {anchors | inherited} {split}"


def image(data, offset, end):
    """(text, bytes consumed) of the embedded image at offset."""
    block = u32(data, offset, end)
    if block <= 4:
        return "-", 4
    need(block >= 16 and offset + block <= end)
    height, width, bits = struct.unpack_from("<III", data, offset + 4)
    need(bits in (24, 32) and 0 < width <= 0x7FFF and 0 < height <= 0x7FFF)
    row_bytes = (width * bits // 8 + 3) & ~3
    need(16 + row_bytes * height <= block)
    total = 0
    for y in range(height):
        row = offset + 16 + y * row_bytes
        total += sum(data[row:row + width * bits // 8])
    return f"{width}x{height}x{bits}:{total % (1 << 32)}", block


def images(data, offset, end, count):
    texts = []
    for _ in range(count):
        text, used = image(data, offset, end)
        texts.append(text)
        offset += used
    return " ".join(texts)


def wanted(name, names):
    return bool(name) and (names is None or name.lower() in names)


def child_line(data, start, end, names, inherited):
    name, kind, geometry = header(data, start, end, inherited)
    if not wanted(name, names):
        return None
    body = start + RECORD_HEADER
    if kind == 0:
        return f"  button {name} {geometry} {images(data, body, end, 8)}"
    if kind == 2:
        return f"  slider {name} {geometry} {i32(data, body, end)} {images(data, body + 4, end, 16)}"
    if kind == 4:
        return f"  item {name} {geometry} {i32(data, body, end)}"
    return None


def group_lines(data, start, end, names):
    name, _, geometry = header(data, start, end)
    edges = struct.unpack_from("<i", data, start + 40)[0] & 3  # right (1) and bottom (2)
    body = start + RECORD_HEADER
    stretch = i32(data, body, end)
    split2 = i32(data, body + 4, end)
    background, used = image(data, body + 8, end)
    need(background != "-")
    lines = [f"group {name} {geometry} {stretch} {split2} {background}"]
    position = body + 8 + used
    count = i32(data, position, end)
    position += 4
    need(0 <= count <= (end - position) // RECORD_HEADER)
    for _ in range(count):
        child_end = record_at(data, position, end)
        line = child_line(data, position, child_end, names, edges)
        if line:
            lines.append(line)
        position = child_end
    return lines


def dump(data, names=None):
    need(len(data) >= 37 and data[:21] == MAGIC)
    lines = ["header %d %d %d %d" % struct.unpack_from("<iiii", data, 21)]
    position, end = 37, len(data)
    while position < end:
        record_end = record_at(data, position, end)
        name, kind, geometry = header(data, position, record_end)
        if wanted(name, names) and kind == 3:
            lines += group_lines(data, position, record_end, names)
        elif wanted(name, names) and kind == 4:
            lines.append(f"item {name} {geometry} {i32(data, position + RECORD_HEADER, record_end)}")
        position = record_end
    return lines


# ---- a small writer for seeds ----

def write_image(width, height, bits=32):
    row_bytes = (width * bits // 8 + 3) & ~3
    rows = b"".join(bytes((x * 7 + y * 3 + c) & 0xFF for x in range(width) for c in range(bits // 8)).ljust(
        row_bytes, b"\0") for y in range(height))
    return struct.pack("<IIII", 16 + len(rows), height, width, bits) + rows


def write_record(name, kind, body, x=0, y=0, width=10, height=10, anchors=0, split=-1):
    return struct.pack("<I32siiiHHhh", RECORD_HEADER + len(body), name.encode(), kind, anchors, split, height,
                       width, y, x) + body


def write_file(records, width=200, height=100):
    return MAGIC + struct.pack("<iiii", 0, 0, height, width) + b"".join(records)


def seeds(folder):
    os.makedirs(folder, exist_ok=True)
    absent = struct.pack("<I", 4)
    button = write_record("Close", 0, write_image(3, 2, 24) + absent * 6 + write_image(2, 2), 150, 4, 3, 2, 1)
    slider = write_record("Scroll", 2, struct.pack("<i", 1) + write_image(2, 2) * 2 + absent * 14, 60, 70, 80, 9)
    item = write_record("Rect", 4, struct.pack("<i", 77), 20, 30, 40, 50, 12)
    group = write_record("Main", 3, struct.pack("<ii", 1, -1) + write_image(4, 3) + struct.pack("<i", 3) + button +
                         slider + item, 5, 6, 4, 3, 2, 2)
    samples = {
        "layout.ui": write_file([group, write_record("Rect", 4, struct.pack("<i", 5), 1, 2, 3, 4)]),
        "header-only.ui": write_file([]),
        "items.ui": write_file([write_record("Rect", 4, struct.pack("<i", i), i, i, 2, 2) for i in range(4)]),
    }
    for name, data in samples.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def main():
    arguments = sys.argv[1:]
    if len(arguments) >= 2 and arguments[0] == "dump":
        files, names = arguments[1:], None
        if files[0] == "--names" and len(files) >= 2:
            names = {name.lower() for name in files[1].split(",") if name}
            files = files[2:]
        for path in files:
            with open(path, "rb") as source:
                data = source.read()
            print(f"== {path}")
            try:
                print("\n".join(dump(data, names)))
            except Damaged:
                print("error")
        return 0
    if len(arguments) == 2 and arguments[0] == "seeds":
        seeds(arguments[1])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
