#!/usr/bin/env python3
"""Holds the layers of the build.

Reads the map the configure step writes (each of our libraries and programs:
its folder, its sources, the libraries it links, in the order CMake defined
them) and the sources' `#include "..."` lines, and fails on:
  - a link to a library defined later (an upward arrow): the root CMakeLists
    adds folders lowest layer first, so a link always points back;
  - a cycle among the declared links;
  - an include of a header whose library the includer does not link, directly
    or through the libraries it links (a hidden arrow the linker may not see,
    or one that only works because the whole tree is one include folder).
With --graph it prints the folder graph drawn from the includes instead.
"""
import argparse
import json
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c')


def load_map(path):
    with open(path) as f:
        targets = json.load(f)
    order = {t['name']: i for i, t in enumerate(targets)}
    return targets, order


def owners(targets):
    """Which target owns each source file and each folder's headers."""
    file_owner = {}
    folder_libs = defaultdict(list)
    folder_any = defaultdict(list)
    for t in targets:
        for src in t['sources']:
            file_owner.setdefault(src, t['name'])
            folder = os.path.dirname(src)
            if t['name'] not in folder_any[folder]:
                folder_any[folder].append(t['name'])
            if t['type'] == 'STATIC_LIBRARY' and t['name'] not in folder_libs[folder]:
                folder_libs[folder].append(t['name'])
    return file_owner, folder_libs, folder_any


def owner_of(path, file_owner, folder_libs, folder_any):
    if path in file_owner:
        return file_owner[path]
    folder = os.path.dirname(path)
    # A header belongs to its folder's library (a program's folder: the program).
    libs = folder_libs.get(folder) or folder_any.get(folder)
    return libs[0] if libs else None


def closure(name, links):
    seen, stack = set(), [name]
    while stack:
        for dep in links.get(stack.pop(), ()):
            if dep not in seen:
                seen.add(dep)
                stack.append(dep)
    return seen


def find_cycle(links):
    state, path = {}, []

    def visit(node):
        state[node] = 1
        path.append(node)
        for dep in links.get(node, ()):
            if state.get(dep) == 1:
                return path[path.index(dep):] + [dep]
            if dep not in state:
                found = visit(dep)
                if found:
                    return found
        state[node] = 2
        path.pop()
        return None

    for node in sorted(links):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def source_files(root, folders):
    for top in folders:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def includes(root, path):
    with open(os.path.join(root, path), errors='replace') as f:
        return INCLUDE.findall(f.read())


def check(root, targets, order, folders):
    problems = []
    links = {t['name']: [l for l in t['links'] if l in order] for t in targets}
    for t in targets:
        for dep in links[t['name']]:
            if order[dep] > order[t['name']]:
                problems.append(f"{t['name']} links {dep}, which is defined after it (an upward link)")
    cycle = find_cycle(links)
    if cycle:
        problems.append('links go round: ' + ' -> '.join(cycle))

    file_owner, folder_libs, folder_any = owners(targets)
    reach = {name: closure(name, links) for name in links}
    for path in source_files(root, folders):
        mine = owner_of(path, file_owner, folder_libs, folder_any)
        if mine is None:
            problems.append(f'{path}: no library of the build owns its folder')
            continue
        for included in includes(root, path):
            if not os.path.exists(os.path.join(root, included)):
                continue  # a system or generated header
            theirs = owner_of(included, file_owner, folder_libs, folder_any)
            if theirs is None or theirs == mine or theirs in reach[mine]:
                continue
            problems.append(f'{path} ({mine}) includes {included} of {theirs}, which {mine} does not link')
    return problems


def folder_graph(root, folders):
    edges = defaultdict(int)
    for path in source_files(root, folders):
        for included in includes(root, path):
            a, b = os.path.dirname(path), os.path.dirname(included)
            if '/' in included and a != b and os.path.exists(os.path.join(root, included)):
                edges[(a, b)] += 1
    return edges


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', required=True, help='the repository root')
    parser.add_argument('--map', help='the map the configure step wrote')
    parser.add_argument('--graph', action='store_true', help='print the folder graph of the includes')
    parser.add_argument('folders', nargs='*', default=['platform', 'shared', 'helper', 'app'])
    args = parser.parse_args(argv)
    if args.graph:
        for (a, b), count in sorted(folder_graph(args.root, args.folders).items()):
            print(f'{a} -> {b} ({count})')
        return 0
    targets, order = load_map(args.map)
    problems = check(args.root, targets, order, args.folders)
    for problem in problems:
        print(problem)
    print(f'{len(targets)} targets, {len(problems)} layer problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
