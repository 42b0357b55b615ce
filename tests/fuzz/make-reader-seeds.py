#!/usr/bin/env python3
"""Lays out the starting corpus of the fuzz targets of the shell's, the
workspace's and the submission sheet's readers whose inputs other tools make.

    make-reader-seeds.py --out DIR --kit DIR --help-book DIR --program-help DIR

Writes <out>/<reader>/<name>: zips made by zip (and python's zipfile), Info.plists and
tool answers written by plistlib, the kit's certificates and keys as PEM,
DER and PKCS#12 and profiles signed by openssl, update feeds, and kx4:// URLs as the helper and web pages write
them; for the extraction targets the hostile archives of the extractor
tests, images made by xorriso and payloads made by bsdtar (hostile ones by
a small cpio writer, as bsdtar will not store them); bundle listings by find
and file, otool -l listings by llvm-otool, and help books' folders. Targets
that pick a mode or file by their first byte get it in front.
The program's own formats come from fuzz-reader-seed-maker.
"""
import argparse
import datetime
import json
import os
import plistlib
import shutil
import subprocess
import tempfile
import time
import zipfile


# Every file a tool archives gets this time, and tools that stamp the clock
# are given it, so the seeds are the same from run to run for the same kit.
FIXED_TIME = 1700000000
FIXED_ENV = dict(os.environ, SOURCE_DATE_EPOCH=str(FIXED_TIME))


def settle(root):
    """Gives every item below `root` (and root) the fixed time."""
    for folder, names, files in os.walk(root):
        for name in names + files:
            os.utime(os.path.join(folder, name), (FIXED_TIME, FIXED_TIME), follow_symlinks=False)
    os.utime(root, (FIXED_TIME, FIXED_TIME))


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def zips(out):
    """Archives as users drop them (zip): an application at the top and one
    folder down, resource forks beside, and one with an entry leading out."""
    with tempfile.TemporaryDirectory() as work:
        info = plistlib.dumps({"CFBundleIdentifier": "com.example.app", "CFBundleExecutable": "App"})
        for app in ("Top/My App.app", "Build/Release/Other.app"):
            os.makedirs(os.path.join(work, app, "Contents", "MacOS"))
            write(os.path.join(work, app, "Contents"), "Info.plist", info)
            write(os.path.join(work, app, "Contents", "MacOS"), "App", b"\xcf\xfa\xed\xfe" + b"\0" * 28)
        write(os.path.join(work, "__MACOSX", "Top"), "._My App.app", b"\0\5\26\7")
        write(work, "escape.txt", b"outside")
        settle(work)
        made = os.path.join(work, "made")
        os.makedirs(made)
        # A name zip refuses to store, by python's zipfile (at the fixed time).
        with zipfile.ZipFile(os.path.join(made, "escape.zip"), "w", zipfile.ZIP_DEFLATED) as z:
            stamp = time.gmtime(FIXED_TIME)[:6]
            z.writestr(zipfile.ZipInfo("../escape.txt", stamp), b"outside")
            z.writestr(zipfile.ZipInfo("Top/My App.app/Contents/Info.plist", stamp), info)
        subprocess.run(["zip", "-q", "-r", "-X", os.path.join(made, "app.zip"), "Top"], cwd=work, check=True)
        subprocess.run(["zip", "-q", "-r", "-X", "-0", os.path.join(made, "stored.zip"), "Build", "__MACOSX"],
                       cwd=work, check=True)
        subprocess.run(["zip", "-q", "-X", "-D", os.path.join(made, "no-folders.zip"),
                        "Build/Release/Other.app/Contents/Info.plist"], cwd=work, check=True)
        for name in sorted(os.listdir(made)):
            write(out, name, read(os.path.join(made, name)))


def info_plists(out):
    values = [
        {"CFBundleIdentifier": "com.example.app", "CFBundleExecutable": "App", "LSUIElement": True,
         "CFBundleURLTypes": [{"CFBundleURLSchemes": ["kx4"]}], "CFBundleVersion": "1.2"},
        {"CFBundleIdentifier": "  org.\u00e9xample.\u65e5\u672c  ", "LSBackgroundOnly": False, "Count": 3,
         "Data": b"\0\1", "Nested": {"CFBundleIdentifier": "inner"}},
    ]
    for i, value in enumerate(values):
        write(out, "info-%d.binary.plist" % i, plistlib.dumps(value, fmt=plistlib.FMT_BINARY))
        write(out, "info-%d.xml.plist" % i, plistlib.dumps(value, fmt=plistlib.FMT_XML))


