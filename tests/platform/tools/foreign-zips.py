#!/usr/bin/env python3
"""Makes zip archives as other writers and the way they travel leave them.

    foreign-zips.py KIND OUT.zip

Every archive holds small files of known bytes. KIND is one of:
  dos          names with backslashes, as MS-DOS and Windows writers (version
               made by 0) store them: arc\\test and arc\\sub\\deeper
  dos-escape   one such name that climbs out: ..\\escape.txt
  unicode-path two entries with a Unicode path field (0x7075): one whose CRC-32
               matches its header name "good.txt" (read as "unicode-é.txt"),
               one whose CRC-32 does not ("header.txt" stands)
  misplaced    a central directory whose offset points past where it stands
               (no entry lies where it says)
  unicode-path-local
               four entries "N - xx.txt" with a Unicode path field naming
               "N - \u00e5.txt" (N from one to four), whose CRC-32 in the
               central directory and the local header is that of the header
               name: in both (one); in the central directory only, the local
               field's CRC-32 that of another name (two); in the central
               directory only, the local header without the field (three); in
               the local header only (four); and "five - caf\x82.txt" naming
               "five - \u00e5.txt", its name in code page 437 (no UTF-8 flag),
               the local field's CRC-32 that of another name
  padded       three entries with 16 zero bytes after each one's data, the
               central directory placing every entry where it stands
  size-wrapped small.txt of 5 bytes, deflated, and kept.txt of 4, stored, whose
               central directory states 4 GiB more each (zip64 sizes of
               4,294,967,301 and 4,294,967,300), their CRC-32s those of the bytes
  size-off     kept.txt of 4 bytes, stored, whose central directory states
               4 GiB and one byte more
  msdos        an MS-DOS writer's abc (a folder by its attribute, no slash), def
               a file, then def/foo
  lzma         packed.txt compressed with LZMA (method 14)
  file-then-folder
               a/ (a folder), a/b (a file, external attributes 0), a/b/ (a
               folder), then a/b/c
  file-then-folder-attr
               the same, a/b carrying the MS-DOS folder attribute (0x10) in a
               Unix writer's entry of mode 0
  extra-padded hello.txt and world.txt whose local and central extra fields
               each hold a field of type 0 and length 0, a UX field (0x5855)
               of length 9 and a field of type 0 and length 4; world.txt's
               then end in three bytes 1, 2 and 3, too few for a field

The archives are written by python's zipfile; "misplaced" then has its end
record's directory offset raised by 1,000, "unicode-path-local" has fields of
one header spoiled in place (a CRC-32 changed, a field's id made one nobody
reads), "padded" has its entries moved apart and the offsets that place them
raised, and "size-wrapped" and "size-off" have their sizes raised before the central
directory is written.
"""
import struct
import sys
import zipfile
import zlib


