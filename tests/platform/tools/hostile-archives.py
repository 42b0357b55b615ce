#!/usr/bin/env python3
"""Makes one hostile archive per attack, for the tests of every extractor.

    hostile-archives.py zip|iso OUT VICTIM

VICTIM is an absolute folder outside the destination, and the destination's
parent is VICTIM's parent, so "../victim" leads there from the destination.
Each archive first holds entries an extractor accepts ("fine.txt"; a zip also
"keep.txt", which replaces a destination's file of that name), then the attack.
Prints one line per archive: "<attack>\t<archive>\t<the entry refused>".

Zip archives come from zip (links with --symlinks, an entry through a link
by adding it after the link was stored) and from python's zipfile for the
names zip refuses to store ("..", absolute). Zip has no hard links (bsdtar
refuses to write one into a zip), so that attack is left out of the zips.

ISO images come from xorriso with Rock Ridge. xorriso never writes a hostile
name, so each attack changes one Rock Ridge name (NM) of a real image to
another of the same length: a folder takes a link's name, a name becomes
"../…" or an absolute path. libarchive reads an image's links after its
folders and files, so the entry refused in "link then entry" is the link.
"""
import os
import shutil
import subprocess
import sys
import zipfile

PLANTED = "planted.txt"


def run(*command, cwd=None):
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)}: exit {done.returncode}\n{done.stderr}")


def put(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def zips(out, victim):
    made = []
    work = os.path.join(out, "zip-work")

    def fresh():
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        put(os.path.join(work, "keep.txt"), "theirs")
        put(os.path.join(work, "fine.txt"), "fine")

    # A link stored as a link, then an entry of a folder of the link's name.
    for attack, target in (("link then entry", "../victim"), ("link to an absolute path", victim)):
        fresh()
        archive = os.path.join(out, attack.replace(" ", "-") + ".zip")
        os.symlink(target, os.path.join(work, "x"))
        run("zip", "-q", "--symlinks", archive, "keep.txt", "fine.txt", "x", cwd=work)
        os.remove(os.path.join(work, "x"))
        put(os.path.join(work, "x", PLANTED), "planted")
        run("zip", "-q", archive, "x/" + PLANTED, cwd=work)
        made.append((attack, archive, "x/" + PLANTED))

    for attack, name in (("a name with ..", "../victim/" + PLANTED), ("an absolute name", victim + "/" + PLANTED)):
        archive = os.path.join(out, attack.replace(" ", "-").replace(".", "dot") + ".zip")
        with zipfile.ZipFile(archive, "w") as z:
            z.writestr("keep.txt", "theirs")
            z.writestr("fine.txt", "fine")
            z.writestr(name, "planted")
        made.append((attack, archive, name))
    shutil.rmtree(work)
    return made


def rename_in_image(image, old, new):
    """Gives the one Rock Ridge name `old` of the image the name `new`."""
    assert len(old) == len(new)
    old, new = old.encode(), new.encode()
    data = bytearray(open(image, "rb").read())
    # NM: signature, length, version 1, flags 0, then the name.
    field = b"NM" + bytes([5 + len(old), 1, 0]) + old
    at = data.find(field)
    assert at >= 0 and data.find(field, at + 1) < 0, (image, old)
    data[at + 5 : at + 5 + len(old)] = new
    open(image, "wb").write(data)


def images(out, victim):
    made = []
    work = os.path.join(out, "iso-work")

    def image(attack, build, renames, refused):
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        put(os.path.join(work, "fine.txt"), "fine")
        build(work)
        path = os.path.join(out, attack.replace(" ", "-").replace(".", "dot") + ".iso")
        run("xorriso", "-as", "mkisofs", "-quiet", "-R", "-o", path, work)
        for old, new in renames:
            rename_in_image(path, old, new)
        made.append((attack, path, refused))

    def link_and_folder(target):
        def build(root):
            os.symlink(target, os.path.join(root, "x"))
            put(os.path.join(root, "y", PLANTED), "planted")
        return build

    image("link then entry", link_and_folder("../victim"), [("y", "x")], "x")
    image("link to an absolute path", link_and_folder(victim), [("y", "x")], "x")
    climbing = "../victim/" + PLANTED
    image("a name with ..", lambda root: put(os.path.join(root, "_" * len(climbing)), "planted"),
          [("_" * len(climbing), climbing)], climbing)
    absolute = victim + "/" + PLANTED
    image("an absolute name", lambda root: put(os.path.join(root, "_" * len(absolute)), "planted"),
          [("_" * len(absolute), absolute)], absolute)

    # Two names of one file; the one that carries the data is given a name
    # outside, and the other is read as a hard link to it.
    def hard_link(root):
        put(os.path.join(root, "hard"), "planted")
        os.makedirs(os.path.join(root, "d"))
        os.link(os.path.join(root, "hard"), os.path.join(root, "d", "f"))

    image("a hard link out", hard_link, [("hard", "../h")], "../h")
    shutil.rmtree(work)
    return made


def main():
    kind, out, victim = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    os.makedirs(out, exist_ok=True)
    made = zips(out, victim) if kind == "zip" else images(out, victim)
    for attack, archive, refused in made:
        print(f"{attack}\t{archive}\t{refused}")


if __name__ == "__main__":
    main()
