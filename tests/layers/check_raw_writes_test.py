"""The raw-write check finds each way to write by path, passes what its
exceptions list, and fails on a new call and on a stale exception."""
import contextlib
import io
import os
import shutil
import tempfile
import unittest

import check_raw_writes

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ALLOWED = os.path.join(HERE, 'raw_writes_allowed.txt')

# Each line a raw write by path, as it is written in a source.
RAW = [
    'QFile out(path); out.open(QIODevice::WriteOnly | QIODevice::Append);',
    'file->open(QFile::ReadWrite);',
    'QSaveFile save(path);',
    'QFile::copy(from, to);',
    'QFile::remove(path);',
    'QFile(path).rename(other);',
    'QFile out(path); out.setPermissions(QFileDevice::ReadOwner);',
    'QDir().mkpath(folder);',
    'dir.removeRecursively();',
    'QDir folder(path); folder.remove(name);',
    'process.setStandardOutputFile(path);',
    'std::ofstream stream(path);',
    'FILE* f = fopen(path, "a");',
    'const int fd = ::open(path, O_WRONLY | O_CREAT, 0644);',
    'int fd = openat(AT_FDCWD, path, O_RDWR);',
    'sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);',
    'sqlite3_open(path, &db);',
    'kx::SQLiteDatabase copy; copy.open(path, true);',
    'std::filesystem::remove_all(path);',
    '::rename(from, to);',
    'std::rename(from.constData(), to.constData());',
    'unlink(path);',
    '::mkdir(path, 0700);',
    'symlink(target, path);',
    'chmod(path, 0600);',
    'kx::TextOutputStream out = kx::TextOutputStream::create(file);',
    'item.remove();',
    'folder.createFolder();',
    'QImageWriter writer(path, "png");',
    'QImage image; image.save(path, "PNG");',
    'kx::xattr::set(path, name, value);',
    # The write mode out of sight of the call: a file object made for the
    # call, a mode in an `auto`, a mode handed in as a parameter.
    'QFile(path).open(QIODevice::WriteOnly);',
    'QSaveFile(path).open(mode);',
    'auto mode = QIODevice::WriteOnly; QFile file(path); file.open(mode);',
    'bool save(QFile& file, QIODevice::OpenMode mode) { return file.open(mode); }',
]

# Lines that write nothing by path, or only beneath a held descriptor.
SOUND = [
    'QFile in(path); in.open(QIODevice::ReadOnly);',
    'QFile in(path); in.open(QIODevice::ReadOnly | QIODevice::Text);',
    'QFile(path).open(QFile::ReadOnly);',
    'QFile held; held.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);',
    'QBuffer buffer(&bytes); buffer.open(QIODevice::WriteOnly);',
    'QDataStream stream(&bytes, QIODevice::WriteOnly);',
    'const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);',
    '::renameat(folder, from, folder, to);',
    'text.remove(QLatin1Char(\'x\'));',
    'list.remove(0);',
    'items.erase(std::remove(items.begin(), items.end(), value), items.end());',
    'bool Thing::remove(const QString& key);',
    'void rename(const QString& name);',
    'remove(key);',
    'sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);',
    'kx::SQLiteDatabase copy; copy.open(path, false);',
    '// QFile::remove(path); in a comment',
    'const QString text = QStringLiteral("QDir().mkpath(folder)");',
    'const int fd = ::open(path, O_RDONLY | O_CLOEXEC);',
    'FILE* f = fopen(path, "r");',
    'painter.save();',
    'QImage image; image.save(&buffer, "PNG");',
    'QImageWriter writer(&buffer, "png");',
    'm_notes.save(field, document);',
]


def tree(files):
    root = tempfile.mkdtemp()
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), 'w') as f:
            f.write(text)
    return root


def run(root, exceptions, *extra):
    out = io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
        status = check_raw_writes.main(['--root', root, '--exceptions', exceptions, *extra])
    return status, out.getvalue()


class Detection(unittest.TestCase):
    def test_each_raw_write_is_found_and_nothing_else(self):
        for line in RAW:
            text = 'void f()\n{\n    ' + line + '\n}\n'
            self.assertEqual(sorted({number for number, _ in check_raw_writes.findings_of(text)}), [3], line)
        for line in SOUND:
            text = 'void f()\n{\n    ' + line + '\n}\n'
            self.assertEqual(check_raw_writes.findings_of(text), [], line)

    def test_a_write_mode_on_a_later_line_of_the_call_is_found_on_its_first(self):
        text = 'void f()\n{\n    if (!out.open(\n            QIODevice::WriteOnly\n            | QIODevice::Truncate))\n        return;\n}\n'
        self.assertEqual([number for number, _ in check_raw_writes.findings_of(text)], [3])


