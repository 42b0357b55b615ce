#!/usr/bin/env python3
"""Lays out the starting corpus of each fuzz target from the fixture kit.

    make-seeds.py --kit DIR --help-book DIR --out DIR

DIR of --kit is a fixture kit (macho/, icons/, certs/, bundle/Sample.app, dmg/),
made by the kit's own scripts. Writes <out>/<reader>/<name>, one folder per
fuzz target. Targets that pick a reader by their first byte get that byte in
front of each seed. Formats only our own code writes (help indexes, alias
files, requirement blobs, tickets, signed signatures) come from fuzz-seed-maker.
"""
import argparse
import base64
import hashlib
import json
import os
import plistlib
import shutil
import struct
import subprocess
import tempfile

LC_CODE_SIGNATURE = 0x1D
SUPERBLOB = 0xFADE0CC0
SLOT_CODE_DIRECTORY = 0
SLOT_REQUIREMENTS = 2

# Selector bytes of the fuzz targets that read several formats.
CODE_SIGNATURE = {"signature": 0, "directory": 1, "requirements": 2, "requirement": 3,
                  "entitlements": 4, "resources": 5}
STATIC_CODE = {"cms": 0, "ticket": 1}

REQUIREMENT_TEXTS = [
    'identifier "com.example.sample" and anchor apple generic',
    'anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */ '
    'and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ '
    'and certificate leaf[subject.OU] = A1B2C3D4E5',
    'designated => identifier "com.example.sample" and anchor apple generic '
    'host => anchor apple generic',
    'cdhash H"0102030405060708090a0b0c0d0e0f1011121314" or anchor = H"0102"',
    '!(info[CFBundleVersion] >= "1.2" and entitlement["com.apple.security.app-sandbox"] exists) '
    'or certificate root[subject.CN] = "Root"',
    'identifier = com.example.* and (anchor trusted or platform = 1) and notarized',
]


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def code_signature(macho):
    """The embedded signature ld64.lld wrote into a thin 64-bit Mach-O."""
    magic, _, _, _, ncmds, _, _, _ = struct.unpack_from("<IiiIIIII", macho, 0)
    if magic != 0xFEEDFACF:
        raise ValueError("not a thin 64-bit Mach-O")
    at = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", macho, at)
        if cmd == LC_CODE_SIGNATURE:
            offset, length = struct.unpack_from("<II", macho, at + 8)
            return macho[offset:offset + length]
        at += size
    raise ValueError("no code signature")


def blobs(superblob):
    """Slot type to blob bytes of a SuperBlob."""
    magic, _, count = struct.unpack_from(">III", superblob, 0)
    if magic != SUPERBLOB:
        raise ValueError("not a SuperBlob")
    found = {}
    for i in range(count):
        slot, offset = struct.unpack_from(">II", superblob, 12 + 8 * i)
        _, length = struct.unpack_from(">II", superblob, offset)
        found[slot] = superblob[offset:offset + length]
    return found


def code_resources(app):
    """A resource seal of the sample application's resources, shaped as signing writes it."""
    files, files2 = {}, {}
    resources = os.path.join(app, "Contents", "Resources")
    for root, _, names in sorted(os.walk(resources)):
        for name in sorted(names):
            path = os.path.join(root, name)
            relative = os.path.relpath(path, os.path.join(app, "Contents"))
            data = read(path)
            files[relative] = hashlib.sha1(data).digest()
            files2[relative] = {"hash": hashlib.sha1(data).digest(), "hash2": hashlib.sha256(data).digest()}
            if relative.endswith(".strings"):
                files2[relative]["optional"] = True
    rules = {"^.*": True, "^.*\\.lproj/": {"optional": True, "weight": 1000.0},
             "^Resources/": True, "^version.plist$": True}
    rules2 = {"^.*": True, "^.*\\.dSYM($|/)": {"weight": 11.0},
              "^(.*/)?\\.DS_Store$": {"omit": True, "weight": 2000.0},
              "^Info\\.plist$": {"omit": True, "weight": 20.0},
              "^Resources/.*\\.lproj/": {"optional": True, "weight": 1000.0},
              "^Resources/.*\\.lproj/locversion.plist$": {"omit": True, "weight": 1100.0}}
    return {"files": files, "files2": files2, "rules": rules, "rules2": rules2}


