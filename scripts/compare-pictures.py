"""Compares two folders of PNG pictures pixel by pixel (scripts/grab-windows).

Every picture must be in both folders with the same size and the same pixels;
the file bytes may differ (a PNG writer may compress differently). Pictures
named in the first folder's unstable.txt (one path per line, relative to the
folder containing it) are left out and counted. Prints each picture that
differs, with the box of the pixels that do, and exits 1 if any differs or is
in one folder only. With --list-differing it prints only the names of the
pictures that differ (for unstable.txt) and exits 0.
"""
import sys
from pathlib import Path

from PIL import Image, ImageChops


def pictures(folder):
    return {p.relative_to(folder).as_posix(): p for p in sorted(Path(folder).rglob('*.png'))}


def unstable(folder):
    names = set()
    for listing in Path(folder).rglob('unstable.txt'):
        base = listing.parent.relative_to(folder).as_posix()
        for line in listing.read_text().splitlines():
            if line.strip():
                names.add(line.strip() if base == '.' else f'{base}/{line.strip()}')
    return names


def difference_box(difference):
    """The box of the pixels that differ in any band: getbbox alone would
    look at the alpha band only."""
    boxes = [band.getbbox() for band in difference.split()]
    boxes = [box for box in boxes if box]
    return (min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes))


def compare(before, after, skipped=frozenset()):
    """(faults as (name, text), count identical, count skipped)"""
    old, new = pictures(before), pictures(after)
    faults, same, left_out = [], 0, 0
    for name in sorted(old.keys() | new.keys()):
        if name in skipped:
            left_out += 1
        elif name not in new:
            faults.append((name, f'only in {before}'))
        elif name not in old:
            faults.append((name, f'only in {after}'))
        else:
            a = Image.open(old[name]).convert('RGBA')
            b = Image.open(new[name]).convert('RGBA')
            if a.size != b.size:
                faults.append((name, f'{a.size[0]}x{a.size[1]} against {b.size[0]}x{b.size[1]}'))
            elif a.tobytes() != b.tobytes():
                faults.append((name, f'pixels differ in {difference_box(ImageChops.difference(a, b))}'))
            else:
                same += 1
    return faults, same, left_out


def main(argv):
    if len(argv) == 3 and argv[0] == '--list-differing':
        for name, _ in compare(argv[1], argv[2])[0]:
            print(name)
        return 0
    if len(argv) != 2:
        sys.exit('usage: compare-pictures.py [--list-differing] <before> <after>')
    before, after = argv
    faults, same, left_out = compare(before, after, unstable(before))
    for name, text in faults:
        print(f'{name}: {text}')
    print(f'{same} pictures identical, {len(faults)} differ or are missing, '
          f'{left_out} left out as differing from run to run')
    return 1 if faults or not same else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
