#!/usr/bin/env python3
"""Holds the one way to a file.

A file or folder the programs create, write, append to, replace, rename or
remove is reached through one layer: a held folder (a descriptor checked once)
and a single name beneath it. This check reads every production source
outside that layer and fails on a call that does any of that by path (an API
that walks the path again, following links), and on an exception listed for a
call that is no longer there.

Every exception is one line of the exceptions file:

    <file>: <the call's source line, trimmed>  ## <why it may stay>

A line is matched by its file and its trimmed text, not by its number, so an
edit elsewhere in the file keeps it; the same text twice in a file needs two
lines. With --list-unlisted the check prints, in that format, each call it
found that no line lists (with "TODO" for the reason) and passes.
"""
import argparse
import os
import re
import sys
from collections import Counter, defaultdict

SOURCE_FOLDERS = ('app', 'helper', 'shared', 'platform')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c', '.mm')
# The layer itself: the operations beneath a held folder and the held folders.
LAYER = (
    'platform/core/BeneathRoot.h',
    'platform/core/BeneathRoot.cpp',
    'platform/system/HeldFolder.h',
    'platform/system/HeldFolder.cpp',
    'platform/system/HeldMove.h',
    'platform/system/HeldMove.cpp',
    'platform/system/OwnWrite.h',
    'platform/system/OwnWrite.cpp',
)
SEPARATOR = '  ## '

WRITE_MODE = re.compile(r'\b(?:QIODevice|QIODeviceBase|QFile|QFileDevice|QSaveFile|QTemporaryFile)\s*::\s*'
                        r'(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b')
# A mode spelled as reading only: its flags joined by |.
_READ_FLAG = r'(?:(?:QIODevice|QIODeviceBase|QFile|QFileDevice)\s*::\s*)?(?:ReadOnly|Text|Unbuffered|ExistingOnly)'
READ_ONLY_MODE = re.compile(r'\(?\s*' + _READ_FLAG + r'(?:\s*\|\s*' + _READ_FLAG + r')*\s*\)?')
POSIX_WRITE_FLAG = re.compile(r'\bO_(?:CREAT|WRONLY|RDWR|TRUNC|APPEND)\b')


TOKEN = re.compile(r"""//[^\n]*|/\*.*?(?:\*/|\Z)|(?<![\w])R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"?|(?<![\w])'(?:\\.|[^'\\\n])*'?""",
                   re.S)


def blank(text):
    """The text with comments blanked (`code`), and with string and character
    literals' contents blanked too (`bare`); offsets and lines kept."""
    code, bare = [], []
    at = 0
    for m in TOKEN.finditer(text):
        code.append(text[at:m.start()])
        bare.append(text[at:m.start()])
        token = m.group()
        if token.startswith('/'):
            spaced = re.sub(r'[^\n]', ' ', token)
            code.append(spaced)
            bare.append(spaced)
        else:
            code.append(token)
            first = token.index('"') if token.startswith('R') else 0
            bare.append(token[:first + 1] + re.sub(r'[^\n]', ' ', token[first + 1:-1]) + token[-1:]
                        if len(token) > first + 1 else token)
        at = m.end()
    code.append(text[at:])
    bare.append(text[at:])
    return ''.join(code), ''.join(bare)


def arguments(bare, open_paren):
    """The end of the parenthesised span that starts at `open_paren`."""
    depth = 0
    for k in range(open_paren, len(bare)):
        if bare[k] == '(':
            depth += 1
        elif bare[k] == ')':
            depth -= 1
            if depth == 0:
                return k
    return len(bare)


def declared_names(bare, types):
    """Names declared in the file as one of `types` (values, pointers,
    references, owning pointers)."""
    alternatives = '|'.join(types)
    pattern = re.compile(r'\b(?:' + alternatives + r')\s*(?:>\s*)?[*&]?\s*(\w+)\s*[({;=,)]')
    owned = re.compile(r'(?:unique_ptr|shared_ptr|optional)\s*<\s*(?:' + alternatives + r')\s*>\s*&?\s*(\w+)')
    return set(pattern.findall(bare)) | set(owned.findall(bare))


# A plain call of a C library function: not a member, not another namespace's
# (std::remove is the algorithm), and not a declaration of a function of that
# name (a type or a name before it).
def c_calls(names):
    return re.compile(r'(?<![\w.>:])(::\s*|std\s*::\s*)?\b(' + '|'.join(names) + r')\s*\(')


# Names that are members of our own types too: taken as the C library's only
# when called as ::name or std::name, or with a C string (a path) in hand.
AMBIGUOUS = {'remove', 'rename', 'link', 'open', 'open64', 'truncate'}
C_STRING = re.compile(r'\b(?:encodeName|constData|c_str|toLocal8Bit|data)\s*\(|\bconst\s+char\b')