def pem_to_der(pem):
    body = pem.decode("ascii").split("-----")[2]
    return base64.b64decode("".join(body.split()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kit", required=True)
    parser.add_argument("--help-book", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    kit, out = args.kit, args.out
    shutil.rmtree(out, ignore_errors=True)
    seeds = lambda reader: os.path.join(out, reader)

    macho = os.path.join(kit, "macho")
    thin = ["exe-x86_64-macos10.13", "dylib-x86_64-macos10.14", "infoplist-x86_64-macos10.14",
            "dylib-arm64-macos11.0"]
    for name in thin + ["dylib-universal"]:
        data = read(os.path.join(macho, name))
        write(seeds("macho"), name, data)
    write(seeds("disk-image-trailer"), "Plain.dmg", read(os.path.join(kit, "dmg", "Plain.dmg")))
    write(seeds("udif"), "Plain.dmg", read(os.path.join(kit, "dmg", "Plain.dmg")))

    signature = code_signature(read(os.path.join(macho, "dylib-arm64-macos11.0")))
    parts = blobs(signature)
    write(seeds("code-signature"), "adhoc-signature", bytes([CODE_SIGNATURE["signature"]]) + signature)
    write(seeds("code-signature"), "adhoc-directory",
          bytes([CODE_SIGNATURE["directory"]]) + parts[SLOT_CODE_DIRECTORY])
    if SLOT_REQUIREMENTS in parts:
        write(seeds("code-signature"), "empty-requirements",
              bytes([CODE_SIGNATURE["requirements"]]) + parts[SLOT_REQUIREMENTS])

    app = os.path.join(kit, "bundle", "Sample.app")
    seal = code_resources(app)
    seal_xml = plistlib.dumps(seal, fmt=plistlib.FMT_XML)
    write(seeds("code-signature"), "CodeResources", bytes([CODE_SIGNATURE["resources"]]) + seal_xml)
    info = plistlib.loads(read(os.path.join(app, "Contents", "Info.plist")))
    entitlements = {"com.apple.security.app-sandbox": True,
                    "com.apple.security.application-groups": ["A1B2C3D4E5.group"],
                    "com.apple.developer.team-identifier": "A1B2C3D4E5"}
    for name, value in (("Info", info), ("CodeResources", seal), ("entitlements", entitlements)):
        write(seeds("plist"), name + ".xml.plist", plistlib.dumps(value, fmt=plistlib.FMT_XML))
        write(seeds("plist"), name + ".binary.plist", plistlib.dumps(value, fmt=plistlib.FMT_BINARY))

    # Submission tools' output: property lists between log lines.
    answers = [{"success-message": "No errors uploading", "notarization-upload": {"RequestUUID": "abc"}},
               {"product-errors": [{"code": -19208, "message": "m",
                                    "userInfo": {"NSLocalizedFailureReason": "a longer reason"}}]}]
    lists = [plistlib.dumps(a, fmt=plistlib.FMT_XML) for a in answers]
    write(seeds("tool-results"), "one.txt", b"warning: slow\n" + lists[0] + b"\ndone\n")
    write(seeds("tool-results"), "two.txt", lists[0] + b"\nprogress\n" + lists[1])
    write(seeds("tool-results"), "unterminated.txt", lists[1] + lists[0][:-10])

    # JSON: the same records without their data values, and escapes and numbers.
    write(seeds("json-item"), "info.json", json.dumps(info, indent=2).encode())
    write(seeds("json-item"), "rules.json", json.dumps(seal["rules2"]).encode())
    write(seeds("json-item"), "values.json",
          json.dumps({"text": "tab\t\"quote\" \u00e9\U0001F600", "numbers": [0, -1, 2.5e10, 1e-3],
                      "flags": [True, False, None], "empty": {}, "list": []}).encode())

    certs = os.path.join(kit, "certs")
    for name in ("developer-id-application", "root-ca", "serial-9", "tsa", "notary"):
        pem = read(os.path.join(certs, name + ".pem"))
        write(seeds("certificate"), name + ".der", pem_to_der(pem))
    write(seeds("certificate"), "apple-development.pem", read(os.path.join(certs, "apple-development.pem")))

    icons = os.path.join(kit, "icons")
    write(seeds("icns"), "Sample.icns", read(os.path.join(icons, "Sample.icns")))
    with tempfile.TemporaryDirectory() as work:
        small = os.path.join(work, "Small.icns")
        subprocess.run(["png2icns", small, os.path.join(icons, "icon_16.png"), os.path.join(icons, "icon_32.png")],
                       check=True, stdout=subprocess.DEVNULL)
        write(seeds("icns"), "Small.icns", read(small))

    for root, _, names in os.walk(args.help_book):
        for name in names:
            path = os.path.join(root, name)
            write(seeds("help-page"), os.path.relpath(path, args.help_book).replace(os.sep, "_"), read(path))

    for i, text in enumerate(REQUIREMENT_TEXTS):
        write(seeds("requirement-text"), "requirement-%d.txt" % i, text.encode())

    # RTF from a word processor and in the macOS header form, plus one
    # package text naming an attachment.
    rtf = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "ui", "text", "fixtures")
    for name in sorted(os.listdir(rtf)):
        if name.endswith(".rtf"):
            write(seeds("rtf"), name, read(os.path.join(rtf, name)))
    write(seeds("rtf"), "package-text.rtf",
          b"{\\rtf1\\ansi{{\\NeXTGraphic Pasted Graphic.png \\width600 \\height400}\\'ac} after}")


if __name__ == "__main__":
    main()
