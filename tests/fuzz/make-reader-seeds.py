#!/usr/bin/env python3
"""Lays out the starting corpus of the fuzz targets of the shell's, the
workspace's and the submission sheet's readers whose inputs other tools make.

    make-reader-seeds.py --out DIR

Writes <out>/<reader>/<name>: zips made by zip and bsdtar, Info.plists
written by plistlib in both formats, and kx4:// URLs as the helper and web
pages write them (a selector byte first, see Kx4UrlFuzz.cpp). The program's
own formats come from fuzz-reader-seed-maker.
"""
import argparse
import os
import plistlib
import subprocess
import tempfile


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def zips(out):
    """Archives as users drop them: an application at the top and one folder
    down, resource forks beside, and a bsdtar zip with an entry leading out."""
    with tempfile.TemporaryDirectory() as work:
        info = plistlib.dumps({"CFBundleIdentifier": "com.example.app", "CFBundleExecutable": "App"})
        for app in ("Top/My App.app", "Build/Release/Other.app"):
            os.makedirs(os.path.join(work, app, "Contents", "MacOS"))
            write(os.path.join(work, app, "Contents"), "Info.plist", info)
            write(os.path.join(work, app, "Contents", "MacOS"), "App", b"\xcf\xfa\xed\xfe" + b"\0" * 28)
        write(os.path.join(work, "__MACOSX", "Top"), "._My App.app", b"\0\5\26\7")
        made = os.path.join(work, "made")
        os.makedirs(made)
        subprocess.run(["zip", "-q", "-r", "-X", os.path.join(made, "app.zip"), "Top"], cwd=work, check=True)
        subprocess.run(["zip", "-q", "-r", "-X", "-0", os.path.join(made, "stored.zip"), "Build", "__MACOSX"],
                       cwd=work, check=True)
        subprocess.run(["zip", "-q", "-X", "-D", os.path.join(made, "no-folders.zip"),
                        "Build/Release/Other.app/Contents/Info.plist"], cwd=work, check=True)
        write(work, "escape.txt", b"outside")
        subprocess.run(["bsdtar", "-c", "-f", os.path.join(made, "bsdtar.zip"), "--format", "zip",
                        "-s", ",^escape.txt$,../escape.txt,", "escape.txt", "Top/My App.app/Contents/Info.plist"],
                       cwd=work, check=True)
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    zips(os.path.join(args.out, "zip-inspection"))
    info_plists(os.path.join(args.out, "workspace-info-plist"))
    urls(os.path.join(args.out, "kx4-url"))


if __name__ == "__main__":
    main()