PATH_CALLS = c_calls(['rename', 'unlink', 'mkdir', 'rmdir', 'link', 'symlink', 'chmod', 'lchmod', 'chown', 'lchown',
                      'truncate', 'remove', 'mkfifo', 'mknod', 'utime', 'utimes', 'lutimes', 'setxattr',
                      'lsetxattr', 'removexattr', 'lremovexattr', 'creat', 'mkstemp', 'mkstemps', 'mkdtemp',
                      'fopen', 'freopen', 'open', 'open64'])
AT_CALLS = c_calls(['renameat', 'renameat2', 'unlinkat', 'mkdirat', 'linkat', 'symlinkat', 'fchmodat', 'fchownat',
                    'utimensat', 'mkfifoat', 'mknodat', 'openat', 'openat2'])
PATH_WORDS = re.compile(r'(?:rename|unlink|mkdir|rmdir|link|chmod|chown|truncate|remove|mkfifo|mknod|utime|setxattr|'
                        r'removexattr|creat|mkstemp|mkdtemp|fopen|open)\s*\(')
DECLARATION_BEFORE = re.compile(r'(?:\b(?!return\b|else\b|do\b|case\b|co_return\b)[A-Za-z_]\w*|>|[*&](?<!&&))\s*$')


def findings_of(text):
    """(line number, kind) of each raw write in a source's text."""
    code, bare = blank(text)
    found = []

    def at(offset, kind):
        found.append((bare.count('\n', 0, offset) + 1, kind))

    def args_of(match_end):
        start = bare.find('(', match_end - 1)
        return start, arguments(bare, start)

    buffers = declared_names(bare, ['QBuffer'])
    files = declared_names(bare, ['QFile', 'QSaveFile', 'QTemporaryFile', 'QFileDevice']) - buffers
    folders = declared_names(bare, ['QDir'])

    def included(offset):
        line_start = bare.rfind('\n', 0, offset) + 1
        return re.match(r'\s*#\s*include\b', bare[line_start:offset]) is not None

    def scan(keywords, pattern, text):
        # Most sources name none of a pattern's words: no need to run it there.
        if not any(word in text for word in keywords):
            return ()
        return re.finditer(pattern, text)

    for m in scan(('QSaveFile', 'QTemporary', 'QLockFile'), r'\bQSaveFile\b|\b(?:QTemporaryFile|QTemporaryDir|QLockFile)\b', bare):
        if not included(m.start()):
            at(m.start(), m.group())
    for m in scan(('fstream',), r'\b(?:std\s*::\s*)?(?:w?o?fstream|basic_o?fstream)\b', bare):
        if not included(m.start()):
            at(m.start(), 'fstream')

    # A write-mode open of a file object (a QBuffer is memory, not a file).
    opened = set()
    for m in scan(('open',), r'(?:\b(\w+)\s*(?:\.|->)|::)\s*open\s*\(', bare):
        start, end = args_of(m.end())
        args = bare[start:end]
        # A descriptor opened elsewhere (where the check sees its open) is no path.
        if WRITE_MODE.search(args) and m.group(1) not in buffers and not re.search(r'\b(?:AutoClose|DontClose)Handle\b', args):
            at(m.start(), 'write-mode open')
            opened.add(m.start())
    # A file object's open whose mode is not spelled read-only in the call
    # (held in a variable, an `auto`, a parameter) is taken as a write; one
    # on a file object made for the call alone as well.
    for m in scan(('open',), r'(?:\b(\w+)|\bQ(?:Save|Temporary)?File\s*\([^;{}]*?\))\s*(?:\.|->)\s*open\s*\(', bare):
        if m.start() in opened or (m.group(1) is not None and m.group(1) not in files):
            continue
        start, end = args_of(m.end())
        args = bare[start + 1:end]
        if ',' in args or not args.strip():
            continue  # a descriptor or stream already open, or the name set before
        if not READ_ONLY_MODE.fullmatch(args.strip()):
            at(m.start(), 'write-mode open')
    # An open mode kept for a later open.
    for m in scan(('OpenMode',), r'\bOpenMode(?:Flag)?s?\b[^;]*', bare):
        if WRITE_MODE.search(m.group()) and not re.search(r'\bopen\s*\(', m.group()):
            at(m.start(), 'write open mode')
    # The framework's path streams and the file object's own changes.
    for m in scan(('Stream',), r'\b(?:TextOutputStream|BinaryStream)\s*::\s*(?:create|append)\s*\(', bare):
        if not DECLARATION_BEFORE.search(bare[max(0, m.start() - 80):m.start()]):
            at(m.start(), 'stream by path')
    for m in scan(('open',), r'\bBinaryStream\s*::\s*open\s*\(', bare):
        start, end = args_of(m.end())
        if re.search(r',\s*true\b', bare[start:end]):
            at(m.start(), 'stream by path')
    for m in scan(('FileAccess',), r'\bFileAccess\s*::\s*(?:ReadWrite|CreateTruncate|Append)\b', bare):
        at(m.start(), 'stream by path')
    for m in scan(('QFile',), r'\b(?:QFile|QFileDevice)\s*::\s*(copy|rename|remove|link|resize|setPermissions|moveToTrash)\s*\(',
                         bare):
        at(m.start(), 'QFile::' + m.group(1))
    for m in scan(('copy', 'rename', 'remove', 'link', 'resize', 'setPermissions', 'moveToTrash'), r'\b(\w+)\s*(?:\.|->)\s*(copy|rename|remove|link|resize|setPermissions|moveToTrash)\s*\(', bare):
        if m.group(1) in files:
            at(m.start(), 'QFile::' + m.group(2))
    for m in scan(('QFile',), r'\bQFile\s*\([^;]*?\)\s*\.\s*(copy|rename|remove|link|resize|setPermissions|moveToTrash)\s*\(',
                         bare):
        at(m.start(), 'QFile::' + m.group(1))
    # Any object's remove() with nothing to remove from it is a file's or an item's.
    for m in scan(('remove',), r'(?:\.|->)\s*remove\s*\(\s*\)', bare):
        at(m.start(), 'remove()')
    for m in scan(('createFolder', 'setLocked', 'setExtensionHidden', 'setModificationDate'), r'(?:\.|->)\s*(?:createFolder|setLocked|setExtensionHidden|setModificationDate)\s*\(', bare):
        at(m.start(), 'item change by path')
    # Folders.
    for m in scan(('mkdir', 'mkpath', 'rmdir', 'rmpath', 'removeRecursively'), r'(?:\.|->|QDir\s*::)\s*(mkdir|mkpath|rmdir|rmpath|removeRecursively)\s*\(', bare):
        at(m.start(), 'QDir::' + m.group(1))
    for m in scan(('remove', 'rename'), r'\b(\w+)\s*(?:\.|->)\s*(remove|rename)\s*\(', bare):
        if m.group(1) in folders:
            at(m.start(), 'QDir::' + m.group(2))
    for m in scan(('QDir',), r'\bQDir\s*\([^;]*?\)\s*\.\s*(remove|rename)\s*\(', bare):
        at(m.start(), 'QDir::' + m.group(1))
    # A database made by path: through the flag, or our own wrapper's create.
    for m in scan(('SQLITE_OPEN_CREATE',), r'\bSQLITE_OPEN_CREATE\b', bare):
        at(m.start(), 'sqlite create')
    databases = declared_names(bare, ['SQLiteDatabase']) if 'SQLiteDatabase' in bare else set()
    for m in scan(('open',), r'\b(\w+)\s*(?:\.|->)\s*open\s*\(', bare):
        start, end = args_of(m.end())
        if m.group(1) in databases and re.search(r',\s*true\s*$', bare[start + 1:end]):
            at(m.start(), 'sqlite create')
    # Pictures written by path (a QBuffer or a device is memory or held).
    for m in scan(('QImageWriter',), r'\bQImageWriter\s+\w+\s*\(\s*(?!&)', bare):
        at(m.start(), 'picture by path')
    pictures = declared_names(bare, ['QImage', 'QPixmap', 'QPicture', 'Picture']) if 'save' in bare else set()
    for m in scan(('save',), r'(?:\b(\w+)|\))\s*(?:\.|->)\s*save\s*\(\s*(?!&|\))', bare):
        if m.group(1) is None or m.group(1) in pictures:
            start, end = args_of(m.end())
            if m.group(1) is not None or re.search(r',\s*"', bare[start:end]):
                at(m.start(), 'picture by path')
    # Extended attributes written by path.
    for m in scan(('xattr',), r'\bxattr\s*::\s*(?:set|remove)\s*\(', bare):
        at(m.start(), 'attribute by path')
    # A process's output into a file by path.
    for m in scan(('setStandard',), r'\bsetStandard(?:Output|Error)File\s*\(', bare):
        at(m.start(), 'process output file')
    # SQLite: a database made or opened through links.
    for m in scan(('sqlite3_open',), r'\bsqlite3_open(?:16|_v2)?\s*\(', bare):
        start, end = args_of(m.end())
        args = bare[start:end]
        if 'sqlite3_open_v2' not in m.group() or 'SQLITE_OPEN_CREATE' in args or 'SQLITE_OPEN_NOFOLLOW' not in args:
            at(m.start(), 'sqlite3_open')
    # std::filesystem.
    for m in scan(('filesystem', 'fs::'), r'\b(?:filesystem|fs)\s*::\s*(create_director(?:y|ies)|create_hard_link|create_symlink|'
                         r'create_directory_symlink|remove|remove_all|rename|copy|copy_file|copy_symlink|resize_file|'
                         r'permissions|last_write_time)\s*\(', bare):
        at(m.start(), 'std::filesystem')
    # The C library by path.
    for m in (PATH_CALLS.finditer(bare) if PATH_WORDS.search(bare) else ()):
        if DECLARATION_BEFORE.search(bare[max(0, m.start() - 80):m.start()]):
            continue
        prefix, name = m.group(1), m.group(2)
        start, end = args_of(m.end())
        if name in AMBIGUOUS and not prefix and not C_STRING.search(code[start:end]):
            continue
        if prefix and prefix.startswith('std') and name == 'remove' and ',' in bare[start:end]:
            continue  # the algorithm
        if name in ('open', 'open64'):
            if POSIX_WRITE_FLAG.search(bare[start:end]):
                at(m.start(), name)
        elif name in ('fopen', 'freopen'):
            if re.search(r'"[^"]*[wa+][^"]*"', code[start:end]):
                at(m.start(), name)
        else:
            at(m.start(), name)
    for m in (AT_CALLS.finditer(bare) if 'at' in bare else ()):
        if DECLARATION_BEFORE.search(bare[max(0, m.start() - 80):m.start()]):
            continue
        start, end = args_of(m.end())
        args = bare[start:end]
        if m.group(2).startswith('openat') and not POSIX_WRITE_FLAG.search(args):
            continue
        if 'AT_FDCWD' in args:
            at(m.start(), m.group(2) + ' by path')
    return sorted(set(found))


