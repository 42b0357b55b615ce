#!/usr/bin/env python3
"""Where the parts of a xar archive lie, read from its header and table of
contents: one line per part, "<name> <offset> <length>" in the file's bytes.

    xar-offsets.py PKG

toc is the compressed table, checksum the table's digest in the heap,
signature the signature's room (signed archives only), and "file <path>"
each file's stored data.
"""
import struct
import sys
import xml.etree.ElementTree as ET
import zlib


def files(element, parent=""):
    for child in element.findall("file"):
        path = parent + child.find("name").text
        data = child.find("data")
        if data is not None:
            yield path, int(data.find("offset").text), int(data.find("length").text)
        yield from files(child, path + "/")


def main():
    data = open(sys.argv[1], "rb").read()
    magic, header_size, version, clen, ulen, alg = struct.unpack(">IHHQQI", data[:28])
    assert magic == 0x78617221 and version == 1
    toc = ET.fromstring(zlib.decompress(data[header_size:header_size + clen])).find("toc")
    heap = header_size + clen
    print("toc", header_size, clen)
    for part in ("checksum", "signature"):
        element = toc.find(part)
        if element is not None:
            print(part, heap + int(element.find("offset").text), int(element.find("size").text))
    for path, offset, length in files(toc):
        print("file " + path, heap + offset, length)


if __name__ == "__main__":
    main()
