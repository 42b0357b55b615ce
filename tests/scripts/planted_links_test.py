"""The tests' planted links stay in their own scratch folders: no test under
tests/ makes a link whose target, written out in the call, is an absolute
path (/etc, /usr, /tmp, ...) or climbs more than MOST_CLIMBS levels ("..").
A test whose code under test regressed to follow such a link would write or
remove through it outside the test's folder, as root in CI; a link that
leads "outside" leads to a victim the test made in its own scratch folder,
named by a path built from that folder, which this check does not flag.

What is looked at, line by line: QFile::link, makeLink, makeSymbolicLink,
::symlink and symlinkat calls in C++, os.symlink and Path.symlink_to in
Python, "ln -s" in shell text. Only a target written as a literal is judged;
a target built from a variable is the test's own path. A link that must lead
outside (a disk image's link to /Applications kept as the image holds it, a
KX_ROOT set to "/" to see the machine's own root refused) carries the
comment "link-outside: <why>" on its line or the line above.

This reads the source only; every suite is also checked as it runs, for
links made by any means (a helper, a tool it starts): see
tests/support/LinkCheckShim.c and tests/support/links-outside.txt."""
import os
import re
import unittest
from pathlib import Path

TESTS = Path(os.environ.get('KX_SOURCE_DIR', Path(__file__).resolve().parents[2])) / 'tests'

# The deepest climb a test's link may make: the suite's scratch folders lie
# deeper than this below a folder of the test's own (tests/support/Sandbox,
# BeneathRootTest's root).
MOST_CLIMBS = 5

# A call that makes a link, and its target when that is a string literal.
CALLS = re.compile(
    r'(?:QFile::link|makeLink|makeSymbolicLink|::symlink|symlinkat|os\.symlink)\s*\(\s*'
    r'(?:QStringLiteral\(|QString\(|QByteArray\()?\s*[rbu]?["\']([^"\']*)["\']'
    r'|(?:Path|PurePath)\([^)]*\)\.symlink_to\(\s*["\']([^"\']*)["\']'
    r'|\bln\s+-[a-zA-Z]*s[a-zA-Z]*\s+["\']?([^\s"\'$]+)')
# makeLink(name, target) and similar take the target second.
TARGET_SECOND = re.compile(r'(?:makeLink|makeSymbolicLink)\s*\(\s*[^,]+,\s*(?:QStringLiteral\()?\s*"([^"]*)"')
ALLOWED = 'link-outside:'
SUFFIXES = {'.cpp', '.h', '.py', '.sh', '.cmake'}


def climbs(target):
    """How many levels above its own folder the target reaches at most."""
    depth = highest = 0
    for part in target.split('/'):
        if part == '..':
            depth += 1
            highest = max(highest, depth)
        elif part not in ('', '.'):
            depth -= 1
    return highest


def judged(target):
    """Why the target leads outside a test's folder, or None."""
    if target.startswith('/'):
        return 'an absolute path'
    if climbs(target) > MOST_CLIMBS:
        return f'a climb of {climbs(target)} levels (at most {MOST_CLIMBS})'
    return None


def findings(root=TESTS):
    found = []
    for path in sorted(root.rglob('*')):
        if path.suffix not in SUFFIXES or not path.is_file() or path.resolve() == Path(__file__).resolve():
            continue
        lines = path.read_text(errors='replace').splitlines()
        for number, line in enumerate(lines, 1):
            if ALLOWED in line or (number > 1 and ALLOWED in lines[number - 2]):
                continue
            targets = [t for m in CALLS.finditer(line) for t in m.groups() if t]
            targets += TARGET_SECOND.findall(line)
            for target in targets:
                reason = judged(target)
                if reason:
                    found.append(f'{path.relative_to(root.parent)}:{number}: a link to {target!r}, {reason}')
    return found


class PlantedLinksTest(unittest.TestCase):
    def test_no_test_links_outside_its_scratch_folder(self):
        self.assertEqual(findings(), [], 'lead each link to a victim in the test\'s own scratch folder, or say '
                                          f'why it must lead outside with "{ALLOWED} <why>"')

    def test_the_check_finds_what_it_is_for(self):
        for line, expected in [
            ('ASSERT_TRUE(QFile::link("/etc/passwd", app + "/x"));', 'an absolute path'),
            ('m_root->makeLink("bin/elsewhere", "/usr/share");', 'an absolute path'),
            ('ASSERT_EQ(::symlink("/tmp", path), 0);', 'an absolute path'),
            ('os.symlink("/etc", os.path.join(work, "x"))', 'an absolute path'),
            ('run("sh", "-c", "ln -s /usr/share x")', 'an absolute path'),
            ('r.makeLink("x", "../../../../../..");', 'a climb of 6 levels (at most 5)'),
            ('QFile::link("../../../../../../../etc/passwd", evil);', 'a climb of 7 levels (at most 5)'),
        ]:
            with self.subTest(line=line):
                targets = [t for m in CALLS.finditer(line) for t in m.groups() if t] + TARGET_SECOND.findall(line)
                reasons = [judged(t) for t in targets if judged(t)]
                self.assertEqual(reasons[:1], [expected], line)
        for line in ['QFile::link(scratch() + "/outside.txt", link);', 'r.makeLink("x", "../../..");',
                     'os.symlink("Versions/Current/Demo", p)', 'QFile::link(victim, m_app + "/x");']:
            with self.subTest(line=line):
                targets = [t for m in CALLS.finditer(line) for t in m.groups() if t] + TARGET_SECOND.findall(line)
                self.assertEqual([t for t in targets if judged(t)], [], line)


if __name__ == '__main__':
    unittest.main()