def urls(out):
    # Selector: bit 0 the user answers Continue, bit 1 a helper token first.
    cases = [
        (0, b"kx4://continue=%2FUsers%2Fme%2FBuild%2FMy%20App.app&channel=1&useDocument=%2FUsers%2Fme%2FA.kx4"),
        (1, b"kx4://continue=/Apps/A.app&action=none"),
        (2, b"kx4://continue=%2FApps%2FMy%20App.app&channel=8"),
        (2, b"kx4://continue=%2FApps%2FA.app\xff&token=0123456789abcdef0123456789abcdef"),
        (0, b"kx4://showHelp=signing/codesign.html#errSecInternalComponent&getHelp"),
        (0, b"kx4://showHelp=..%2F..%2Fetc%2Fpasswd&showHelp=https://example.com/x"),
        (0, b"kx4://logID=Build%20Log&log=line%0Aone%E2%9C%93&LOGID=second"),
        (0, b"KX4://Continue&showhelp=index.html://after"),
    ]
    for i, (selector, url) in enumerate(cases):
        write(out, "url-%d" % i, bytes([selector]) + url)


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def keychain_files(out, kit):
    """A keychain folder's files (selector byte first, see
    KeychainFilesFuzz.cpp): the kit's certificates and keys as PEM, DER and
    PKCS#12 (openssl, without encryption or MAC, so the same every run), and
    the trust settings and search list."""
    certs = os.path.join(kit, "certs")
    with tempfile.TemporaryDirectory() as work:
        cert = os.path.join(certs, "developer-id-application.pem")
        key = os.path.join(certs, "developer-id-application.key")
        openssl("x509", "-in", cert, "-outform", "DER", "-out", "cert.der", cwd=work)
        openssl("pkcs12", "-export", "-in", cert, "-inkey", key, "-passout", "pass:", "-keypbe", "NONE",
                "-certpbe", "NONE", "-nomac", "-out", "id.p12", cwd=work)
        fingerprint = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-fingerprint", "-sha1"],
                                     check=True, capture_output=True, text=True).stdout
        sha1 = fingerprint.strip().split("=", 1)[1].replace(":", "").upper()
        write(out, "pem-with-key", bytes([0]) + read(cert) + read(key))
        write(out, "der", bytes([1]) + read(os.path.join(work, "cert.der")))
        write(out, "key", bytes([2]) + read(os.path.join(certs, "apple-development.key")))
        write(out, "p12", bytes([3]) + read(os.path.join(work, "id.p12")))
        write(out, "trust-settings", bytes([4]) + ("%s trustRoot\n# note\n%s deny\nbroken\n" % (sha1, "0" * 40)).encode())
        write(out, "search-list", bytes([5]) + b"login.keychain-db\n# comment\n\n/Library/Keychains/System.keychain\n../x\n")


def update_feeds(out):
    """Feeds as the update server publishes them: selector 1 has the target
    sign the rest, selector 0 sends it as it is (here with a signature of
    other bytes)."""
    item = {"h": "hash-1", "v": "4.1", "i": "# What's new", "t": 3, "a": ["arm64", "x86_64"],
            "d": "2026-07-01 09:00:00", "b": "2026-07-01 09:00:00", "m": "14.0", "x": "15.9", "dmb": "2026-01-01 00:00:00",
            "u": "https://example.com/App.zip", "c": 1234, "e": 5678}
    feed = {"bundleIdentifier": "com.tarnwell.kestrix4", "f": 9, "items": [item, dict(item, t=2, h="hash-2")]}
    text = json.dumps(feed).encode()
    write(out, "signed-here", bytes([1]) + text)
    write(out, "bare-list", bytes([1]) + json.dumps([item]).encode())
    write(out, "foreign-signature", bytes([0]) + b"[" + b"ab" * 256 + b"]" + text)


