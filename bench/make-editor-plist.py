#!/usr/bin/env python3
"""Writes the property-list editor's benchmark dictionary with plistlib: 10,000
top-level keys of every kind (strings, integers, reals, Booleans, dates, data,
nested dictionaries and arrays), one of them "Big", an array of 10,000 strings.
usage: make-editor-plist.py OUT.plist [xml|binary]
With KX_BENCH_SMALLEST=1 (the benchmarks' smallest setting) 100 of each."""
import datetime
import os
import plistlib
import sys

def main():
    out = sys.argv[1]
    fmt = plistlib.FMT_BINARY if len(sys.argv) > 2 and sys.argv[2] == 'binary' else plistlib.FMT_XML
    count = 100 if os.environ.get('KX_BENCH_SMALLEST') == '1' else 10000
    root = {'Big': ['element %05d' % i for i in range(count)]}
    for i in range(count - 1):
        kind = i % 8
        key = 'Key %05d' % i
        if kind == 0:
            root[key] = 'text %d' % i
        elif kind == 1:
            root[key] = i
        elif kind == 2:
            root[key] = i / 7.0
        elif kind == 3:
            root[key] = i % 2 == 0
        elif kind == 4:
            root[key] = datetime.datetime(2025, 3, 3, 14, 5, i % 60)
        elif kind == 5:
            root[key] = bytes(i % 32)
        elif kind == 6:
            root[key] = {'CFBundleTypeName': 'Type %d' % i, 'Inner': {'Deep': [1, 2, 3]}, 'Flag': True}
        else:
            root[key] = ['a', 'b', {'UTTypeIdentifier': 'public.item%d' % i}]
    with open(out, 'wb') as f:
        plistlib.dump(root, f, fmt=fmt)

main()
