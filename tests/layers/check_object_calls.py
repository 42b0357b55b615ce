#!/usr/bin/env python3
"""Holds the one way to a file, and the one strict number reader, on what
the compiled code calls.

A file or folder the programs create, write, rename or remove is reached
through one layer: a held folder (a descriptor checked once) and a name
beneath it. A source check reads spellings, and a spelling can hide a call
(an alias, a macro, a pointer, a temporary, flags in a variable). The object
files cannot: whatever the source looks like, a call of the C library's
`unlink` leaves an undefined reference to `unlink` in the object that makes
it. So this check lists, for every object file of the production libraries
and programs, the symbols it takes from elsewhere (`nm --undefined-only`),
and fails on any of a banned set that an object outside the layer takes
without an exception listed for its source file.

Every exception is one line of the exceptions file, in the format the
number-reader check shares:

    <source file> | <why it may stay> | <symbol>

An exception that no object needs any more fails the check too, so that it
goes with its call. A unity build compiles several sources into one object:
there a symbol is taken as needed by each of the object's sources, and an
exception of any one of them covers it.

The same holds the reading of text as a number to the one strict reader
(platform/core/NumberText): a locale's, the C library's, a stream's reader
called anywhere else is listed in its own exceptions file.

With --list-unlisted the check
prints, in that format, a line for each finding no exception covers (with
"TODO" for the reason) and passes.
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
from collections import defaultdict

# The layer itself, and the one place that may open a database by path
# beneath a folder it holds.
LAYER = (
    'platform/core/BeneathRoot.cpp',
    'platform/system/HeldFolder.cpp',
    'platform/system/HeldMove.cpp',
    'platform/system/OwnWrite.cpp',
    # The layer's opens that write nothing: to read (a writing flag is
    # refused), a regular file to read, and a handle (O_PATH) that names an
    # item without opening it.
    'platform/core/ReadingOpen.cpp',
    'platform/core/RegularFileOpen.cpp',
    'platform/core/LeafLookup.cpp',
    'platform/system/ItemHandle.cpp',
    # The layer's open of the program's own file beneath a held folder,
    # never through a link (O_NOFOLLOW) and checked on its descriptor.
    'platform/system/OwnFile.cpp',
)
EXCEPTIONS = 'tests/layers/object_calls_allowed.txt'

# What each banned symbol does, and the layer's call to use instead.
BENEATH = 'a held folder and a name (platform/system/HeldFolder.h, OwnWrite.h, platform/core/BeneathRoot.h)'
MOVE = 'kx::moveInto between held folders (platform/system/HeldMove.h)'
FRESH = 'kx::createFreshFileIn or kx::writeOwnFile beneath a held folder (platform/system/OwnWrite.h)'
REMOVE = 'kx::removeOwnName beneath a held folder (platform/system/OwnWrite.h)'
FOLDER = 'kx::HeldFolder::openSubFolder(parent, name, true) (platform/system/HeldFolder.h)'


def _c(names, use):
    return [(re.compile(r'(?:__)?(?:' + '|'.join(names) + r')(?:64)?(?:_2)?$'), None, use)]


# (pattern of the demangled name, the label it is reported and listed by,
# the call to use). A label of None reports the name itself without its
# arguments. The patterns are anchored at the start of the name.
BANNED = (
    # The C library's writers by path (their 64-bit and fortified spellings too).
    *_c(['open', 'openat', 'creat', 'fopen', 'freopen'], FRESH),
    *_c(['rename', 'renameat', 'renameat2'], MOVE),
    *_c(['unlink', 'unlinkat', 'rmdir', 'remove'], REMOVE),
    *_c(['mkdir', 'mkdirat', 'mkfifo', 'mkfifoat', 'mknod', 'mknodat', 'xmknod', 'xmknodat'], FOLDER),
    *_c(['symlink', 'symlinkat', 'link', 'linkat'], BENEATH),
    *_c(['chmod', 'lchmod', 'fchmodat', 'chown', 'lchown', 'fchownat', 'truncate'], BENEATH),
    *_c(['utime', 'utimes', 'lutimes', 'futimesat', 'utimensat'], BENEATH),
    *_c(['setxattr', 'lsetxattr', 'removexattr', 'lremovexattr'],
        'kx::xattr beneath a held folder (on the item\'s descriptor)'),
    *_c(['mkstemp', 'mkstemps', 'mkostemp', 'mkostemps', 'mkdtemp'], FRESH),
    (re.compile(r'syscall$'), None, 'the layer\'s call for what the system call does'),
    (re.compile(r'posix_spawn_file_actions_addopen$'), None,
     'a descriptor opened beneath a held folder, handed to the child (posix_spawn_file_actions_adddup2)'),
    # The framework's.
    (re.compile(r'QSaveFile::QSaveFile\('), 'QSaveFile', FRESH),
    (re.compile(r'QTemporaryFile::QTemporaryFile\('), 'QTemporaryFile', FRESH),
    (re.compile(r'QTemporaryDir::QTemporaryDir\('), 'QTemporaryDir', FOLDER),
    (re.compile(r'QLockFile::QLockFile\('), 'QLockFile', FRESH),
    (re.compile(r'QSettings::QSettings\(QString const&'), 'QSettings with a file', FRESH),
    (re.compile(r'QDir::(mkdir|mkpath|remove|rmdir|rmpath|removeRecursively|rename)\('), None, BENEATH),
    (re.compile(r'QFile(?:Device)?::(remove|rename|copy|link|resize|setPermissions|moveToTrash)\('), None, BENEATH),
    (re.compile(r'QFileDevice::setFileTime\('), None, BENEATH),
    # Empty when the folder TMPDIR names is missing: a name joined to it
    # lands at the top of the file system.
    (re.compile(r'QDir::tempPath\('), None,
     'kx::system::openTemporaryFolder, which refuses a missing one (platform/system/OwnWrite.h)'),
    (re.compile(r'QProcess::(setStandardOutputFile|setStandardErrorFile)\('), None,
     'a descriptor opened beneath a held folder for the child\'s output'),
    # The standard library's.
    (re.compile(r'std::filesystem::(?:__cxx11::)?(create_directory|create_directories|create_directory_symlink|'
                r'create_hard_link|create_symlink|copy|copy_file|copy_symlink|remove|remove_all|rename|resize_file|'
                r'permissions)\('), None, BENEATH),
    (re.compile(r'std::filesystem::(?:__cxx11::)?last_write_time\([^)]*,\s*std::chrono'),
     'std::filesystem::last_write_time', BENEATH),
    (re.compile(r'std::basic_(?:o|)fstream<'), 'std::ofstream', FRESH),
    # The database library's open, which makes the file by path.
    (re.compile(r'sqlite3_open(?:_v2|16)?$'), None, 'kx::SQLiteDatabase on a file made beneath a held folder'),
)


# Reading text as a number: the one strict reader (platform/core/NumberText)
# is the only place that may; the source check (check_number_readers.py)
# holds the spellings a symbol cannot tell (QString's and QVariant's readers
# of typed text).
NUMBER_READER = 'kx::readTypedNumber, the one strict reader (platform/core/NumberText.h)'
NUMBER_BANNED = (
    (re.compile(r'QLocale::to(Double|Float|Int|UInt|Long|ULong|LongLong|ULongLong|Short|UShort)\('), None, NUMBER_READER),
    (re.compile(r'(?:__isoc99_|__isoc23_)?(?:v?sscanf|v?fscanf|scanf|vscanf)$'), None, NUMBER_READER),
    (re.compile(r'(?:__)?(?:strto(?:d|f|ld|l|ll|ul|ull|imax|umax|q|uq)|wcsto\w+|ato(?:f|i|l|ll))(?:_l|_internal)?$'),
     None, NUMBER_READER),
    (re.compile(r'std::from_chars\('), 'std::from_chars', NUMBER_READER),
    (re.compile(r'std::(?:basic_istream<[^>]*>|istream|wistream)::(?:operator>>|_M_extract<)[^)]*\b(?:short|int|long|'
                r'unsigned|float|double|bool)\b'), 'std::istream >> a number', NUMBER_READER),
    (re.compile(r'std::basic_istream<[^>]*>::_M_extract<'), 'std::istream >> a number', NUMBER_READER),
    (re.compile(r'QTextStream::operator>>\((?:short|int|long|unsigned|float|double|qlonglong|qulonglong|char|signed)'),
     'QTextStream >> a number', NUMBER_READER),
)


class Rule:
    """One banned set: the sources exempt from it, its exceptions file, and
    what it says of a call."""

    def __init__(self, name, exempt, table, exceptions, does):
        self.name, self.exempt, self.table, self.exceptions, self.does = name, exempt, table, exceptions, does


WRITES = Rule('writes', LAYER, BANNED, EXCEPTIONS, 'writes by path')
NUMBERS = Rule('numbers', ('platform/core/NumberText.cpp',), NUMBER_BANNED,
               'tests/layers/number_reader_objects_allowed.txt', 'reads text as a number')
RULES = (WRITES, NUMBERS)


def banned(symbol, table=None):
    """(label, use) when the demangled `symbol` is banned by `table` (the
    writers by default), else None."""
    for pattern, label, use in (BANNED if table is None else table):
        if pattern.match(symbol):
            if label:
                return label, use
            if '(' not in symbol:
                # The C library's 64-bit and fortified spellings are one call.
                return re.sub(r'^(?:__)?(.*?)(?:64)?(?:_2)?$', r'\1', symbol), use
            return re.sub(r'\(.*', '', symbol).replace('std::filesystem::__cxx11::', 'std::filesystem::'), use
    return None


def undefined_symbols(objects):
    """{object: set of demangled undefined symbols}, read by one nm per batch."""
    found = {}
    for at in range(0, len(objects), 200):
        batch = objects[at:at + 200]
        out = subprocess.run(['nm', '-C', '--undefined-only', '-A', *batch], check=True, capture_output=True,
                             text=True).stdout
        for name in batch:
            found.setdefault(name, set())
        for line in out.splitlines():
            # "<object>:                 U <symbol>"
            head, sep, rest = line.partition(': ')
            if not sep:
                continue
            parts = rest.split(None, 1)
            if len(parts) == 2 and parts[0] == 'U':
                found.setdefault(head, set()).add(parts[1].strip())
    return found


UNITY_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def production_objects(build, root, layer_map):
    """{object path: [source files relative to root]} of the production
    targets that `layer_map` lists, from the build's compile commands."""
    targets = {entry['name']: entry for entry in layer_map}
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        commands = json.load(f)
    objects = {}
    for command in commands:
        args = command.get('arguments') or shlex.split(command['command'])
        output = command.get('output')
        if not output and '-o' in args:
            output = args[args.index('-o') + 1]
        if not output:
            continue
        out_path = os.path.normpath(os.path.join(command['directory'], output))
        owner = re.search(r'/CMakeFiles/([^/]+)\.dir/', out_path)
        if not owner or owner.group(1) not in targets:
            continue
        source = os.path.normpath(os.path.join(command['directory'], command['file']))
        if re.search(r'/Unity/unity_\d+_\w+\.\w+$', source):
            with open(source, encoding='utf-8') as f:
                sources = [os.path.normpath(p) for p in UNITY_INCLUDE.findall(f.read())]
        else:
            sources = [source]
        relative = [os.path.relpath(s, root) for s in sources]
        # Generated sources (moc, resources) are the build's, not a caller's.
        relative = [s for s in relative if not s.startswith('..') and not s.startswith(os.path.relpath(build, root))]
        if relative and os.path.exists(out_path):
            objects[out_path] = relative
    return objects