class Exceptions(unittest.TestCase):
    def setUp(self):
        self.root = tree({
            'app/Writer.cpp': 'void f()\n{\n    QFile::remove(path);\n    QFile::remove(path);\n    ::mkdir(made, 0700);\n}\n',
            'platform/core/BeneathRoot.cpp': 'void g() { ::mkdir(path, 0700); }\n',  # the layer itself
            'app/tests/Helper.cpp': 'void h() { ::unlink(path); }\n',
        })
        self.addCleanup(shutil.rmtree, self.root)
        self.allowed = os.path.join(self.root, 'allowed.txt')

    def listed(self, *lines):
        with open(self.allowed, 'w') as f:
            f.write('# a comment\n\n' + ''.join(line + '\n' for line in lines))

    def test_listed_calls_pass_however_the_lines_move(self):
        self.listed('app/Writer.cpp: QFile::remove(path);  ## one reason',
                    'app/Writer.cpp: QFile::remove(path);  ## the second of the same text',
                    'app/Writer.cpp: ::mkdir(made, 0700);  ## made by this run')
        self.assertEqual(run(self.root, self.allowed)[0], 0)
        with open(os.path.join(self.root, 'app/Writer.cpp'), 'r+') as f:
            text = f.read()
            f.seek(0)
            f.write('// moved down\n\n' + text)
        self.assertEqual(run(self.root, self.allowed)[0], 0)

    def test_an_unlisted_call_fails_and_is_printed_ready_to_list(self):
        self.listed('app/Writer.cpp: QFile::remove(path);  ## one reason',
                    'app/Writer.cpp: ::mkdir(made, 0700);  ## made by this run')
        status, out = run(self.root, self.allowed)
        self.assertEqual(status, 1)
        self.assertIn('app/Writer.cpp:4: QFile::remove by path', out)
        status, out = run(self.root, self.allowed, '--list-unlisted')
        self.assertEqual(status, 0)
        self.assertEqual(out, 'app/Writer.cpp: QFile::remove(path);  ## TODO (QFile::remove, line 4)\n')

    def test_a_stale_or_unreasoned_exception_fails(self):
        self.listed('app/Writer.cpp: QFile::remove(path);  ## one reason',
                    'app/Writer.cpp: QFile::remove(path);  ## two',
                    'app/Writer.cpp: ::mkdir(made, 0700);  ## made by this run',
                    'app/Gone.cpp: ::unlink(path);  ## no longer there')
        status, out = run(self.root, self.allowed)
        self.assertEqual(status, 1)
        self.assertIn('listed but not found in app/Gone.cpp: ::unlink(path);', out)
        self.listed('app/Writer.cpp: QFile::remove(path);  ## TODO (QFile::remove, line 3)',
                    'app/Writer.cpp: QFile::remove(path);',
                    'app/Writer.cpp: ::mkdir(made, 0700);  ## made by this run')
        status, out = run(self.root, self.allowed)
        self.assertEqual(status, 1)
        self.assertEqual(out.count('not "<file>: <source line>'), 2)


class TheTree(unittest.TestCase):
    """On a copy of the sources: the exceptions file holds today, a new raw
    write fails, and an exception whose call went fails."""

    def setUp(self):
        # Each source is a link to the tree's own; a case that changes one
        # puts a file of its own in the link's place first.
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        for folder in check_raw_writes.SOURCE_FOLDERS:
            shutil.copytree(os.path.join(ROOT, folder), os.path.join(self.root, folder), copy_function=os.symlink,
                            ignore=lambda _, names: [n for n in names if not n.endswith(check_raw_writes.SOURCE_SUFFIXES)
                                                     and '.' in n])

    def rewrite(self, path, change):
        with open(path) as f:
            text = f.read()
        os.unlink(path)
        with open(path, 'w') as f:
            f.write(change(text))

    def test_the_tree_passes_and_fails_on_a_new_write_and_a_stale_line(self):
        self.assertEqual(run(self.root, ALLOWED)[0], 0)

        self.rewrite(os.path.join(self.root, 'helper/main.cpp'),
                     lambda text: text + '\nvoid leak(const QString& p) { QFile f(p); f.open(QIODevice::WriteOnly); }\n')
        status, out = run(self.root, ALLOWED)
        self.assertEqual(status, 1)
        self.assertIn('helper/main.cpp:', out)
        self.assertIn('write-mode open by path', out)

        with open(ALLOWED) as f:
            first = next(line for line in f if line.strip() and not line.startswith('#'))
        file, _, rest = first.partition(': ')
        text = rest.rpartition(check_raw_writes.SEPARATOR)[0]
        self.rewrite(os.path.join(self.root, file), lambda source: source.replace(text, '/* gone */'))
        status, out = run(self.root, ALLOWED)
        self.assertEqual(status, 1)
        self.assertIn('listed but not found in ' + file, out)


if __name__ == '__main__':
    unittest.main()
