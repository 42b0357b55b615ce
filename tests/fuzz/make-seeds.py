#!/usr/bin/env python3
"""Lays out the starting corpus of each fuzz target from the fixture kit.

    make-seeds.py --kit DIR --help-book DIR --out DIR

DIR of --kit is a fixture kit (macho/, macho-cases/, icons/, certs/,
bundle/Sample.app, dmg/), made by the kit's own scripts. Writes
<out>/<reader>/<name>, one folder per fuzz target. Targets that pick a reader
by their first byte get that byte in front of each seed. Formats only our own
code writes (help indexes, alias files, requirement blobs, tickets, signed
signatures, disk images) come from fuzz-seed-maker, which also wraps the ISO
images left in <out>/_volumes/ into disk images.

Seeds are the same from run to run for the same kit: whatever a tool would
stamp with the clock (xorriso's volume dates, bsdtar's creation time, openssl's
signing time) is fixed or left out, so a failing replay fails again.
"""
import argparse
import base64
import datetime
import hashlib
import json
import os
import plistlib
import re
import shutil
import struct
import subprocess
import tempfile
import zlib

LC_CODE_SIGNATURE = 0x1D
SUPERBLOB = 0xFADE0CC0
SLOT_CODE_DIRECTORY = 0
SLOT_REQUIREMENTS = 2
# 2023-11-14 22:13:20 UTC: every date a tool writes into a seed.
FIXED_TIME = 1700000000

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


def run(*command, cwd=None, env=None):
    done = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise SystemExit("%s failed:\n%s" % (" ".join(command), done.stderr.decode(errors="replace")))


def stamped_tree(root, files):
    """Lays out {relative path: bytes, or "->target" for a link} under root, every item dated FIXED_TIME."""
    for relative, data in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(data, str):
            os.symlink(data[2:], path)
        else:
            write(os.path.dirname(path), os.path.basename(path), data)
    for folder, names, files_here in os.walk(root):
        for name in names + files_here:
            os.utime(os.path.join(folder, name), (FIXED_TIME, FIXED_TIME), follow_symlinks=False)
    os.utime(root, (FIXED_TIME, FIXED_TIME))


def iso_volumes(work, app, out):
    """ISO 9660 images made by xorriso, for fuzz-seed-maker to put into disk
    images: a disk as the packer fills it (Rock Ridge and Joliet, the
    application, an /Applications link, folders past the eighth level that
    Rock Ridge relocates), and a plain ISO 9660 one with short names only."""
    info = read(os.path.join(app, "Contents", "Info.plist"))
    tree = {"Sample.app/Contents/Info.plist": info,
            "Sample.app/Contents/PkgInfo": b"APPL????",
            "Sample.app/Contents/Resources/en.lproj/InfoPlist.strings": "\ufeff\"CFBundleName\" = \"S\";".encode("utf-16-le"),
            "Applications": "->/Applications",
            "Sample.app/Contents/Resources/link": "->../Info.plist",
            "1/2/3/4/5/6/7/8/9/deep.txt": b"deep\n",
            "A name longer than the thirty-one characters of level two.txt": b"long\n"}
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(FIXED_TIME))
    volumes = os.path.join(out, "_volumes")
    os.makedirs(volumes, exist_ok=True)
    disk = os.path.join(work, "disk")
    stamped_tree(disk, tree)
    run("xorriso", "-no_rc", "-as", "mkisofs", "-quiet", "-no-pad", "-R", "-J", "-V", "Sample", "-o",
        os.path.join(volumes, "rock-ridge-joliet.iso"), disk, env=env)
    plain = os.path.join(work, "plain")
    stamped_tree(plain, {"README.TXT": b"plain\n", "DOCS/INFO.PLI": info})
    run("xorriso", "-no_rc", "-as", "mkisofs", "-quiet", "-no-pad", "-V", "PLAIN", "-o",
        os.path.join(volumes, "plain.iso"), plain, env=env)