def read_exceptions(path):
    """{(file, symbol): reason} and the lines that do not parse."""
    entries, bad = {}, []
    if not os.path.exists(path):
        return entries, bad
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith('#'):
                continue
            parts = [p.strip() for p in text.split(' | ')]
            if len(parts) != 3 or not all(parts):
                bad.append((number, text))
                continue
            entries[(parts[0], parts[2])] = parts[1]
    return entries, bad


def callers_of(obj, symbol):
    """The functions of `obj` whose code refers to `symbol`, read from its
    relocations (no disassembly): an inline function, the standard library's
    among them, has a code section of its own, named for it; a relocation in
    the object's shared text stands for a function of ours (None)."""
    out = subprocess.run(['objdump', '-r', obj], check=True, capture_output=True, text=True).stdout
    sections, current = set(), None
    for line in out.splitlines():
        header = re.match(r'^RELOCATION RECORDS FOR \[(.+)\]:$', line)
        if header:
            current = header.group(1)
        elif re.search(r'\bR_\w+\s+' + re.escape(symbol) + r'(?:[-+]0x[0-9a-f]+)?$', line):
            sections.add(current)
    own = re.compile(r'^\.text\.(_Z\w+)$')
    mangled = sorted(m.group(1) for m in map(own.match, filter(None, sections)) if m)
    names = subprocess.run(['c++filt'], input='\n'.join(mangled), check=True, capture_output=True,
                           text=True).stdout.splitlines() if mangled else []
    return set(names) | ({None} if len(mangled) != len(sections) else set())


