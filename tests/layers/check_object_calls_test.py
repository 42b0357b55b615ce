#!/usr/bin/env python3
"""The object-call check on spellings a source check misses.

Each file of object_spellings/ is compiled by the build (the object files
are this test's arguments) and says on its first line which call its object
must be caught for, or "nothing". The rest of the cases are the check's own
bookkeeping: exceptions, unity batches and the words of its messages.
"""
import os
import re
import sys
import unittest

import check_object_calls as check

OBJECTS = [a for a in sys.argv[1:] if a.endswith('.o')]
HERE = os.path.dirname(os.path.abspath(__file__))


def spelling_of(obj):
    """The spelling source an object was compiled from."""
    name = os.path.basename(obj)[:-len('.o')]
    return os.path.join('tests/layers/object_spellings', name)


def expected_of(source):
    with open(os.path.join(HERE, 'object_spellings', os.path.basename(source)), encoding='utf-8') as f:
        first = f.readline()
    m = re.match(r'//\s*expect( number)?:\s*(.+?)\s*$', first)
    assert m, source + ' does not say what it expects'
    return (check.NUMBERS if m.group(1) else check.WRITES), m.group(2)


class Spellings(unittest.TestCase):
    def test_every_spelling_is_caught_by_what_its_object_calls(self):
        self.assertGreaterEqual(len(OBJECTS), 15, 'the spellings\' objects are the arguments: %r' % OBJECTS)
        symbols = check.undefined_symbols(OBJECTS)
        for obj in OBJECTS:
            source = spelling_of(obj)
            rule, expected = expected_of(source)
            with self.subTest(source=source):
                labels = {label for _, label, _, _ in check.findings({obj: [source]}, symbols, rule)}
                if expected == 'nothing':
                    self.assertEqual(labels, set())
                    self.assertEqual([f for r in check.RULES for f in check.findings({obj: [source]}, symbols, r)], [])
                else:
                    self.assertIn(expected, labels)
                    problems = check.check({obj: [source]}, symbols, {}, rule)
                    self.assertTrue(any(p.startswith(source + ': calls ' + expected + ', which ' + rule.does + ': use ')
                                        for p in problems), problems)

    def test_a_listed_call_passes_and_a_stale_line_fails(self):
        obj = next(o for o in OBJECTS if 'macro' in o)
        source = spelling_of(obj)
        symbols = check.undefined_symbols([obj])
        self.assertEqual(check.check({obj: [source]}, symbols, {(source, 'unlink'): 'a reason'}), [])
        stale = check.check({obj: [source]}, symbols, {(source, 'unlink'): 'a reason', (source, 'rename'): 'gone'})
        self.assertEqual(len(stale), 1)
        self.assertIn('lists %s | rename' % source, stale[0])
        self.assertIn('remove the line', stale[0])


class Bookkeeping(unittest.TestCase):
    SYMBOLS = {'unity.o': {'unlinkat', 'QString::append(QString const&)'},
               'layer.o': {'renameat2'},
               'mixed.o': {'__open_2', 'open64', 'std::filesystem::__cxx11::path::_M_split_cmpts()'}}

    def test_names_of_one_call_are_one_label(self):
        for symbol, label in [('__open_2', 'open'), ('open64', 'open'), ('__openat64_2', 'openat'),
                              ('renameat2', 'renameat2'), ('fopen64', 'fopen'),
                              ('std::filesystem::__cxx11::path::_M_split_cmpts()', None),
                              ('std::filesystem::remove_all(std::filesystem::__cxx11::path const&)',
                               'std::filesystem::remove_all'),
                              ('std::filesystem::last_write_time(std::filesystem::__cxx11::path const&)', None),
                              ('QFile::remove(QString const&)', 'QFile::remove'),
                              ('QDir::tempPath()', 'QDir::tempPath'),
                              ('QFile::open(QFlags<QIODeviceBase::OpenModeFlag>)', None),
                              ('QSettings::QSettings(QObject*)', None),
                              ('kx::FileItem::remove() const', None), ('fstat', None), ('openpty', None)]:
            with self.subTest(symbol=symbol):
                hit = check.banned(symbol)
                self.assertEqual(hit[0] if hit else None, label)

    def test_a_unity_batch_is_covered_by_any_of_its_sources(self):
        objects = {'unity.o': ['app/a.cpp', 'app/b.cpp']}
        self.assertEqual(check.check(objects, self.SYMBOLS, {('app/b.cpp', 'unlinkat'): 'why'}), [])
        [problem] = check.check(objects, self.SYMBOLS, {})
        self.assertIn('app/a.cpp (in a unity batch with 1 other sources): calls unlinkat', problem)
        self.assertIn('"app/a.cpp | <why> | unlinkat"', problem)
        self.assertIn(check.EXCEPTIONS, problem)

    def test_the_layer_is_not_checked_and_compiles_alone(self):
        self.assertEqual(check.check({'layer.o': ['platform/system/HeldMove.cpp']}, self.SYMBOLS, {}), [])
        [problem] = check.check({'layer.o': ['platform/system/HeldMove.cpp', 'app/a.cpp']}, self.SYMBOLS, {})
        self.assertEqual(problem, 'app/a.cpp: compiled with the layer: use SKIP_UNITY_BUILD_INCLUSION on the layer\'s '
                                  'sources (platform/system/HeldMove.cpp)')

    def test_a_finding_names_the_call_to_use(self):
        problems = check.check({'mixed.o': ['shared/x.cpp']}, self.SYMBOLS, {})
        self.assertEqual(len(problems), 1, problems)
        self.assertIn('shared/x.cpp: calls open, which writes by path: use kx::createFreshFileIn', problems[0])
        [number] = check.check({'n.o': ['app/page.cpp']}, {'n.o': {'QLocale::toInt(QStringView, bool*) const'}}, {},
                               check.NUMBERS)
        self.assertIn('app/page.cpp: calls QLocale::toInt, which reads text as a number: use kx::readTypedNumber', number)
        self.assertIn(check.NUMBERS.exceptions, number)
        self.assertEqual(check.check({'n.o': ['platform/core/NumberText.cpp']},
                                     {'n.o': {'QLocale::toInt(QStringView, bool*) const'}}, {}, check.NUMBERS), [])

    def test_exception_lines_parse_or_are_named(self):
        import tempfile
        with tempfile.TemporaryDirectory(dir=os.environ.get('TMPDIR')) as scratch:
            path = os.path.join(scratch, 'allowed.txt')
            with open(path, 'w', encoding='utf-8') as f:
                f.write('# a comment\n\nshared/x.cpp | a reason | open\nshared/y.cpp: rename  ## old format\n')
            entries, bad = check.read_exceptions(path)
        self.assertEqual(entries, {('shared/x.cpp', 'open'): 'a reason'})
        self.assertEqual([n for n, _ in bad], [4])


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0], '-v'])
