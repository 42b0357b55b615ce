#!/usr/bin/env python3
"""Holds the floors of the build.

Reads the map the configure step writes (each of our libraries and programs:
its folder, its sources, the libraries and the Qt modules it links), the
declared floors (floors.py) and the sources' `#include "..."` and
`#include <...>` lines, and fails on:
  - a library or program whose folder stands on no floor;
  - a link or an include that reaches a higher floor, or a tree kept apart
    from the includer's (the helper and the GUI never see each other);
  - a Qt module the floor may not link, linked directly or through the
    libraries a target links, or included (`<QtWidgets/QWidget>`, `<QWidget>`);
  - a cycle among the declared links;
  - an include of a header whose library the includer does not link, directly
    or through the libraries it links (a hidden arrow the linker may not see,
    or one that only works because the whole tree is one include folder).
An include counts when it names a file of the tree, either way it is spelt.
With --graph it prints the folder graph drawn from the includes instead.
"""
import argparse
import fnmatch
import json
import os
import re
import sys
from collections import defaultdict

import floors as declared

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c')


def load_map(path):
    with open(path) as f:
        return json.load(f)


class Floors:
    """The declared table: the floor of a folder, and who may see whom."""

    def __init__(self, floors, apart):
        self.apart = apart
        self.patterns = sorted(((tuple(p.split('/')), f) for f in floors for p in f.folders),
                               key=lambda entry: -len(entry[0]))
        self.known = {}

    def of(self, folder):
        if folder not in self.known:
            self.known[folder] = self.lookup(folder)
        return self.known[folder]

    def lookup(self, folder):
        parts = tuple(folder.split('/'))
        found = [(pattern, floor) for pattern, floor in self.patterns
                 if len(pattern) <= len(parts)
                 and all(fnmatch.fnmatchcase(part, want) for part, want in zip(parts, pattern))]
        if not found:
            return None
        longest = [floor for pattern, floor in found if len(pattern) == len(found[0][0])]
        if any(floor is not longest[0] for floor in longest):
            raise ValueError(f'{folder} stands on two floors of the table: '
                             + ', '.join(f.name for f in longest))
        return longest[0]

    def kept_apart(self, a, b):
        def under(folder, top):
            return folder == top or folder.startswith(top + '/')
        return any((under(a, x) and under(b, y)) or (under(a, y) and under(b, x)) for x, y in self.apart)

    def why_not(self, folder, other):
        """Why `folder` may not see `other`, or None when it may."""
        mine, theirs = self.of(folder), self.of(other)
        if mine is None or theirs is None:
            return None  # reported once, as a target in no floor
        if self.kept_apart(folder, other):
            return f'{theirs.name}, kept apart from {mine.name}'
        if theirs.level > mine.level:
            return f'{theirs.name}, a floor above {mine.name}'
        return None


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
    """The (spelling, file of the tree or None) of each include of a source."""
    with open(os.path.join(root, path), errors='replace') as f:
        found = INCLUDE.findall(f.read())
    for quote, name in found:
        # Quotes look beside the includer first, as the compiler does; both
        # forms then look from the root, the one include folder of the tree.
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
        if quote == '"' and os.path.isfile(os.path.join(root, beside)):
            yield name, beside
        elif os.path.isfile(os.path.join(root, name)):
            yield name, os.path.normpath(name)
        else:
            yield name, None


def qt_header_modules(qt_headers):
    """The Qt module of each name a source may include without a folder:
    "QWidget" and "QtWidgets" both name Widgets. A name two modules share
    names none. (With a folder, "QtWidgets/QWidget", the folder tells.)"""
    modules, bare = {}, defaultdict(set)
    if not qt_headers or not os.path.isdir(qt_headers):
        return modules
    for folder in os.listdir(qt_headers):
        path = os.path.join(qt_headers, folder)
        if not folder.startswith('Qt') or not os.path.isdir(path):
            continue
        module = folder[2:]
        modules[folder] = module
        for name in os.listdir(path):
            if os.path.isfile(os.path.join(path, name)):
                bare[name].add(module)
    for name, holders in bare.items():
        if len(holders) == 1:
            modules.setdefault(name, next(iter(holders)))
    return modules


def qt_module_of(name, modules):
    head = name.split('/', 1)[0]
    if '/' in name and head.startswith('Qt'):
        return head[2:]
    return modules.get(name)