def production_sources(root):
    for folder in SOURCE_FOLDERS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            dirnames[:] = sorted(d for d in dirnames if d != 'tests')
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')
                    if path not in LAYER:
                        yield path


def raw_writes(root):
    """Each raw write as (file, trimmed source line, line number, kind)."""
    sites = []
    for path in production_sources(root):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        lines = text.split('\n')
        seen = set()
        for number, kind in findings_of(text):
            if number in seen:
                continue
            seen.add(number)
            sites.append((path, lines[number - 1].strip(), number, kind))
    return sites


def read_exceptions(path):
    """Counter of (file, text) and the problems of the file's own lines."""
    listed = Counter()
    problems = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            head, sep, reason = line.rpartition(SEPARATOR)
            file, colon, text = head.partition(': ')
            if not sep or not colon or not reason.strip() or reason.strip().startswith('TODO'):
                problems.append(f'{path}:{number}: not "<file>: <source line>{SEPARATOR}<reason>": {line}')
                continue
            listed[(file.strip(), text.strip())] += 1
    return listed, problems


def check(root, exceptions):
    sites = raw_writes(root)
    listed, problems = read_exceptions(exceptions)
    found = Counter((file, text) for file, text, _, _ in sites)
    left = Counter(listed)
    unlisted = []
    for file, text, number, kind in sites:
        if left[(file, text)] > 0:
            left[(file, text)] -= 1
        else:
            unlisted.append((file, text, number, kind))
    stale = [(key, count - found[key]) for key, count in listed.items() if count > found[key]]
    return sites, unlisted, stale, problems


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--root', required=True)
    parser.add_argument('--exceptions', default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             'raw_writes_allowed.txt'))
    parser.add_argument('--list-unlisted', action='store_true',
                        help='print the unlisted calls in the exceptions file\'s format and pass')
    args = parser.parse_args(argv)

    sites, unlisted, stale, problems = check(args.root, args.exceptions)
    if args.list_unlisted:
        for file, text, number, kind in unlisted:
            print(f'{file}: {text}{SEPARATOR}TODO ({kind}, line {number})')
        for (file, text), extra in stale:
            print(f'# stale: {file}: {text} (listed {extra} more time(s) than found)', file=sys.stderr)
        return 0

    for problem in problems:
        print(problem)
    for file, text, number, kind in unlisted:
        print(f'{file}:{number}: {kind} by path, not beneath a held folder and not listed: {text}')
    for (file, text), extra in stale:
        print(f'{args.exceptions}: listed but not found in {file}'
              + (f' ({extra} more time(s) than found)' if extra > 1 else '') + f': {text}')
    if problems or unlisted or stale:
        print(f'raw writes: {len(unlisted)} unlisted, {len(stale)} stale, {len(problems)} malformed '
              f'(of {len(sites)} found)')
        return 1
    print(f'raw writes: {len(sites)} found, each listed with its reason')
    return 0


if __name__ == '__main__':
    sys.exit(main())