def notary_answers(out):
    """Notarization tools' answers: property lists between log lines."""
    answers = [{"success-message": "No errors uploading 'App.zip'.", "notarization-upload": {"RequestUUID": "2f1c"}},
               {"product-errors": [{"code": -18000, "message": "ERROR ITMS-90732",
                                    "userInfo": {"NSLocalizedDescription": "d", "NSLocalizedFailureReason": "r"}}]},
               {"notarization-info": {"Status": "invalid", "Status Code": 2, "LogFileURL": "https://x/log"},
                "os-version": "14.5", "tool-version": "4.0"}]
    lists = [plistlib.dumps(a, fmt=plistlib.FMT_XML) for a in answers]
    write(out, "upload.txt", b"2026-06-01 12:00:00.000 altool[1:2] uploading\n" + lists[0])
    write(out, "errors.txt", lists[1] + b"\n" + lists[0])
    write(out, "info.txt", lists[2] + b"trailing chatter\n")


def profiles(out, kit):
    """Provisioning profiles as the developer site signs them: a property
    list in a CMS message (openssl cms -sign, RSA PKCS#1 v1.5 without signed
    attributes, so the same every run) by the kit's development identity."""
    certs = os.path.join(kit, "certs")
    cert = os.path.join(certs, "apple-development.pem")
    key = os.path.join(certs, "apple-development.key")
    with tempfile.TemporaryDirectory() as work:
        openssl("x509", "-in", cert, "-outform", "DER", "-out", "cert.der", cwd=work)
        when = datetime.datetime(2026, 1, 1, 12, 0, 0)
        base = {"AppIDName": "Example", "ApplicationIdentifierPrefix": ["A1B2C3D4E5"], "CreationDate": when,
                "ExpirationDate": when.replace(year=2027), "Name": "Example Development", "TeamName": "Example Ltd",
                "TeamIdentifier": ["A1B2C3D4E5"], "TimeToLive": 365, "UUID": "9f2d1c7e-0000-4000-8000-000000000001",
                "Version": 1, "Platform": ["OSX"], "DeveloperCertificates": [read(os.path.join(work, "cert.der"))],
                "Entitlements": {"com.apple.application-identifier": "A1B2C3D4E5.com.example.app",
                                 "com.apple.developer.team-identifier": "A1B2C3D4E5", "keychain-access-groups": ["A1B2C3D4E5.*"]},
                "ProvisionedDevices": ["00000000-0000-0000-0000-000000000001"]}
        for name, value in (("development", base), ("developer-id", dict(base, ProvisionsAllDevices=True)),
                            ("not-a-dictionary", ["A1B2C3D4E5"])):
            write(work, "content.plist", plistlib.dumps(value, fmt=plistlib.FMT_XML))
            openssl("cms", "-sign", "-nodetach", "-binary", "-noattr", "-md", "sha256", "-outform", "DER",
                    "-in", "content.plist", "-signer", cert, "-inkey", key, "-out", "signed.der", cwd=work)
            write(out, name + ".provisionprofile", read(os.path.join(work, "signed.der")))


def rtfd_texts(out):
    """Package texts naming attachments inside, beside and through a link out
    of the package (see RtfdPackageFuzz.cpp), and the word processor's files."""
    graphic = b"{{\\NeXTGraphic %s \\width20 \\height20 \\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}\\'ac}"
    names = [b"inside.png", b"link.png", b"../secret.png", b"secret.png", b"..\\\\secret.png"]
    body = b" and ".join(graphic % name for name in names)
    write(out, "attachments.rtf", b"{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639{\\fonttbl\\f0\\fswiss Helvetica;}\n"
          b"\\f0\\fs24 Pictures: " + body + b" end.}")
    fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "ui", "text", "fixtures")
    for name in sorted(os.listdir(fixtures)):
        if name.endswith(".rtf"):
            write(out, name, read(os.path.join(fixtures, name)))


# The absolute victim the hostile archives name (FuzzExtraction.h).
VICTIM = os.path.join(tempfile.gettempdir(), "kx-fuzz-victim")
HOSTILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "tools", "hostile-archives.py")


def hostile(kind, work):
    """The extractor tests' hostile archives (zip, python's zipfile, xorriso)."""
    listed = subprocess.run(["python3", HOSTILE, kind, work, VICTIM], check=True, capture_output=True, text=True,
                            env=FIXED_ENV)
    return [line.split("\t")[1] for line in listed.stdout.splitlines()]


