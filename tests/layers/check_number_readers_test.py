"""The number-reader check fails on each lenient reading, keeps its listed
ones by file and text, and fails on the tree as soon as a new one is added."""
import contextlib
import io
import os
import shutil
import tempfile
import unittest

import check_number_readers as check

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)


def run(files, exceptions=''):
    """The check's problems on a tree of these files and exceptions."""
    with tempfile.TemporaryDirectory() as root:
        write(root, files)
        listed = os.path.join(root, 'exceptions.txt')
        with open(listed, 'w', encoding='utf-8') as f:
            f.write(exceptions)
        entries, problems = check.Exceptions.read(listed)
        return problems + check.check(root, entries)


class EachLenientReadingFails(unittest.TestCase):
    def test_each_kind_is_found_on_its_line(self):
        cases = [
            ('the lenient reader', 'double d = kx::numberFromText(field.text());'),
            ('the lenient whole reader', 'auto n = kx::wholeNumberFromText(t, QLocale::c());'),
            ('std::stod', 'double d = std::stod(words);'),
            ('strtol', 'long n = strtol(p, &end, 10);'),
            ('atoi', 'int n = atoi(argv[1]);'),
            ('sscanf', 'sscanf(line, "%d", &n);'),
            ('from_chars', 'std::from_chars(b, e, n);'),
            ('the system locale', 'double d = QLocale().toDouble(s);'),
            ('QLocale::system()', 'int n = QLocale::system().toInt(s, &ok);'),
            ('a locale variable', 'const QLocale here = QLocale::system();\nint n = here.toInt(s);'),
            ('a locale parameter', 'int f(const QLocale& locale, const QString& s) { return locale.toInt(s); }'),
            ('typed text', 'const int n = field->text().trimmed().toInt(&ok);'),
            ('typed text through a name', 'const QString typed = box.currentText();\nint n = typed.toInt();'),
            ('typed text through two names',
             'QString a = edit->text();\nconst QString b = a.trimmed();\ndouble d = b.toDouble(&ok);'),
            ('typed text gathered in a loop',
             'QString digits;\nfor (QChar c : field->text())\n    if (c.isDigit())\n        digits.append(c);\n'
             'const int n = digits.toInt();'),
            ('a text change handler',
             'connect(box, &QComboBox::currentTextChanged, this, [this](const QString& value) {\n'
             '    double d = value.toDouble(&ok); });'),
            ('a locale made for the call', 'double d = QLocale(QLocale::German).toDouble(s);'),
            ('typed text in a variant', 'const QString typed = field->text();\nint n = QVariant(typed).toInt();'),
            ('typed text handed to a reader of the file',
             'int readCount(const QString& words) { return words.toInt(); }\nint n = readCount(field->text());'),
        ]
        for name, body in cases:
            with self.subTest(name):
                problems = run({'app/side/Reader.cpp': '#include "x.h"\n\n' + body + '\n'})
                self.assertEqual(len(problems), 1, problems)
                last = body.split('\n')[-1].strip()
                self.assertIn('app/side/Reader.cpp:%d:' % (2 + len(body.split('\n'))), problems[0])
                self.assertIn(last, problems[0])

    def test_what_is_no_lenient_reading_passes(self):
        body = '\n'.join([
            '// kx::numberFromText(text) and atoi(p) in a comment',
            '/* std::stod(s) in a block',
            '   comment */',
            'const QString note = QStringLiteral("strtod(p) and QLocale().toDouble(s)");',
            'const auto raw = R"(sscanf(line, "%d"))";',
            'double c = QLocale::c().toDouble(s, &ok);',
            'const QLocale plain = QLocale::c();',
            'double p = plain.toDouble(s, &ok);',
            'int v = variant.toInt();',
            'int w = settings.value(key).toInt();',
            'const auto match = form.match(field->text());',
            'int y = match.captured(1).toInt();',
            'QString label = QLocale().toString(count);',
            'const char* t = strtok(line, " ");',
            'auto r = kx::readTypedNumber(field->text(), kx::TypedNumberForm::Whole);',
            'double m = QLocale(QLocale::C).toDouble(s, &ok);',
            'int q = QVariant(json.value(key)).toInt();',
            'int width(const QString& digits) { return digits.size(); }',
            'int z = width(field->text());',
        ])
        self.assertEqual(run({'shared/side/Fine.cpp': body + '\n', 'platform/core/NumberText.cpp':
                              'double numberFromText(const QString& t) { return numberFromText(t, l); }\n'}), [])

    def test_only_the_programs_sources_are_read(self):
        raw = 'int n = atoi(p);\n'
        self.assertEqual(run({'tests/app/ReaderTest.cpp': raw, 'bench/Bench.cpp': raw, 'app/notes.txt': raw}), [])
        self.assertEqual(len(run({'helper/Tool.cpp': raw, 'platform/x/Tool.h': raw, 'shared/Tool.c': raw})), 3)


