#!/usr/bin/env python3
"""Reads a bill of materials from its published layout (BOMStore header,
block table, named variables, the "Paths" tree) and prints one line per
path: "<path> <type> <octal mode> <uid>/<gid> <size> <cksum>[ -> <target>]".
Fails on any block outside the file or a structure cut short.

    check-bom.py BOM
"""
import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    assert data[:8] == b"BOMStore", "magic"
    version, count, index_off, index_len, vars_off, vars_len = struct.unpack(">6I", data[8:32])
    assert version == 1, version
    assert index_off + index_len <= len(data) and vars_off + vars_len <= len(data)
    (nblocks,) = struct.unpack(">I", data[index_off:index_off + 4])
    blocks = [struct.unpack(">II", data[index_off + 4 + 8 * i:index_off + 12 + 8 * i]) for i in range(nblocks)]
    assert count == nblocks - 1, (count, nblocks)

    def block(i):
        address, length = blocks[i]
        assert 0 < i and address + length <= len(data), i
        return data[address:address + length]

    (nvars,) = struct.unpack(">I", data[vars_off:vars_off + 4])
    at, names = vars_off + 4, {}
    for _ in range(nvars):
        index, length = struct.unpack(">IB", data[at:at + 5])
        names[data[at + 5:at + 5 + length].decode()] = index
        at += 5 + length
    for name in ("BomInfo", "Paths", "HLIndex", "VIndex", "Size64"):
        assert name in names, name
    tree = block(names["Paths"])
    magic, tversion, child, block_size, path_count = struct.unpack(">4sIIII", tree[:20])
    assert magic == b"tree" and tversion == 1, tree[:8]
    node = child
    while True:
        is_leaf, n, forward, backward = struct.unpack(">HHII", block(node)[:12])
        if is_leaf:
            break
        node = struct.unpack(">I", block(node)[12:16])[0]
    paths, seen = {}, 0
    while node:
        leaf = block(node)
        is_leaf, n, forward, backward = struct.unpack(">HHII", leaf[:12])
        for i in range(n):
            value, key = struct.unpack(">II", leaf[12 + 8 * i:20 + 8 * i])
            ident, facts_index = struct.unpack(">II", block(value)[:8])
            k = block(key)
            parent = struct.unpack(">I", k[:4])[0]
            name = k[4:].rstrip(b"\0").decode()
            path = name if parent == 0 else paths[parent] + "/" + name
            paths[ident] = path
            f = block(facts_index)
            ftype, _, arch, mode, uid, gid, mtime, size, _, cksum, link_len = struct.unpack(">BBHHIIIIBII", f[:31])
            kind = {1: "file", 2: "dir", 3: "link"}[ftype]
            line = "%s %s %o %d/%d %d %d" % (path, kind, mode & 0o7777, uid, gid, size, cksum)
            if ftype == 3:
                line += " -> " + f[31:31 + link_len].rstrip(b"\0").decode()
            print(line)
            seen += 1
        node = forward
    assert seen == path_count, (seen, path_count)


if __name__ == "__main__":
    main()