def target_folder(t):
    return t.get('folder') or os.path.dirname(t['sources'][0])


def link_problems(targets, links, folder, table):
    problems = []
    for t in targets:
        if table.of(folder[t['name']]) is None:
            problems.append(f"{t['name']} ({folder[t['name']]}) stands on no floor of the table")
    for t in targets:
        for dep in links[t['name']]:
            why = table.why_not(folder[t['name']], folder[dep])
            if why:
                problems.append(f"{t['name']} links {dep}, which stands on {why}")
    cycle = find_cycle(links)
    if cycle:
        problems.append('links go round: ' + ' -> '.join(cycle))
    return problems


def qt_link_problems(targets, links, reach, folder, table):
    """Qt modules a floor may not have, linked or brought by a library linked."""
    problems = []
    qt = {t['name']: set(t.get('qt', ())) for t in targets}
    for t in targets:
        floor = table.of(folder[t['name']])
        if floor is None:
            continue
        for module in sorted(qt[t['name']] - floor.qt):
            problems.append(f"{t['name']} links Qt{module}, which {floor.name} may not link")
        for dep in links[t['name']]:
            brought = qt[dep].union(*(qt[d] for d in reach[dep])) - qt[t['name']] - floor.qt
            for module in sorted(brought):
                problems.append(f"{t['name']} reaches Qt{module} through {dep}, which {floor.name} may not link")
    return problems


def include_problems(root, targets, reach, folders, table, qt_headers):
    problems = []
    modules = qt_header_modules(qt_headers)
    file_owner, folder_libs, folder_any = owners(targets)
    for path in source_files(root, folders):
        mine = owner_of(path, file_owner, folder_libs, folder_any)
        if mine is None:
            problems.append(f'{path}: no library of the build owns its folder')
            continue
        floor = table.of(os.path.dirname(path))
        for spelling, included in includes(root, path):
            if included is None:
                module = qt_module_of(spelling, modules)
                if floor is not None and module is not None and module not in floor.qt:
                    problems.append(f'{path} ({mine}) includes <{spelling}> of Qt{module}, '
                                    f'which {floor.name} may not link')
                continue  # a system or generated header
            theirs = owner_of(included, file_owner, folder_libs, folder_any)
            why = table.why_not(os.path.dirname(path), os.path.dirname(included))
            if why:
                problems.append(f'{path} ({mine}) includes {included} of {theirs}, which stands on {why}')
            elif theirs is not None and theirs != mine and theirs not in reach[mine]:
                problems.append(f'{path} ({mine}) includes {included} of {theirs}, which {mine} does not link')
    return problems


def check(root, targets, folders, table, qt_headers=None):
    names = {t['name'] for t in targets}
    links = {t['name']: [l for l in t['links'] if l in names] for t in targets}
    folder = {t['name']: target_folder(t) for t in targets}
    reach = {name: closure(name, links) for name in links}
    return (link_problems(targets, links, folder, table)
            + qt_link_problems(targets, links, reach, folder, table)
            + include_problems(root, targets, reach, folders, table, qt_headers))


def folder_graph(root, folders):
    edges = defaultdict(int)
    for path in source_files(root, folders):
        for _, included in includes(root, path):
            a = os.path.dirname(path)
            if included is not None and a != os.path.dirname(included):
                edges[(a, os.path.dirname(included))] += 1
    return edges


def main(argv=None, floors=None, apart=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', required=True, help='the repository root')
    parser.add_argument('--map', help='the map the configure step wrote')
    parser.add_argument('--qt-headers', help="Qt's include folder (the one holding QtCore/)")
    parser.add_argument('--graph', action='store_true', help='print the folder graph of the includes')
    parser.add_argument('folders', nargs='*', default=['platform', 'shared', 'helper', 'app'])
    args = parser.parse_args(argv)
    if args.graph:
        for (a, b), count in sorted(folder_graph(args.root, args.folders).items()):
            print(f'{a} -> {b} ({count})')
        return 0
    table = Floors(declared.FLOORS if floors is None else floors, declared.APART if apart is None else apart)
    targets = load_map(args.map)
    problems = check(args.root, targets, args.folders, table, args.qt_headers)
    for problem in problems:
        print(problem)
    print(f'{len(targets)} targets, {len(problems)} layer problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
