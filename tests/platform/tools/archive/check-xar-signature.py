#!/usr/bin/env python3
"""Takes the signature of a signed xar archive apart from its table of
contents: checks the heap's checksum against the SHA-1 of the compressed
table, writes the signature, the signed digest and the certificates (PEM,
leaf first) into OUT, for openssl to verify.

    check-xar-signature.py PKG OUT
"""
import base64
import hashlib
import os
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

DSIG = "{http://www.w3.org/2000/09/xmldsig#}"


def main():
    data = open(sys.argv[1], "rb").read()
    out = sys.argv[2]
    magic, header_size, version, clen, ulen, alg = struct.unpack(">IHHQQI", data[:28])
    assert magic == 0x78617221 and version == 1 and alg == 1
    compressed = data[header_size:header_size + clen]
    toc = zlib.decompress(compressed)
    assert len(toc) == ulen
    heap = header_size + clen
    root = ET.fromstring(toc).find("toc")
    checksum = root.find("checksum")
    assert checksum.get("style") == "sha1"
    offset, size = int(checksum.find("offset").text), int(checksum.find("size").text)
    digest = hashlib.sha1(compressed).digest()
    assert data[heap + offset:heap + offset + size] == digest, "checksum"
    signature = root.find("signature")
    assert signature.get("style") == "RSA"
    offset, size = int(signature.find("offset").text), int(signature.find("size").text)
    os.makedirs(out, exist_ok=True)
    open(os.path.join(out, "signature"), "wb").write(data[heap + offset:heap + offset + size])
    open(os.path.join(out, "digest"), "wb").write(digest)
    certificates = signature.find(DSIG + "KeyInfo").find(DSIG + "X509Data").findall(DSIG + "X509Certificate")
    for i, certificate in enumerate(certificates):
        der = base64.b64decode(certificate.text)
        pem = "-----BEGIN CERTIFICATE-----\n" + base64.encodebytes(der).decode() + "-----END CERTIFICATE-----\n"
        open(os.path.join(out, "cert%d.pem" % i), "w").write(pem)
    print(len(certificates))


if __name__ == "__main__":
    main()
