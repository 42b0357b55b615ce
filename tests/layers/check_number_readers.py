#!/usr/bin/env python3
"""Holds every number a person types to the one strict reader.

Reads every source of the programs (app, helper, shared, platform) with its
comments and quoted texts blanked out, and fails on a reading of text as a
number that is not the strict whole-text reader (kx::readTypedNumber):
  - the lenient readers of the framework: kx::numberFromText and
    kx::wholeNumberFromText (the leading number, 0 for none);
  - the C and C++ libraries' readers: std::stod and its kin, strtod, strtol
    and their kin, atof, atoi, sscanf, from_chars;
  - a QLocale reading (toDouble, toInt, ...) in the system's locale:
    QLocale(), QLocale::system(), kx::numberLocale(), or a QLocale variable
    or parameter that is not the C locale;
  - QString's own readers (toInt, toDouble, ...) of typed text: text that
    comes from a text() call (a field, a cell, a combo box), directly or
    through a variable of the same file filled from one.
A call that stays is listed in the exceptions file, one a line:
    <path> | <reason> | <the line's source text, trimmed>
and an entry covers every line of that file with that text, wherever it
moves. An entry that no longer matches a call fails too, so the list stays
the list of what is there.
"""
import argparse
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c', '.mm')
FOLDERS = ('app', 'helper', 'shared', 'platform')
# Where the readers themselves are written.
READER_FILES = ('platform/core/NumberText.h', 'platform/core/NumberText.cpp')

NUMBER_METHOD = r'to(?:Double|Float|Int|UInt|Long|ULong|LongLong|ULongLong|Short|UShort)'
LENIENT = re.compile(r'\b(numberFromText|wholeNumberFromText)\s*\(')
C_LIBRARY = re.compile(
    r'(?<![\w.>])(?:std\s*::\s*)?'
    r'(sto(?:d|f|ld|i|l|ll|ul|ull)|strto(?:d|f|ld|l|ll|ul|ull|imax|umax)|wcsto(?:d|f|ld|l|ll|ul|ull)'
    r'|ato(?:f|i|l|ll)|v?sscanf|v?fscanf|scanf|from_chars)\s*\(')
SYSTEM_LOCALE = re.compile(
    r'(QLocale\s*\(\s*\)|QLocale\s*::\s*system\s*\(\s*\)|numberLocale\s*\(\s*\))\s*\.\s*(' + NUMBER_METHOD + r')\s*\(')
LOCALE_VARIABLE = re.compile(r'\bQLocale\s*(?:const\s*)?&?\s*(\w+)\s*(=\s*[^;,]*|[;,)({])')
C_LOCALE = re.compile(r'QLocale\s*::\s*c\s*\(\s*\)|QLocale\s*\(\s*QLocale\s*::\s*C\s*\)')
NUMBER_CALL = re.compile(r'(\.|->)\s*(' + NUMBER_METHOD + r')\s*\(')
TEXT_CALL = re.compile(r'\b(?:text|currentText|toPlainText|displayText|selectedText|valueText|stringValue)\s*\(')
# A variable filled from an expression: `T name = e;`, `name = e;`,
# `name += e;`, `name.append(e)`, `T name(e)` and `for (T name : e)`.
FILLED = [
    re.compile(r'\b(\w+)\s*(?:\+?=)(?!=)\s*([^;]*);'),
    re.compile(r'\b(\w+)\s*\.\s*(?:append|prepend|insert)\s*\(([^;]*)\)\s*;'),
    re.compile(r'\b(?:QString|QStringView|QByteArray|auto)\s*&?\s*(\w+)\s*[({]([^;]*)[)}]\s*;'),
    # The text parameter of a handler connected to a text change:
    # `&QComboBox::currentTextChanged, this, [](const QString& value)`.
    re.compile(r'&\w+::(?:currentText|text)(?:Changed|Edited)\b[^;]*?\[[^\]]*\]\s*\(\s*(?:const\s+)?QString\s*&?\s*(\w+)\s*\)()'),
]
RANGE_FOR = re.compile(r'\bfor\s*\(')


# What blank() turns into blanks: a raw text, a line or block comment, a
# quoted text or a character literal (a quote after a digit separates
# digits, 1'000, and opens nothing).
TOKENS = re.compile(r'''(?P<raw>(?<![0-9A-Za-z_])(?:u8|u|U|L)?R"(?P<delim>[^()\\\s"]{0,16})\([\s\S]*?\)(?P=delim)")'''
                    r'''|(?P<line>//[^\n]*)|(?P<block>/\*[\s\S]*?(?:\*/|\Z))'''
                    r'''|(?P<quoted>"(?:\\.|[^"\\\n])*"?)|(?<![0-9A-Za-z_])(?P<char>'(?:\\.|[^'\\\n])*'?)''')


def blank(text):
    """The source with comments, quoted texts and character literals turned
    into blanks, line breaks kept, so that a match's line is its line."""
    def spaces(m):
        token = m.group(0)
        inner = re.sub(r'[^\n]', ' ', token)
        if m.group('quoted') or m.group('char') or m.group('raw'):
            return token[0] + inner[1:-1] + token[-1] if len(token) > 1 else token
        return inner
    return TOKENS.sub(spaces, text)