# The standard library's own waits (std::atomic's wait and notify, latches,
# semaphores) make the futex system call in code it inlines into its callers:
# that call is no write of ours.
LIBRARY_FUTEX = re.compile(r'^(?:void |bool |int )?std::__detail::__(?:platform_wait|platform_notify|platform_wait_until)')


def library_only(obj, symbol):
    callers = callers_of(obj, symbol)
    return bool(callers) and all(c and LIBRARY_FUTEX.match(c) for c in callers)


def findings(objects, symbols, rule=WRITES):
    """[(sources, label, use, object)] of the symbols `rule` bans, outside
    the sources it exempts."""
    found = []
    for obj, sources in sorted(objects.items()):
        outside = [s for s in sources if s not in rule.exempt]
        if not outside:
            continue
        if len(outside) != len(sources):
            # The layer's calls would pass for its batch-mates'.
            found.append((outside, 'the layer in a unity batch', 'SKIP_UNITY_BUILD_INCLUSION on the layer\'s sources '
                          '(%s)' % ', '.join(s for s in sources if s in rule.exempt), obj))
            continue
        labels = {}
        for symbol in symbols.get(obj, ()):
            hit = banned(symbol, rule.table)
            if hit and not (symbol == 'syscall' and library_only(obj, symbol)):
                labels.setdefault(hit[0], hit[1])
        for label, use in sorted(labels.items()):
            found.append((outside, label, use, obj))
    return found


