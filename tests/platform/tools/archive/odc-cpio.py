#!/usr/bin/env python3
"""Writes a cpio archive in the portable (odc) format, as a Mac's older
installer payloads are, with each entry's inode and link count as given, so
that two entries can be two names of one file whose bytes come with either.

    odc-cpio.py <archive> '<JSON list of [name, data, inode, links]>'
"""
import json
import sys


def header(name, mode, size, inode, links):
    encoded = name.encode() + b"\0"
    return (b"070707" + b"%06o" % 1 + b"%06o" % inode + b"%06o" % mode + b"%06o%06o" % (0, 0)
            + b"%06o" % links + b"%06o" % 0 + b"%011o" % 1700000000 + b"%06o" % len(encoded)
            + b"%011o" % size + encoded)


def main():
    out = b""
    for name, data, inode, links in json.loads(sys.argv[2]):
        out += header(name, 0o100644, len(data.encode()), inode, links) + data.encode()
    out += header("TRAILER!!!", 0, 0, 0, 1)
    with open(sys.argv[1], "wb") as archive:
        archive.write(out)


if __name__ == "__main__":
    main()