def receiver(code, dot):
    """The expression before the `.` or `->` at `dot`: names, calls and
    subscripts joined by `.`, `->` and `::`."""
    i = dot
    while True:
        while i > 0 and code[i - 1].isspace():
            i -= 1
        if i > 0 and code[i - 1] in ')]':
            depth = 0
            while i > 0:
                i -= 1
                if code[i] in ')]':
                    depth += 1
                elif code[i] in '([':
                    depth -= 1
                    if depth == 0:
                        break
            continue
        start = i
        while i > 0 and (code[i - 1].isalnum() or code[i - 1] == '_'):
            i -= 1
        if i == start:
            break
        j = i
        while j > 0 and code[j - 1].isspace():
            j -= 1
        if code[j - 2:j] in ('->', '::'):
            i = j - 2
        elif j > 0 and code[j - 1] == '.':
            i = j - 1
        else:
            break
    return code[i:dot].strip()


def without_arguments(chain):
    """The chain with what its calls and subscripts are given left out, so
    that only its own links count: `form.match(text)` is not text."""
    out, depth = [], 0
    for c in chain:
        if c in ')]':
            depth -= 1
        if depth == 0:
            out.append(c)
        if c in '([':
            depth += 1
    return ''.join(out)


def is_typed(expression, names):
    """Whether an expression's value is typed text: its last chain of names,
    calls and subscripts has a text() call as a link, or begins with a name
    that holds typed text."""
    expression = expression.strip()
    chain = without_arguments(receiver(expression, len(expression)))
    if TEXT_CALL.search(chain):
        return True
    head = re.match(r'\w+', chain)
    return bool(head) and head.group(0) in names


def typed_names(code):
    """The names of the file that hold typed text: filled from a text() call,
    or from a name that does, to a fixed point."""
    fills = []
    for pattern in FILLED:
        for m in pattern.finditer(code):
            fills.append((m.group(1), m.group(2)))
    # `for (T name : expression)`: its parentheses taken whole.
    for m in RANGE_FOR.finditer(code):
        depth, i = 1, m.end()
        while i < len(code) and depth:
            depth += {'(': 1, ')': -1}.get(code[i], 0)
            i += 1
        head = without_arguments(code[m.end():i - 1])
        colon = re.search(r'(?<!:):(?!:)', head)
        if colon:
            name = re.search(r'(\w+)\s*$', head[:colon.start()])
            inner = code[m.end():i - 1]
            at = re.search(r'(?<!:):(?!:)', inner)
            if name and at:
                fills.append((name.group(1), inner[at.end():]))
    names = set()
    while True:
        grown = set(names)
        for name, expression in fills:
            if name not in grown and (expression == '' or is_typed(expression, grown)):
                grown.add(name)
        if grown == names:
            return names
        names = grown


def system_locale_names(code):
    names = set()
    for m in LOCALE_VARIABLE.finditer(code):
        name, rest = m.group(1), m.group(2)
        if name in ('c', 'system') or C_LOCALE.search(rest):
            continue
        names.add(name)
    return names


# A locale made for the call, with an argument: a reading in it is lenient
# unless it is the C locale.
MADE_LOCALE = re.compile(r'\bQLocale\s*\((?!\s*QLocale\s*::\s*C\s*\))[^();]+(?:\([^();]*\)[^();]*)*\)\s*\.\s*('
                         + NUMBER_METHOD + r')\s*\(')
# A function of the file whose text parameter it reads as a number: a call
# of it with typed text reads the typed text.
FUNCTION = re.compile(r'\b(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?(?:noexcept\s*)?(?:->\s*[\w:<>]+\s*)?\{')
TEXT_PARAMETER = re.compile(r'\b(?:QString|QStringView|QByteArray)\s*(?:const\s*)?&?\s*(\w+)\s*(?:,|$|=)')


def body_of(code, brace):
    """The text of the block that opens at `brace`."""
    depth = 0
    for i in range(brace, len(code)):
        depth += {'{': 1, '}': -1}.get(code[i], 0)
        if depth == 0:
            return code[brace + 1:i]
    return code[brace + 1:]


def number_reading_helpers(code):
    """{function name: index of the text parameter it reads as a number}."""
    helpers = {}
    for m in FUNCTION.finditer(code):
        if m.group(1) in ('if', 'for', 'while', 'switch', 'catch', 'return'):
            continue
        parameters = [p.strip() for p in m.group(2).split(',')]
        body = body_of(code, m.end() - 1)
        for index, parameter in enumerate(parameters):
            name = TEXT_PARAMETER.search(parameter + ',')
            if name and re.search(r'\b' + re.escape(name.group(1)) + r'\s*(?:\.|->)\s*' + NUMBER_METHOD + r'\s*\(', body):
                helpers[m.group(1)] = index
    return helpers