def write(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for info, data in entries:
            archive.writestr(info, data)


def dos(name):
    info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
    info.create_system = 0
    return info


def unicode_path(header, unicode, crc):
    info = zipfile.ZipInfo(header, (2020, 1, 1, 0, 0, 0))
    name = unicode.encode("utf-8")
    info.extra = struct.pack("<HHBI", 0x7075, 5 + len(name), 1, crc) + name
    return info


def header_extra(data, signature, index):
    """Where the extra field of the index-th header of a kind starts."""
    at = -1
    for _ in range(index + 1):
        at = data.find(signature, at + 1)
    local = signature == b"PK\x03\x04"
    name_length = struct.unpack_from("<H", data, at + (26 if local else 28))[0]
    return at + (30 if local else 46) + name_length


def unicode_path_local(out):
    name = lambda n: f"{n} - xx.txt"
    cp437 = b"five - caf\x82.txt"
    write(out, [(unicode_path(name(n), f"{n} - \u00e5.txt", zlib.crc32(name(n).encode())), n.encode())
                for n in ("one", "two", "three", "four")]
          + [(unicode_path("five - cafe.txt", "five - \u00e5.txt", zlib.crc32(cp437)), b"five")])
    data = bytearray(open(out, "rb").read())
    struct.pack_into("<I", data, header_extra(data, b"PK\x03\x04", 1) + 5, zlib.crc32(b"another.txt"))
    struct.pack_into("<H", data, header_extra(data, b"PK\x03\x04", 2), 0xcafe)
    struct.pack_into("<H", data, header_extra(data, b"PK\x01\x02", 3), 0xcafe)
    struct.pack_into("<I", data, header_extra(data, b"PK\x03\x04", 4) + 5, zlib.crc32(b"another.txt"))
    for signature in (b"PK\x03\x04", b"PK\x01\x02"):
        at = header_extra(data, signature, 4) - len(cp437)
        data[at:at + len(cp437)] = cp437
    open(out, "wb").write(data)


def padded(out):
    write(out, [(dos(name), name.encode()) for name in ("one.txt", "two.txt", "three.txt")])
    data = open(out, "rb").read()
    with zipfile.ZipFile(out) as archive:
        starts = [info.header_offset for info in archive.infolist()]
    end = data.rfind(b"PK\x05\x06")
    directory = struct.unpack_from("<I", data, end + 16)[0]
    moved = bytearray()
    for start, stop in zip(starts, starts[1:] + [directory]):
        moved += data[start:stop] + bytes(16)
    rest = bytearray(data[directory:])
    at = 0
    for k in range(len(starts)):
        struct.pack_into("<I", rest, at + 42, starts[k] + 16 * k)
        name, extra, comment = struct.unpack_from("<HHH", rest, at + 28)
        at += 46 + name + extra + comment
    struct.pack_into("<I", rest, len(rest) - 22 + 16, len(moved))
    open(out, "wb").write(moved + rest)


def file_then_folder(out, attributes):
    def unix(name, external):
        info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
        info.create_system = 3
        info.external_attr = external
        return info
    folder = (0o40755 << 16) | 0x10
    write(out, [(unix("a/", folder), b""), (unix("a/b", attributes), b""), (unix("a/b/", folder), b""),
                (unix("a/b/c", 0o100644 << 16), b"c")])


def extra_padded(out):
    def padded_extra(name, tail):
        info = dos(name)
        info.extra = (struct.pack("<HH", 0, 0) + struct.pack("<HH", 0x5855, 9) + bytes(range(1, 10))
                      + struct.pack("<HH", 0, 4) + bytes(4) + tail)
        return info
    write(out, [(padded_extra("hello.txt", b""), b"hello"), (padded_extra("world.txt", b"\x01\x02\x03"), b"world")])


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "dos":
        write(out, [(dos("arc\\test"), b"test"), (dos("arc\\sub\\deeper"), b"deeper")])
    elif kind == "dos-escape":
        write(out, [(dos("fine.txt"), b"fine"), (dos("..\\escape.txt"), b"out")])
    elif kind == "unicode-path":
        write(out, [(unicode_path("good.txt", "unicode-\u00e9.txt", zlib.crc32(b"good.txt")), b"good"),
                    (unicode_path("header.txt", "spoofed.txt", zlib.crc32(b"other.txt")), b"header")])
    elif kind == "misplaced":
        write(out, [(dos("fine.txt"), b"fine")])
        data = bytearray(open(out, "rb").read())
        end = data.rfind(b"PK\x05\x06")
        offset = struct.unpack_from("<I", data, end + 16)[0]
        struct.pack_into("<I", data, end + 16, offset + 1000)
        open(out, "wb").write(data)
    elif kind == "unicode-path-local":
        unicode_path_local(out)
    elif kind == "padded":
        padded(out)
    elif kind == "size-wrapped":
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
            for name, data, method in (("small.txt", b"small", zipfile.ZIP_DEFLATED), ("kept.txt", b"kept", zipfile.ZIP_STORED)):
                archive.writestr(dos(name), data, method)
                archive.filelist[-1].file_size += 1 << 32
    elif kind == "size-off":
        with zipfile.ZipFile(out, "w") as archive:
            archive.writestr(dos("kept.txt"), b"kept", zipfile.ZIP_STORED)
            archive.filelist[-1].file_size += (1 << 32) + 1
    elif kind == "msdos":
        folder = dos("abc")
        folder.external_attr = 0x10
        write(out, [(folder, b""), (dos("def"), b"a file"), (dos("def/foo"), b"foo")])
    elif kind == "lzma":
        with zipfile.ZipFile(out, "w") as archive:
            archive.writestr(dos("packed.txt"), b"packed", zipfile.ZIP_LZMA)
    elif kind == "file-then-folder":
        file_then_folder(out, 0)
    elif kind == "file-then-folder-attr":
        file_then_folder(out, 0x10)
    elif kind == "extra-padded":
        extra_padded(out)
    else:
        sys.exit(f"unknown kind {kind}")


if __name__ == "__main__":
    main()