def fixed_xar(data):
    """bsdtar's xar with its clock and file-system stamps (creation time, inode
    and device numbers) fixed: the table of contents rewritten and compressed
    again, its SHA-1 at the heap's start and the header's lengths to match.
    The heap ends after the last file's data: libarchive 3.6 appends a copy of
    the first 20 bytes of the table it wrote."""
    magic, header_size, version, compressed, plain, algorithm = struct.unpack_from(">4sHHQQI", data, 0)
    if magic != b"xar!" or algorithm != 1:
        raise ValueError("not a xar with a SHA-1 table checksum")
    toc = zlib.decompress(data[header_size:header_size + compressed])
    assert len(toc) == plain
    stamp = datetime.datetime.fromtimestamp(FIXED_TIME, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S")
    toc = re.sub(rb"<creation-time>[^<]*</creation-time>", b"<creation-time>" + stamp.encode() + b"</creation-time>", toc)
    toc = re.sub(rb"<inode>[0-9]+</inode>", b"<inode>1</inode>", toc)
    toc = re.sub(rb"<deviceno>[0-9]+</deviceno>", b"<deviceno>1</deviceno>", toc)
    packed = zlib.compress(toc, 9)
    ends = [int(o) + int(n) for n, o in re.findall(rb"<length>([0-9]+)</length>\s*<offset>([0-9]+)</offset>", toc)]
    heap = data[header_size + compressed:][:max([20] + ends)]
    header = struct.pack(">4sHHQQI", magic, header_size, version, len(packed), len(toc), algorithm)
    return header + data[28:header_size] + packed + hashlib.sha1(packed).digest() + heap[20:]


def bsdtar_xar(work, name, files, options=()):
    """A xar of {relative path: bytes} (folders listed first) made by bsdtar from an mtree description."""
    root = os.path.join(work, name)
    lines = ["#mtree"]
    for relative, data in files.items():
        entry = relative.replace(" ", "\\040")   # mtree's escape
        if data is None:
            lines.append("%s type=dir mode=0755 uid=0 gid=0 time=%d" % (entry, FIXED_TIME))
        else:
            write(os.path.join(root, os.path.dirname(relative)), os.path.basename(relative), data)
            lines.append("%s type=file mode=0644 uid=0 gid=0 time=%d contents=%s" % (entry, FIXED_TIME, entry))
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, "spec.mtree"), "w") as spec:
        spec.write("\n".join(lines) + "\n")
    archive = os.path.join(work, name + ".xar")
    run("bsdtar", "--format", "xar", *options, "-cf", archive, "@spec.mtree", cwd=root)
    return fixed_xar(read(archive))


def payload(work):
    """A component's payload as pkgbuild makes it: an odc cpio of the
    installed tree, compressed with gzip, made by bsdtar."""
    root = os.path.join(work, "payload")
    stamped_tree(root, {"Sample.app/Contents/PkgInfo": b"APPL????", "Sample.app/Contents/Resources/a.txt": b"a\n"})
    archive = os.path.join(work, "Payload")
    run("bsdtar", "--format", "odc", "--uid", "0", "--gid", "0", "--numeric-owner", "-czf", archive, ".", cwd=root)
    # gzip stamps its header with the time: clear it (bytes 4-7).
    data = bytearray(read(archive))
    data[4:8] = b"\0\0\0\0"
    return bytes(data)