def arguments_at(code, open_paren):
    """The top-level arguments of the call whose parenthesis is at `open_paren`."""
    args, depth, start = [], 0, open_paren + 1
    for i in range(open_paren, len(code)):
        c = code[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth == 0:
                args.append(code[start:i])
                return args
        elif c == ',' and depth == 1:
            args.append(code[start:i])
            start = i + 1
    return args


def line_of(code, offset):
    return code.count('\n', 0, offset) + 1


def calls(path, text):
    """(line, rule) of every lenient reading in one file's text."""
    code = blank(text)
    found = []
    if path not in READER_FILES:
        for m in LENIENT.finditer(code):
            found.append((line_of(code, m.start()), 'the lenient reader %s' % m.group(1)))
    for m in C_LIBRARY.finditer(code):
        found.append((line_of(code, m.start()), "the C library's reader %s" % m.group(1)))
    for m in SYSTEM_LOCALE.finditer(code):
        found.append((line_of(code, m.start()), "a reading in the system's locale (%s)" % m.group(2)))
    for m in MADE_LOCALE.finditer(code):
        if not SYSTEM_LOCALE.match(code, m.start()):
            found.append((line_of(code, m.start()), 'a reading in a locale that is not C (%s)' % m.group(1)))
    number_calls = list(NUMBER_CALL.finditer(code))
    locales = system_locale_names(code) if number_calls else set()
    typed = typed_names(code) if number_calls else set()
    for m in number_calls:
        what = receiver(code, m.start())
        if not what:
            continue
        if what in locales:
            found.append((line_of(code, m.start()), 'a reading in a locale that is not C (%s.%s)' % (what, m.group(2))))
        elif is_typed(what, typed):
            found.append((line_of(code, m.start()), 'a reading of typed text (%s)' % m.group(2)))
        else:
            # A variant made of typed text reads it as the text's own reader does.
            variant = re.fullmatch(r'QVariant\s*\((.*)\)', what, re.S)
            if variant and is_typed(variant.group(1), typed):
                found.append((line_of(code, m.start()), 'a reading of typed text (QVariant %s)' % m.group(2)))
    helpers = number_reading_helpers(code) if number_calls else {}
    if helpers:
        typed = typed or typed_names(code)
        for m in re.finditer(r'\b(' + '|'.join(map(re.escape, helpers)) + r')\s*\(', code):
            args = arguments_at(code, code.index('(', m.end() - 1))
            index = helpers[m.group(1)]
            if index < len(args) and args[index].strip() and is_typed(args[index], typed):
                found.append((line_of(code, m.start()), 'typed text handed to %s, which reads it as a number'
                              % m.group(1)))
    return sorted(set(found))


def source_files(root, folders=FOLDERS):
    for folder in folders:
        top = os.path.join(root, folder)
        for base, dirs, files in os.walk(top):
            dirs[:] = sorted(d for d in dirs if not d.startswith('.'))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(base, name), root).replace(os.sep, '/')


class Exceptions:
    def __init__(self, entries):
        self.entries = entries   # (path, text) -> reason

    @classmethod
    def read(cls, path):
        entries, problems = {}, []
        with open(path, encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                if not line.strip() or line.lstrip().startswith('#'):
                    continue
                parts = line.rstrip('\n').split(' | ', 2)
                if len(parts) != 3 or not all(p.strip() for p in parts):
                    problems.append('%s:%d: not "<path> | <reason> | <source text>"' % (path, number))
                    continue
                key = (parts[0].strip(), parts[2].strip())
                if key in entries:
                    problems.append('%s:%d: listed twice: %s' % (path, number, key[1]))
                entries[key] = parts[1].strip()
        return cls(entries), problems


def check(root, exceptions, folders=FOLDERS):
    """The problems, each one line; none when the tree holds."""
    problems = []
    used = set()
    for path in source_files(root, folders):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        lines = text.split('\n')
        for number, rule in calls(path, text):
            source = lines[number - 1].strip()
            key = (path, source)
            if key in exceptions.entries:
                used.add(key)
                continue
            problems.append('%s:%d: %s: read it with kx::readTypedNumber, or list it with its reason: %s'
                            % (path, number, rule, source))
    for key in sorted(set(exceptions.entries) - used):
        problems.append('%s: the listed call is no longer there (remove its line): %s' % key)
    return problems


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', required=True, help='the repository root')
    parser.add_argument('--exceptions', default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             'number_reader_exceptions.txt'))
    parser.add_argument('--list', action='store_true', help='print every call found, listed or not')
    args = parser.parse_args(argv)
    exceptions, problems = Exceptions.read(args.exceptions)
    if args.list:
        for path in source_files(args.root):
            with open(os.path.join(args.root, path), encoding='utf-8', errors='replace') as f:
                text = f.read()
            lines = text.split('\n')
            for number, rule in calls(path, text):
                print('%s:%d: %s: %s' % (path, number, rule, lines[number - 1].strip()))
        return 0
    problems += check(args.root, exceptions)
    for problem in problems:
        print(problem)
    if problems:
        print('%d lenient number reading(s)' % len(problems), file=sys.stderr)
        return 1
    print('every number read from text goes through the strict reader or is listed (%d listed)'
          % len(exceptions.entries))
    return 0


if __name__ == '__main__':
    sys.exit(main())