class ListedCallsStayListed(unittest.TestCase):
    SOURCE = 'int a = 0;\nconst int n = atoi(word);\n'
    ENTRY = 'app/side/Tool.cpp | the tool writes digits only | const int n = atoi(word);\n'

    def test_an_entry_matches_its_file_and_text_wherever_the_line_moves(self):
        self.assertEqual(run({'app/side/Tool.cpp': self.SOURCE}, self.ENTRY), [])
        moved = '\n\n\n// more above\n' + self.SOURCE
        self.assertEqual(run({'app/side/Tool.cpp': moved}, self.ENTRY), [])

    def test_an_entry_does_not_cover_another_file_or_another_text(self):
        problems = run({'app/side/Tool.cpp': self.SOURCE, 'app/side/Other.cpp': self.SOURCE}, self.ENTRY)
        self.assertEqual(len(problems), 1, problems)
        self.assertTrue(problems[0].startswith('app/side/Other.cpp:2:'), problems)
        problems = run({'app/side/Tool.cpp': 'const int n = atoi(word + 1);\n'}, self.ENTRY)
        self.assertEqual(len(problems), 2, problems)
        self.assertIn('no longer there', problems[1])

    def test_an_entry_without_its_call_and_a_malformed_line_fail(self):
        problems = run({'app/side/Tool.cpp': 'int a = 0;\n'}, '# a comment\n\n' + self.ENTRY + 'app/x.cpp | no text\n')
        self.assertEqual(len(problems), 2, problems)
        self.assertIn('exceptions.txt:4: not "<path> | <reason> | <source text>"', problems[0])
        self.assertEqual(problems[1], 'app/side/Tool.cpp: the listed call is no longer there (remove its line): '
                                      'const int n = atoi(word);')


class TheTreeHolds(unittest.TestCase):
    def test_a_raw_call_added_to_a_copy_of_the_tree_fails_and_nothing_else_does(self):
        with tempfile.TemporaryDirectory() as copy:
            for folder in check.FOLDERS:
                shutil.copytree(os.path.join(ROOT, folder), os.path.join(copy, folder),
                                ignore=lambda _, names: [n for n in names if '.' in n and not n.endswith(check.SOURCE_SUFFIXES)])
            exceptions = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'number_reader_exceptions.txt')
            entries, problems = check.Exceptions.read(exceptions)
            self.assertEqual(problems, [])
            self.assertTrue(entries.entries, 'the list holds the calls that stay')
            # Lines added above a listed call keep it listed.
            listed = sorted({path for path, _ in entries.entries})[0]
            with open(os.path.join(copy, listed), encoding='utf-8') as f:
                text = f.read()
            with open(os.path.join(copy, listed), 'w', encoding='utf-8') as f:
                f.write('// moved down\n\n' + text)
            # One new reading of a typed text.
            with open(os.path.join(copy, 'app/pages/advanced/advancedOptionsSettings.cpp'), 'a', encoding='utf-8') as f:
                f.write('\nint typedVersion(const kx::ui::TextField& field) { return field.text().toInt(); }\n')
            with contextlib.redirect_stdout(io.StringIO()):
                found = check.check(copy, entries)
            self.assertEqual(len(found), 1, found)
            self.assertIn('app/pages/advanced/advancedOptionsSettings.cpp:', found[0])
            self.assertIn('a reading of typed text (toInt)', found[0])


if __name__ == '__main__':
    unittest.main()
