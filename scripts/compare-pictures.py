"""Compares two folders of PNG pictures pixel by pixel (scripts/grab-windows).

Every picture must be in both folders with the same size and the same pixels;
the file bytes may differ (a PNG writer may compress differently). Prints each
picture that differs, with the box of the pixels that do, and exits 1 if any
differs or is in one folder only.
"""
import sys
from pathlib import Path

from PIL import Image, ImageChops


def pictures(folder):
    return {p.relative_to(folder).as_posix(): p for p in sorted(Path(folder).rglob('*.png'))}


def difference_box(difference):
    """The box of the pixels that differ in any band: getbbox alone would
    look at the alpha band only."""
    boxes = [band.getbbox() for band in difference.split()]
    boxes = [box for box in boxes if box]
    return (min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes))


def main(before, after):
    old, new = pictures(before), pictures(after)
    faults = []
    for name in sorted(old.keys() - new.keys()):
        faults.append(f'{name}: only in {before}')
    for name in sorted(new.keys() - old.keys()):
        faults.append(f'{name}: only in {after}')
    same = 0
    for name in sorted(old.keys() & new.keys()):
        a = Image.open(old[name]).convert('RGBA')
        b = Image.open(new[name]).convert('RGBA')
        if a.size != b.size:
            faults.append(f'{name}: {a.size[0]}x{a.size[1]} against {b.size[0]}x{b.size[1]}')
            continue
        if a.tobytes() != b.tobytes():
            box = difference_box(ImageChops.difference(a, b))
            faults.append(f'{name}: pixels differ in {box}')
        else:
            same += 1
    for fault in faults:
        print(fault)
    print(f'{same} pictures identical, {len(faults)} differ or are missing')
    return 1 if faults or not old else 0


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit('usage: compare-pictures.py <before> <after>')
    sys.exit(main(sys.argv[1], sys.argv[2]))