def openssl_seeds(work, certs, out):
    """Certificates of other key kinds and names, and detached CMS
    signatures without signed attributes (so without a signing time), made by
    the openssl command line. The keys are fixed, the dates given and every
    signature deterministic (Ed25519, RSA PKCS#1 v1.5), so these seeds are the
    same every run: an Ed25519 root with two common names, and a P-256 leaf
    it issues with a UTF-8 name, e-mail and UID attributes and more extensions
    than the kit's."""
    ed25519 = bytes.fromhex("302e020100300506032b657004220420") + hashlib.sha256(b"fuzz seed ed25519").digest()
    p256 = (bytes.fromhex("30310201010420") + hashlib.sha256(b"fuzz seed p-256").digest()
            + bytes.fromhex("a00a06082a8648ce3d030107"))
    write(work, "ed25519.der", ed25519)
    write(work, "p256.der", p256)
    run("openssl", "pkey", "-inform", "DER", "-in", "ed25519.der", "-out", "ed25519.key", cwd=work)
    run("openssl", "ec", "-inform", "DER", "-in", "p256.der", "-out", "p256.key", cwd=work)
    write(work, "ca.cnf", b"""[ca]
default_ca = seeds
[seeds]
dir = .
database = index.txt
serial = serial
new_certs_dir = .
default_md = default
policy = anything
unique_subject = no
email_in_dn = yes
copy_extensions = none
[anything]
commonName = supplied
[req]
distinguished_name = dn
prompt = no
[dn]
CN = unused
[root]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, digitalSignature
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[leaf]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, digitalSignature
extendedKeyUsage = codeSigning, 1.2.840.113635.100.4.13
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid, issuer
subjectAltName = email:dev@example.com, DNS:example.com, URI:https://example.com/
certificatePolicies = 1.2.840.113635.100.5.1
1.2.840.113635.100.6.1.13 = ASN1:NULL
""")
    write(work, "index.txt", b"")
    write(work, "serial", b"00FF\n")
    dates = ["-startdate", "20231114221320Z", "-enddate", "20331111221320Z"]
    made = [("ed25519", "ed25519", ["-selfsign"], "root", "/CN=Ed/CN=Second common name"),
            ("p256", "p256", ["-cert", "ed25519.pem"], "leaf",
             "/C=FR/O=Exemple \u00e9t\u00e9/OU=A1B2C3D4E5/CN=Developer ID Application: \u00c9t\u00e9 (A1B2C3D4E5)"
             "/emailAddress=dev@example.com/UID=A1B2C3D4E5")]
    for name, key, issuer, extensions, subject in made:
        run("openssl", "req", "-new", "-config", "ca.cnf", "-key", key + ".key", "-utf8", "-subj", subject,
            "-out", name + ".csr", cwd=work)
        run("openssl", "ca", "-batch", "-notext", "-config", "ca.cnf", *issuer, "-keyfile", "ed25519.key",
            "-extensions", extensions, "-preserveDN", "-utf8", *dates, "-in", name + ".csr", "-out", name + ".pem", cwd=work)
        pem = read(os.path.join(work, name + ".pem"))
        write(os.path.join(out, "certificate"), name + ".der", pem_to_der(pem))
    write(os.path.join(out, "certificate"), "p256.pem", read(os.path.join(work, "p256.pem")))

    write(work, "content", b"\xfa\xde\x0c\x02" + bytes(60))
    signer = os.path.abspath(os.path.join(certs, "developer-id-application"))
    write(work, "chain.pem", read(os.path.join(certs, "developer-id-ca.pem")) + read(os.path.join(certs, "root-ca.pem")))
    for name, extra in (("cms-openssl-chain", ["-certfile", "chain.pem"]), ("cms-openssl-no-certificates", ["-nocerts"])):
        run("openssl", "cms", "-sign", "-binary", "-noattr", "-md", "sha256", "-in", "content", "-signer", signer + ".pem",
            "-inkey", signer + ".key", *extra, "-outform", "DER", "-out", name, cwd=work)
        write(os.path.join(out, "static-code"), name, bytes([STATIC_CODE["cms"]]) + read(os.path.join(work, name)))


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
    # Layouts the linker does not make (archives, 64-bit fat tables, old CPUs,
    # other platforms) and the kit's broken files, each past a different check.
    cases = os.path.join(kit, "macho-cases")
    for kind, names in (("valid", ["archive-gnu-odd", "archive-universal", "object-i386", "object-ppc-be",
                                   "platform-catalyst-x86_64", "rpaths300-x86_64", "fat64-app"]),
                        ("broken", ["cmdsize-past", "dylib-name-offset", "fat-slice-overlap", "lone-archive",
                                    "truncated-commands"])):
        for name in names:
            write(seeds("macho"), kind + "-" + name, read(os.path.join(cases, kind, name)))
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
    # Every kind of value a property list holds, in both formats: dates,
    # data, integers at the ends of their widths, reals, Unicode keys, empty
    # containers, and an object list long enough for two-byte references.
    values = {"date": datetime.datetime(2001, 1, 1, 0, 0, 1), "data": bytes(range(40)), "big": 2 ** 63 - 1,
              "unsigned": 2 ** 64 - 1, "negative": -2 ** 63, "real": 0.1, "exponent": -1.5e300, "true": True,
              "false": False, "été 😀": "été 😀", "empty": {}, "list": [],
              "many": ["item %d" % i for i in range(300)]}
    for name, value in (("Info", info), ("CodeResources", seal), ("entitlements", entitlements), ("values", values)):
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

    with tempfile.TemporaryDirectory() as work:
        iso_volumes(work, app, out)
        openssl_seeds(work, certs, out)

        # Containers from a second writer: bsdtar's xar (files compressed with
        # gzip, and stored), a product archive laid out as productbuild does,
        # and the same as a package without a ticket.
        files = {"Distribution": b"<installer-gui-script/>\n", "A.pkg": None, "A.pkg/Bom": bytes(40)}
        write(seeds("xar"), "bsdtar-gzip.xar", bsdtar_xar(work, "gzip", files))
        write(seeds("xar"), "bsdtar-stored.xar", bsdtar_xar(work, "stored", files, ["--options", "xar:compression=none"]))
        distribution = (b'<?xml version="1.0" encoding="utf-8"?>\n<installer-gui-script minSpecVersion="2">\n'
                        b'    <pkg-ref id="com.example.sample"/>\n'
                        b'    <choices-outline><line choice="default"/></choices-outline>\n'
                        b'    <pkg-ref id="com.example.sample" version="2.1" installKBytes="12">#Sample.pkg</pkg-ref>\n'
                        b'    <pkg-ref id="com.example.other" version="1">file:./Other%20Name.pkg</pkg-ref>\n'
                        b'</installer-gui-script>\n')
        package_info = (b'<?xml version="1.0" encoding="utf-8"?>\n<pkg-info format-version="2" identifier="com.example.sample" '
                        b'version="2.1" install-location="/Applications" auth="root">\n'
                        b'    <payload numberOfFiles="3" installKBytes="12"/>\n    <bundle-version/>\n</pkg-info>\n')
        product = {"Distribution": distribution, "Sample.pkg": None, "Sample.pkg/PackageInfo": package_info,
                   "Sample.pkg/Payload": payload(work), "Other Name.pkg": None,
                   "Other Name.pkg/PackageInfo": package_info.replace(b"com.example.sample", b"com.example.other")}
        productbuilt = bsdtar_xar(work, "product", product)
        write(seeds("product-archive"), "bsdtar-product.pkg", productbuilt)
        write(seeds("package-ticket"), "bsdtar-product.pkg", productbuilt)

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
