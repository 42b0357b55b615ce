#!/usr/bin/env python3
"""Restates the extracted size of one file of a xar archive.

    restated-xar.py IN.xar OUT.xar NAME SIZE

The <size> of the file named NAME becomes SIZE; its stored bytes, both of its
checksums and every other file stay as they were, so the archive reads as
whole until the file is inflated and does not come to what it states. The
table of contents is written anew with its checksum (SHA-1 only).
"""
import hashlib
import struct
import sys
import xml.etree.ElementTree as ET
import zlib


def main():
    source, target, name, size = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    data = open(source, "rb").read()
    magic, header, version, toc_length, _, algorithm = struct.unpack_from(">IHHQQI", data, 0)
    assert magic == 0x78617221 and algorithm == 1
    toc = ET.fromstring(zlib.decompress(data[header:header + toc_length]))
    restated = 0
    for node in toc.iter("file"):
        if node.findtext("name") == name and node.find("data") is not None:
            node.find("data/size").text = str(size)
            restated += 1
    assert restated == 1, "no one file of that name"
    heap = bytearray(data[header + toc_length:])
    at = int(toc.findtext("toc/checksum/offset"))
    plain = b'<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(toc)
    packed = zlib.compress(plain)
    heap[at:at + 20] = hashlib.sha1(packed).digest()
    with open(target, "wb") as out:
        out.write(struct.pack(">IHHQQI", magic, header, version, len(packed), len(plain), algorithm))
        out.write(data[28:header])
        out.write(packed)
        out.write(heap)


if __name__ == "__main__":
    main()
