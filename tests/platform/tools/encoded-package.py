#!/usr/bin/env python3
"""Stores a flat package's payloads zlib-encoded, as other package writers do.

    encoded-package.py IN.pkg OUT.pkg [ZEROS | wrong-checksum | -] [NAME]

Every file named Payload (or NAME: Distribution, PackageInfo) gets
<encoding style="application/x-gzip"/>: its bytes are compressed into the
heap, the table states their stored length, their extracted size and both
checksums. With ZEROS, every such file is replaced first by that many zero
bytes (a file that inflates to far more than the package holds); with
wrong-checksum, each one's extracted checksum is that of other bytes; "-"
changes nothing. Other files are stored as they were; the table of
contents is written anew with its checksum. An unsigned package only.
"""
import hashlib
import struct
import sys
import xml.etree.ElementTree as ET
import zlib


def compressed_zeros(count):
    """A zlib stream of `count` zero bytes and their SHA-1. Each MiB is
    compressed after a full flush, from the same state, so its bytes are
    those of the one before: they are made once and repeated (a GiB in a
    moment), and the stream ends as zlib ends it, with an empty last block and
    the Adler-32 of the zeros (1, and the count modulo 65521)."""
    block = bytes(1 << 20)
    plain = hashlib.sha1()
    if count % len(block) == 0 and count > 0:
        packer = zlib.compressobj(9)
        first = packer.compress(block) + packer.flush(zlib.Z_FULL_FLUSH)
        again = packer.compress(block) + packer.flush(zlib.Z_FULL_FLUSH)
        blocks = count // len(block)
        for _ in range(blocks):
            plain.update(block)
        adler = ((count % 65521) << 16) | 1
        stream = first + again * (blocks - 1) + b"\x03\x00" + struct.pack(">I", adler)
        return stream, plain.hexdigest()
    packer = zlib.compressobj(9)
    out = []
    while count > 0:
        take = block[:min(count, len(block))]
        out.append(packer.compress(take))
        plain.update(take)
        count -= len(take)
    out.append(packer.flush())
    return b"".join(out), plain.hexdigest()


def main():
    source, target = sys.argv[1], sys.argv[2]
    change = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] != "-" else None
    encoded = sys.argv[4] if len(sys.argv) > 4 else "Payload"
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
        if node.findtext("name") == encoded:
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