def odc(entries):
    """An odc cpio archive, as pkgbuild's payloads are, of (name, mode, data)
    entries; for the names and kinds bsdtar will not store."""
    out = b""
    for ino, (name, mode, data, nlink) in enumerate(entries + [("TRAILER!!!", 0, b"", 1)], 1):
        raw = name.encode() + b"\0"
        out += b"070707" + b"%06o%06o%06o%06o%06o%06o%06o%011o%06o%011o" % (
            0, ino if nlink == 1 else 999, mode, 0, 0, nlink, 0, 1767225600, len(raw), len(data)) + raw + data
    return out


def payloads():
    """Component payloads: one bsdtar makes of an application (odc cpio,
    gzip-compressed, as pkgbuild writes them), and hostile ones."""
    with tempfile.TemporaryDirectory() as work:
        app = os.path.join(work, "root", "Example.app", "Contents")
        os.makedirs(os.path.join(app, "MacOS"))
        write(app, "Info.plist", plistlib.dumps({"CFBundleIdentifier": "com.example.app"}))
        write(os.path.join(app, "MacOS"), "Example", b"\xcf\xfa\xed\xfe" + b"\0" * 28)
        os.chmod(os.path.join(app, "MacOS", "Example"), 0o755)
        os.symlink("MacOS/Example", os.path.join(app, "Executable"))
        settle(os.path.join(work, "root"))
        made = os.path.join(work, "Payload")
        subprocess.run(["bsdtar", "-c", "--format", "odc", "--uid", "0", "--gid", "0", "-f", made + ".cpio",
                        "-C", os.path.join(work, "root"), "."], check=True, env=FIXED_ENV)
        subprocess.run(["gzip", "-n", "-9", made + ".cpio"], check=True)
        os.rename(made + ".cpio.gz", made)
        good = read(made)
    hostile_ones = {
        "climbs": odc([("./fine.txt", 0o100644, b"fine", 1), ("./../victim/planted.txt", 0o100644, b"planted", 1)]),
        "absolute": odc([("./fine.txt", 0o100644, b"fine", 1), (VICTIM + "/planted.txt", 0o100644, b"planted", 1)]),
        "link-then-entry": odc([("./x", 0o120777, b"../../victim", 1), ("./x/planted.txt", 0o100644, b"planted", 1)]),
        "link-out": odc([("./out", 0o120777, b"../../../../../../etc", 1)]),
        "set-id": odc([("./Example.app", 0o040755, b"", 1), ("./Example.app/tool", 0o106755, b"tool", 1)]),
        "hard-link-out": odc([("./a", 0o100644, b"", 2), ("./../h", 0o100644, b"planted", 2)]),
    }
    return good, hostile_ones


def extraction(out, kit):
    """Inputs of the extraction targets: the hostile archives of the
    extractor tests, the zips above, an image and disk image of a folder,
    and component payloads."""
    good, hostile_payloads = payloads()
    with tempfile.TemporaryDirectory() as work:
        zips_made = hostile("zip", os.path.join(work, "zip"))
        isos = hostile("iso", os.path.join(work, "iso"))
        folder = os.path.join(work, "volume")
        os.makedirs(os.path.join(folder, "Example.app", "Contents"))
        write(os.path.join(folder, "Example.app", "Contents"), "Info.plist", b"<plist/>")
        # link-outside: a disk image's link to /Applications in a seed; only read
        os.symlink("/Applications", os.path.join(folder, "Applications"))
        settle(folder)
        plain = os.path.join(work, "plain.iso")
        subprocess.run(["xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-V", "Example", "-o", plain, folder],
                       check=True, env=FIXED_ENV, stderr=subprocess.DEVNULL)
        isos.append(plain)
        write(os.path.join(out, "iso-extract"), "continuation-loop.iso", continuation_loop(read(plain)))
        for path in zips_made:
            name = os.path.basename(path)
            write(os.path.join(out, "ditto-extract"), name, read(path))
            write(os.path.join(out, "notary-unpack"), name, bytes([0]) + read(path))
        for path in isos:
            write(os.path.join(out, "iso-extract"), os.path.basename(path), read(path))
    for name in ("app.zip", "escape.zip"):
        data = read(os.path.join(out, "zip-inspection", name))
        write(os.path.join(out, "ditto-extract"), name, data)
    write(os.path.join(out, "notary-unpack"), "Plain.dmg", bytes([1]) + read(os.path.join(kit, "dmg", "Plain.dmg")))
    write(os.path.join(out, "iso-extract"), "Payload", good)
    write(os.path.join(out, "notary-unpack"), "Payload", bytes([2]) + good)
    write(os.path.join(out, "installer-payload"), "Payload", b"/Applications\n" + good)
    write(os.path.join(out, "installer-payload"), "Payload-at-top", b"/\n" + good)
    for name, data in hostile_payloads.items():
        write(os.path.join(out, "installer-payload"), name, b"/Applications\n" + data)
        write(os.path.join(out, "notary-unpack"), "payload-" + name, bytes([2]) + data)
    write(os.path.join(out, "installer-payload"), "location-out", b"/Applications/../..\n" + good)


