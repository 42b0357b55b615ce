#!/usr/bin/env python3
"""Stores a flat package's payloads zlib-encoded, as other package writers do.

    encoded-package.py IN.pkg OUT.pkg [ZEROS | wrong-checksum]

Every file named Payload gets <encoding style="application/x-gzip"/>: its
bytes are compressed into the heap, the table states their stored length,
their extracted size and both checksums. With ZEROS, every payload is
replaced first by that many zero bytes (a payload that inflates to far more
than the package holds); with wrong-checksum, each payload's extracted
checksum is that of other bytes. Other files are stored as they were; the table of
contents is written anew with its checksum. An unsigned package only.
"""
import hashlib
import struct
import sys
import xml.etree.ElementTree as ET
import zlib


def compressed_zeros(count):
    packer = zlib.compressobj(9)
    block = bytes(1 << 20)
    out = []
    plain = hashlib.sha1()
    while count > 0:
        take = block[:min(count, len(block))]
        out.append(packer.compress(take))
        plain.update(take)
        count -= len(take)
    out.append(packer.flush())
    return b"".join(out), plain.hexdigest()


def main():
    source, target = sys.argv[1], sys.argv[2]
    change = sys.argv[3] if len(sys.argv) > 3 else None
    zeros = int(change) if change and change.isdigit() else None
    data = open(source, "rb").read()
    magic, header, version, toc_length, toc_plain, algorithm = struct.unpack_from(">IHHQQI", data, 0)
    assert magic == 0x78617221 and algorithm == 1
    toc = ET.fromstring(zlib.decompress(data[header:header + toc_length]))
    heap = header + toc_length
    assert toc.find("toc/signature") is None, "a signed package cannot be rewritten"
    stored = bytearray(20)
    zeros_made = None
    for node in toc.iter("file"):
        element = node.find("data")
        if element is None:
            continue
        offset, length = int(element.findtext("offset")), int(element.findtext("length"))
        bytes_ = data[heap + offset:heap + offset + length]
        if node.findtext("name") == "Payload":
            if zeros is None:
                plain_sha1 = hashlib.sha1(bytes_).hexdigest()
                size = len(bytes_)
                bytes_ = zlib.compress(bytes_, 9)
            else:
                if zeros_made is None:
                    zeros_made = compressed_zeros(zeros)
                bytes_, plain_sha1 = zeros_made
                size = zeros
            element.find("encoding").set("style", "application/x-gzip")
            element.find("size").text = str(size)
            element.find("extracted-checksum").text = plain_sha1 if change != "wrong-checksum" else hashlib.sha1(b"other").hexdigest()
        element.find("offset").text = str(len(stored))
        element.find("length").text = str(len(bytes_))
        element.find("archived-checksum").text = hashlib.sha1(bytes_).hexdigest()
        stored += bytes_
    plain = b'<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(toc)
    packed = zlib.compress(plain)
    stored[0:20] = hashlib.sha1(packed).digest()
    with open(target, "wb") as out:
        out.write(struct.pack(">IHHQQI", magic, 28, 1, len(packed), len(plain), 1))
        out.write(packed)
        out.write(stored)


if __name__ == "__main__":
    main()