def check(objects, symbols, exceptions, rule=WRITES, list_unlisted=False, out=sys.stdout):
    """The problems: unlisted calls and exceptions no object needs."""
    exceptions_name = rule.exceptions
    problems = []
    used = set()
    unlisted = []
    for sources, label, use, obj in findings(objects, symbols, rule):
        covering = [(s, label) for s in sources if (s, label) in exceptions]
        if covering:
            used.update(covering)
            continue
        where = sources[0] if len(sources) == 1 else '%s (in a unity batch with %d other sources)' % (sources[0],
                                                                                                   len(sources) - 1)
        unlisted.append((sources[0], label))
        if label == 'the layer in a unity batch':
            problems.append('%s: compiled with the layer: use %s' % (where, use))
            continue
        problems.append('%s: calls %s, which %s: use %s; or, where it must stay, list it in %s as '
                        '"%s | <why> | %s"' % (where, label, rule.does, use, exceptions_name, sources[0], label))
    for (source, label), reason in sorted(exceptions.items()):
        if (source, label) not in used:
            problems.append('%s: lists %s | %s, which no object of that file calls any more: remove the line'
                            % (exceptions_name, source, label))
    if list_unlisted:
        for source, label in sorted(set(unlisted)):
            print('%s | TODO | %s' % (source, label), file=out)
        return [p for p in problems if 'no object' in p]
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--build', required=True)
    parser.add_argument('--root', required=True)
    parser.add_argument('--map', required=True, help='the targets the layer check lists (kx-layers.json)')
    parser.add_argument('--list-unlisted', action='store_true')
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    build = os.path.realpath(args.build)
    with open(args.map, encoding='utf-8') as f:
        layer_map = json.load(f)
    objects = production_objects(build, root, layer_map)
    if not objects:
        print('check_object_calls: no object files of the production targets found under %s' % build)
        return 1
    symbols = undefined_symbols(sorted(objects))
    failed = False
    for rule in RULES:
        exceptions, bad = read_exceptions(os.path.join(root, rule.exceptions))
        problems = ['%s:%d: not "<file> | <why> | <symbol>": %s' % (rule.exceptions, n, t) for n, t in bad]
        problems += check(objects, symbols, exceptions, rule, list_unlisted=args.list_unlisted)
        for problem in problems:
            print(problem)
        if problems:
            failed = True
            print('\n%s: %d problem(s) in %d object files\n' % (rule.name, len(problems), len(objects)))
        else:
            print('%s: %d object files, %d exceptions: none that %s outside its place unlisted'
                  % (rule.name, len(objects), len(exceptions), rule.does))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