ENCODED_PACKAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "tools", "encoded-package.py")


def both_orders(value):
    return value.to_bytes(4, "little") + value.to_bytes(4, "big")


def continuation_loop(image):
    """The image with the Rock Ridge entries of the first folder below its
    root continued in the volume's last block, which continues there again."""
    data = bytearray(image)
    root = int.from_bytes(data[16 * 2048 + 158:16 * 2048 + 162], "little")
    at = root * 2048 + data[root * 2048]                  # past "."
    at += data[at]                                          # past ".."
    while data[at] and not data[at + 25] & 2:
        at += data[at]
    name = data[at + 32]
    entries = at + 33 + name + (1 - name % 2)
    last = int.from_bytes(data[16 * 2048 + 80:16 * 2048 + 84], "little") - 1
    continuation = b"CE\x1c\x01" + both_orders(last) + both_orders(0) + both_orders(28)
    length = data[entries + 2]                              # its first entry ("PX") becomes the continuation and padding
    assert length >= 32
    data[entries:entries + length] = continuation + b"PD" + bytes([length - 28, 1]) + bytes(length - 32)
    data[last * 2048:last * 2048 + 28] = continuation
    return bytes(data)


def many_descriptors():
    """An image of 63 volume descriptors that all lead to one root of 16
    folders of zeros: a walk per descriptor would read it 63 times."""
    block, root, folders = 2048, 100, 16

    def record(name, extent, size):
        return bytes([34, 0]) + both_orders(extent) + both_orders(size) + bytes(7) + b"\x02" + bytes(6) + b"\x01" + name

    listing = record(b"\0", root, block) + record(b"\1", root, block)
    listing += b"".join(record(bytes([65 + i]), root + 1 + i, block) for i in range(folders))
    image = bytearray((root + 1 + folders) * block)
    image[root * block:root * block + len(listing)] = listing
    for sector in range(16, 79):
        descriptor = bytes([1 if sector == 16 else 2]) + b"CD001" + bytes(122) + block.to_bytes(2, "little")
        image[sector * block:sector * block + 130] = descriptor
        image[sector * block + 156:sector * block + 190] = record(b"\0", root, block)
    image[79 * block:79 * block + 6] = b"\xffCD001"
    return bytes(image)


def travelled_zips():
    """Zips as mail, downloads and self-extracting stubs leave them: bytes
    after a long comment, junk after a short one, a stub before the first entry."""
    with tempfile.TemporaryDirectory() as work:
        made = {}
        for comment in (b"c" * 1125, b"a comment"):
            path = os.path.join(work, "z.zip")
            with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
                info = zipfile.ZipInfo("f.txt", (2023, 11, 14, 22, 13, 20))
                archive.writestr(info, b"hello")
                archive.comment = comment
            made[len(comment)] = read(path)
    stub = b"#!/bin/sh\necho a self-extracting stub\nexit 0\n" + bytes(1000)
    return {"line-end-after-comment.zip": made[1125] + b"\n", "junk-after-comment.zip": made[9] + b"J" * 40,
            "stub-before-entries.zip": stub + made[9]}


