#!/usr/bin/env python3
"""Adds entries to a zip (one ditto made, or a new one) with whatever modes
an archive may store: a folder its owner may enter but not list (40311), a
file its owner may not read (100200), names longer than a path may be.

    zip-entries.py ARCHIVE.zip NAME:MODE[:SOURCE] ...

MODE is octal and carries the file type; a name ending in "/" is a folder.
A file's bytes come from SOURCE, or it is empty.
"""
import sys
import zipfile


def main():
    with zipfile.ZipFile(sys.argv[1], "a", zipfile.ZIP_DEFLATED) as archive:
        for spec in sys.argv[2:]:
            name, mode, *source = spec.split(":", 2)
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.create_system = 3  # Unix: the attributes' high half is the mode
            info.external_attr = int(mode, 8) << 16 | (0x10 if name.endswith("/") else 0)
            data = b""
            if source:
                with open(source[0], "rb") as f:
                    data = f.read()
            archive.writestr(info, data)


if __name__ == "__main__":
    main()
