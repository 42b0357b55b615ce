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

The archives are written by python's zipfile; "misplaced" then has its end
record's directory offset raised by 1,000, nothing else.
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
    else:
        sys.exit(f"unknown kind {kind}")


if __name__ == "__main__":
    main()