def reader_shapes(out):
    """Shapes the readers were once slow or wrong on: a package whose payload
    is stored zlib-encoded (and one that inflates to far more than it holds,
    and one whose Distribution inflates past the bound it is read within),
    an image whose descriptors all lead to one tree, zips that travelled."""
    product = os.path.join(out, "product-archive", "product.pkg")
    with tempfile.TemporaryDirectory() as work:
        for name, change in (("encoded-payload", []), ("encoded-zeros", [str(1 << 20)]),
                             ("encoded-distribution", [str(32 << 20), "Distribution"])):
            made = os.path.join(work, name + ".pkg")
            subprocess.run(["python3", ENCODED_PACKAGE, product, made] + change, check=True)
            write(os.path.join(out, "product-archive"), name + ".pkg", read(made))
            write(os.path.join(out, "xar"), name + ".xar", read(made))
    write(os.path.join(out, "iso-extract"), "many-descriptors.iso", many_descriptors())
    for name, data in travelled_zips().items():
        write(os.path.join(out, "ditto-extract"), name, data)
        write(os.path.join(out, "notary-unpack"), name, bytes([0]) + data)


def subject_name(kit, name):
    """The common name of one of the kit's certificates, as openssl reads it."""
    text = subprocess.run(["openssl", "x509", "-noout", "-subject", "-nameopt", "multiline",
                           "-in", os.path.join(kit, "certs", name + ".pem")],
                          check=True, capture_output=True, text=True).stdout
    for line in text.splitlines():
        if line.strip().startswith("commonName"):
            return line.split("=", 1)[1].strip()
    raise SystemExit("no common name in " + name)


def archive_info(out, kit):
    """What the inspection of a hand-submitted image or package reads: hdiutil
    imageinfo -plist (its property list written by plistlib, between the
    tool's chatter), hdiutil attach's device table as the toolbox's hdiutil
    and macOS's (an APFS image's container disk) print it, and codesign's and
    pkgutil's signature texts naming the kit's certificates."""
    facts = {"Class Name": "CUDIFDiskImage", "Checksum Type": "CRC32", "Format": "UDZO",
             "Format Description": "UDIF read-only compressed (zlib)",
             "Properties": {"Compressed": True, "Encrypted": False, "Checksummed": True, "Kernel Compatible": True,
                            "Partitioned": False, "Software License Agreement": False},
             "Size Information": {"Total Bytes": 1048576, "Compressed Ratio": 0.25, "Sector Count": 2048}}
    write(out, "imageinfo", b"warning: the image is checked\n" + plistlib.dumps(facts) + b"\n")
    facts["Properties"]["Software License Agreement"] = True
    facts["Format Description"] = "UDIF read-only"
    write(out, "imageinfo-licence", plistlib.dumps(facts, fmt=plistlib.FMT_XML))
    # The toolbox's hdiutil pads the device to 20 and the hint to 32 columns.
    disk = "%-20s\t%-32s\t\n" % ("/dev/disk4", "GUID_partition_scheme")
    write(out, "attach-hfs", (disk + "%-20s\t%-32s\t/Volumes/Sample App\n" % ("/dev/disk4s1", "Apple_HFS")).encode())
    write(out, "attach-apfs", (disk + "%-20s\t%-32s\t\n" % ("/dev/disk4s1", "Apple_APFS")
                               + "%-20s\t%-32s\t\n" % ("/dev/disk5", "EF57347C-0000-11AA-AA11-0030654")
                               + "%-20s\t%-32s\t/Volumes/Über Tool 2\r\n" % ("/dev/disk5s1", "41504653-0000-11AA-AA11-0030654")).encode())
    application = subject_name(kit, "developer-id-application")
    ca = subject_name(kit, "developer-id-ca")
    write(out, "codesign-display", ("Executable=/Users/me/App.dmg\nIdentifier=App\nFormat=disk image\n"
                                    "CodeDirectory v=20200 size=179 flags=0x0(none) hashes=1+6 location=embedded\n"
                                    "Signature size=8967\nAuthority=%s\nAuthority=%s\nTimestamp=1 Jun 2026 at 12:00:00\n"
                                    "TeamIdentifier=A1B2C3D4E5\n" % (application, ca)).encode())
    installer = subject_name(kit, "developer-id-installer")
    write(out, "pkgutil-signature", ("Package \"App.pkg\":\n   Status: signed by a developer certificate issued by Apple"
                                     " for distribution\n   Certificate Chain:\n    1. %s\n       Expires: 2030-01-01 00:00:00"
                                     "\n    2. %s\n" % (installer, ca)).encode())


