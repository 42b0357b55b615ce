#!/usr/bin/env python3
"""Makes zip archives that cost an extractor more than their size would say.

    costly-archives.py KIND OUT.zip

KIND is one of:
  understated  one entry of 8 MiB of zeros whose headers state 1,000 bytes
  overstated   five small entries whose headers state 3.75 GiB each
  kinds        a pipe, a character device and a socket (each with bytes),
               and a plain file, as Unix entries
  deep         one file 32,000 folders deep (a 128 KB archive)
  below        a file 8,000 folders deep and an entry beneath that file
  below-file   below's file alone
  below-entry  below's entry beneath the file alone
  deep-refused a file 1,100 folders deep, then an entry named "../escape.txt"
  overlapping  20 central entries z00000…z00019 that all point at one local
               entry of 50 MiB of zeros (a 52 KB archive)
  crc          one entry whose stored CRC does not match its bytes
  cut          one entry whose compressed size (in both headers) is cut to 100
  into-directory  one entry whose compressed size (in both headers) is raised
               so that its bytes run into the central directory

The archives are written by python's zipfile; "understated" and "overstated"
then have the uncompressed size of each entry changed in its local header and
in the central directory, nothing else.
"""
import struct
import sys
import zipfile


def write(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            archive.writestr(name, data)


def state_sizes(path, size):
    """Gives every entry the uncompressed size `size` in both its headers."""
    data = bytearray(open(path, "rb").read())
    end = data.rfind(b"PK\x05\x06")
    count, _, directory = struct.unpack_from("<HII", data, end + 10)
    at = directory
    for _ in range(count):
        assert data[at:at + 4] == b"PK\x01\x02"
        struct.pack_into("<I", data, at + 24, size)
        local = struct.unpack_from("<I", data, at + 42)[0]
        assert data[local:local + 4] == b"PK\x03\x04"
        struct.pack_into("<I", data, local + 22, size)
        name, extra, comment = struct.unpack_from("<HHH", data, at + 28)
        at += 46 + name + extra + comment
    open(path, "wb").write(data)


def patch_entries(path, central_at, local_at, value):
    """Sets a 32-bit field of every entry, in the central directory and the local header."""
    data = bytearray(open(path, "rb").read())
    end = data.rfind(b"PK\x05\x06")
    count, _, directory = struct.unpack_from("<HII", data, end + 10)
    at = directory
    for _ in range(count):
        local = struct.unpack_from("<I", data, at + 42)[0]
        struct.pack_into("<I", data, at + central_at, value)
        struct.pack_into("<I", data, local + local_at, value)
        name, extra, comment = struct.unpack_from("<HHH", data, at + 28)
        at += 46 + name + extra + comment
    open(path, "wb").write(data)


def share_one_entry(path, count):
    """Gives the archive `count` central entries, all for its one local entry."""
    data = open(path, "rb").read()
    end = data.rfind(b"PK\x05\x06")
    size, directory = struct.unpack_from("<II", data, end + 12)
    central = data[directory:directory + size]
    name = struct.unpack_from("<H", central, 28)[0]
    entries = b"".join(central[:46] + (b"z%05d" % i).ljust(name, b"_") + central[46 + name:] for i in range(count))
    tail = bytearray(data[end:])
    struct.pack_into("<HHI", tail, 8, count, count, len(entries))
    open(path, "wb").write(data[:directory] + entries + bytes(tail))


def unix_entry(name, mode, data):
    info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
    info.create_system = 3
    info.external_attr = mode << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info, data


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "understated":
        write(out, [("big.bin", bytes(8 << 20))])
        state_sizes(out, 1000)
    elif kind == "overstated":
        write(out, [(f"part{i}.bin", b"small") for i in range(5)])
        state_sizes(out, 0xF0000000)
    elif kind == "kinds":
        write(out, [unix_entry("pipe", 0o010644, b"pipe bytes"),
                    unix_entry("device", 0o020644, b"device bytes"),
                    unix_entry("socket", 0o140644, b"socket bytes"),
                    unix_entry("plain.txt", 0o100644, b"plain")])
    elif kind == "deep":
        write(out, [("a/" * 32000 + "f", "deep")])
    elif kind == "below":
        write(out, [("a/" * 8000 + "f", "file"), ("a/" * 8000 + "f/x", "beneath a file")])
    elif kind == "below-file":
        write(out, [("a/" * 8000 + "f", "file")])
    elif kind == "below-entry":
        write(out, [("a/" * 8000 + "f/x", "beneath a file")])
    elif kind == "deep-refused":
        write(out, [("d/" * 1100 + "f", "deep"), ("../escape.txt", "out")])
    elif kind == "overlapping":
        write(out, [("z00000", bytes(50 << 20))])
        share_one_entry(out, 20)
    elif kind == "crc":
        write(out, [("z00000", bytes(range(256)) * 40)])
        patch_entries(out, 16, 14, 0x12345678)
    elif kind == "cut":
        write(out, [("z00000", bytes(range(256)) * 40)])
        patch_entries(out, 20, 18, 100)
    elif kind == "into-directory":
        write(out, [("z00000", bytes(range(256)) * 40)])
        data = open(out, "rb").read()
        directory = struct.unpack_from("<I", data, data.rfind(b"PK\x05\x06") + 16)[0]
        patch_entries(out, 20, 18, directory - 30 - len("z00000") + 10)
    else:
        sys.exit(f"unknown kind {kind}")


if __name__ == "__main__":
    main()