def xcode_tools(out, kit):
    """The tools probe's answers: otool -l of the kit's executables as
    llvm-otool prints it, and xcode-select -p and xcodebuild -version as the
    toolbox's stand-ins print them."""
    for name in ("exe-arm64-macos11.0", "dylib-universal", "exe-x86_64-sdk10.8"):
        listing = subprocess.run(["llvm-otool-14", "-l", os.path.join(kit, "macho", name)],
                                 check=True, capture_output=True).stdout
        write(out, "otool-" + name, listing)
    write(out, "xcode-select", b"/Applications/Xcode.app/Contents/Developer\n")
    write(out, "xcode-select-tools", b"/Library/Developer/CommandLineTools\n")
    write(out, "xcodebuild-version", b"Xcode 15.4\nBuild version 15F31d\n")
    write(out, "xcodebuild-old", b"Xcode 12.5.1\nBuild version 12E507\n")


def file_listings(out, kit):
    """Listings of bundles by find -print0 and file -h (plain and -0) as the
    inventory and the helper's scan run them: the kit's sample application
    and Mach-O files, and a tree whose names hold ":", a line break and a
    control character. Paths start at the fixed folder /Volumes/Build, so the
    seeds do not depend on where the build lies."""
    with tempfile.TemporaryDirectory() as work:
        shutil.copytree(os.path.join(kit, "bundle", "Sample.app"), os.path.join(work, "Sample.app"), symlinks=True)
        odd = os.path.join(work, "Odd.app", "Contents")
        os.makedirs(os.path.join(odd, "Resources", "en.lproj"))
        shutil.copy(os.path.join(kit, "macho", "exe-universal"), os.path.join(odd, "Main: copy"))
        write(os.path.join(odd, "Resources"), "two\nlines.txt", b"text\n")
        write(os.path.join(odd, "Resources"), "bell\x07.txt", b"")
        os.symlink("../Main: copy", os.path.join(odd, "Resources", "link"))
        os.symlink("missing", os.path.join(odd, "Resources", "broken"))
        settle(work)
        for bundle in ("Sample.app", "Odd.app"):
            names = subprocess.run(["find", "-H", os.path.join(work, bundle), "-print0"],
                                   check=True, capture_output=True).stdout
            for form, options in (("plain", []), ("nul", ["-0"])):
                described = subprocess.run(["xargs", "-0", "-r", "file", "-h"] + options, input=names,
                                           check=True, capture_output=True).stdout
                data = (names + b"\0" + described).replace(work.encode(), b"/Volumes/Build")
                write(out, "%s-%s" % (bundle, form), data)


def help_books(out, book, program_book):
    """Help books' language folders: the help index tests' book and part of
    the program's own, each file a record ("==> path <==") of its bytes;
    one adds a link out of the book and one back into it."""
    def records(root, limit=None):
        data = b""
        for folder, names, files in sorted(os.walk(root)):
            names.sort()
            for name in sorted(files)[:limit]:
                path = os.path.join(folder, name)
                data += b"==> " + os.path.relpath(path, root).encode() + b" <==\n" + read(path) + b"\n"
        return data
    write(out, "test-book", records(book))
    write(out, "test-book-links", records(book) + b"==> sub/out -> ../../../../../outside <==\n"
          + b"==> sub/again.html -> ../index.html <==\n")
    write(out, "program-book", records(program_book, limit=3))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--kit", required=True)
    parser.add_argument("--help-book", required=True)
    parser.add_argument("--program-help", required=True)
    args = parser.parse_args()
    args.kit = os.path.abspath(args.kit)
    zips(os.path.join(args.out, "zip-inspection"))
    info_plists(os.path.join(args.out, "workspace-info-plist"))
    urls(os.path.join(args.out, "kx4-url"))
    keychain_files(os.path.join(args.out, "keychain-files"), args.kit)
    update_feeds(os.path.join(args.out, "update-feed"))
    notary_answers(os.path.join(args.out, "notary-answers"))
    rtfd_texts(os.path.join(args.out, "rtfd-package"))
    profiles(os.path.join(args.out, "provisioning-profile"), args.kit)
    extraction(args.out, args.kit)
    reader_shapes(args.out)
    archive_info(os.path.join(args.out, "archive-info"), args.kit)
    xcode_tools(os.path.join(args.out, "xcode-tools"), args.kit)
    file_listings(os.path.join(args.out, "file-listing"), args.kit)
    help_books(os.path.join(args.out, "help-book"), args.help_book, args.program_help)


if __name__ == "__main__":
    main()
