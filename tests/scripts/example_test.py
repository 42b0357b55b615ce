"""scripts/example, the main job end to end: from a built tree (KX_PREBUILT) it
builds nothing, shows each step and ends with the app notarized and stapled;
building first, it says so in one line with the folder, then shows the build
tool's status lines (in place on a terminal), and a failed build goes no
further.

The build cases run a copy of the script in a tree of its own beside a
stand-in for cmake, from a build folder whose parts are the real build's.
KX_SOURCE_DIR and KX_BUILD_DIR name the trees.
"""
import fcntl
import os
import pty
import shutil
import struct
import subprocess
import tempfile
import termios
import unittest

from kestrix_test import FAKE_CMAKE, read_lines

SOURCE = os.environ['KX_SOURCE_DIR']
BUILD = os.environ['KX_BUILD_DIR']

# The script's own lines, in the order of the road.
STEPS = ['== Work folder: ', '== kxhelper ', '== kxhelper exit status: 0', '== Signed result: ',
         '== codesign --verify --deep --strict -v', '== spctl --assess -vvv --type exec',
         '== codesign exit 0, spctl exit 3 (3: not notarized yet)', '== ditto -c -k --keepParent',
         '== kx-notary add-account', '== xcrun notarytool submit', '== xcrun stapler staple Sample.app',
         '== spctl --assess -vvv --type exec', '== spctl exit 0', '== Work folder kept: ']

STATUS = ['[1/3] Building CXX object helper/CMakeFiles/kxhelper.dir/AppVerification.cpp.o',
          '[2/3] Linking CXX executable bin/kxhelper',
          '[3/3] Generating the stand-ins of the system tools in toolbox/usr/bin']
WORK = '[0/3] Re-checking globbed directories...\n' + STATUS[0] + '\nnote: a line of the compiler\n' + \
    '\n'.join(STATUS[1:]) + '\n'
NOTHING = '[0/1] Re-checking globbed directories...\nninja: no work to do.\n'


def environment_for(tmp, **changes):
    environment = {name: value for name, value in os.environ.items() if not name.startswith(('KX_', 'NINJA'))}
    environment.update(HOME=os.path.join(tmp, 'user'), TMPDIR=os.path.join(tmp, 'tmp'))
    environment.update(changes)
    os.makedirs(environment['HOME'], exist_ok=True)
    os.makedirs(environment['TMPDIR'], exist_ok=True)
    return environment


def fake_cmake(folder, record):
    os.makedirs(folder)
    path = os.path.join(folder, 'cmake')
    with open(path, 'w') as f:
        f.write(FAKE_CMAKE)
    os.chmod(path, 0o755)
    return folder


def run_on_terminal(arguments, environment, columns):
    """Runs arguments with a terminal of the given width as standard output
    and error; returns the exit status and what the terminal got."""
    leader, follower = pty.openpty()
    fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack('HHHH', 24, columns, 0, 0))
    # Line ends as written: no CR added before each LF.
    attributes = termios.tcgetattr(follower)
    attributes[1] &= ~termios.OPOST
    termios.tcsetattr(follower, termios.TCSANOW, attributes)
    process = subprocess.Popen(arguments, env=environment, stdin=subprocess.DEVNULL, stdout=follower,
                               stderr=follower, cwd=environment['TMPDIR'])
    os.close(follower)
    got = b''
    while True:
        try:
            chunk = os.read(leader, 65536)
        except OSError:  # EIO: the terminal's last writer is gone
            break
        if not chunk:
            break
        got += chunk
    os.close(leader)
    return process.wait(timeout=300), got.decode()


class ExampleTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix='kestrix-example-test-')
        self.addCleanup(scratch.cleanup)
        self.tmp = scratch.name
        self.record = os.path.join(self.tmp, 'calls.jsonl')

    def assert_road(self, out):
        """Each step's line in order, the expected verdict before notarization
        not called a failure, and the notarized app at the end."""
        lines = out.splitlines()
        at = 0
        for step in STEPS:
            found = [i for i, line in enumerate(lines[at:], at) if line.startswith(step)]
            self.assertTrue(found, 'no line "%s" after line %d:\n%s' % (step, at, out))
            at = found[0] + 1
        verify = [line for line in lines if line.startswith('Verify:')]
        self.assertEqual(len(verify), 3, out)
        self.assertIn('Not notarized yet, so the assessment rejects it, as expected: rejected', verify[1])
        self.assertNotIn('Failed', '\n'.join(verify))
        self.assertTrue(verify[2].endswith('Accepted (Unnotarized).'), verify[2])
        self.assertIn('source=Notarized Developer ID', out)
        # The work folder, kept for a look, is the one named at the start, in TMPDIR.
        work = lines[0][len('== Work folder: '):].split(' (')[0]
        self.assertEqual(os.path.dirname(work), os.path.join(self.tmp, 'tmp'))
        self.assertTrue(os.path.isfile(os.path.join(work, 'Out/Sample.app/Contents/_CodeSignature/CodeResources')))

    def test_from_a_built_tree_builds_nothing_and_ends_notarized(self):
        tools = fake_cmake(os.path.join(self.tmp, 'tools'), self.record)
        environment = environment_for(self.tmp, KX_PREBUILT=BUILD, FAKE_RECORD=self.record,
                                      PATH=tools + os.pathsep + os.environ['PATH'])
        done = subprocess.run([os.path.join(SOURCE, 'scripts/example')], env=environment, cwd=self.tmp,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertTrue(done.stdout.startswith('== Work folder: '), done.stdout)
        self.assert_road(done.stdout)
        self.assertEqual(read_lines(self.record), [])
        self.assertFalse(os.listdir(os.path.join(self.tmp, 'user')))

    def test_building_first_says_where_and_shows_the_status_lines(self):
        repo = os.path.join(self.tmp, 'repo')
        os.makedirs(os.path.join(repo, 'scripts'))
        os.makedirs(os.path.join(repo, 'tests/fixtures'))
        shutil.copy(os.path.join(SOURCE, 'scripts/example'), os.path.join(repo, 'scripts/example'))
        shutil.copytree(os.path.join(SOURCE, 'scripts/lib'), os.path.join(repo, 'scripts/lib'))
        os.symlink(os.path.join(SOURCE, 'tests/fixtures/bundle'), os.path.join(repo, 'tests/fixtures/bundle'))
        build = os.path.join(repo, 'build')
        os.makedirs(build)
        for part in ('bin', 'tests', 'fixtures', 'toolbox'):
            os.symlink(os.path.join(BUILD, part), os.path.join(build, part))
        with open(os.path.join(build, 'CMakeCache.txt'), 'w') as f:
            f.write('CMAKE_CXX_FLAGS_DEBUG:STRING=-g\nCMAKE_C_FLAGS_DEBUG:STRING=-g\n')
        open(os.path.join(build, 'build.ninja'), 'w').close()
        tools = fake_cmake(os.path.join(self.tmp, 'tools'), self.record)
        script = os.path.join(repo, 'scripts/example')
        building = 'example: building what it needs first, in %s (the first time takes a while)' % build
        cut = ['\r\x1b[K' + line[:39] for line in STATUS]
        cases = [
            # name, build output, terminal width (None: a pipe), what is shown of the build
            ('in a log, a line a step', WORK, None,
             building + '\n' + STATUS[0] + '\nnote: a line of the compiler\n' + '\n'.join(STATUS[1:]) + '\n'),
            # In place, cut to the width; another line goes below the status.
            ('on a terminal, in place', WORK, 40,
             building + '\n' + cut[0] + '\nnote: a line of the compiler\n' + ''.join(cut[1:]) + '\n'),
            ('up to date', NOTHING, None, ''),
        ]
        for name, output, columns, shown in cases:
            with self.subTest(name):
                if os.path.exists(self.record):
                    os.remove(self.record)
                environment = environment_for(self.tmp, FAKE_RECORD=self.record, FAKE_BUILD_OUTPUT=output,
                                              KX_JOBS='2', PATH=tools + os.pathsep + os.environ['PATH'])
                if columns:
                    status, out = run_on_terminal([script], environment, columns)
                else:
                    done = subprocess.run([script], env=environment, cwd=self.tmp, stdout=subprocess.PIPE,
                                          stderr=subprocess.STDOUT, text=True, timeout=300)
                    status, out = done.returncode, done.stdout
                self.assertEqual(status, 0, out)
                before, road = out.split('== Work folder: ', 1)
                self.assertEqual(before, shown)
                self.assert_road('== Work folder: ' + road)
                # Configured already: only the build, of the targets the road needs.
                [call] = read_lines(self.record)
                self.assertEqual(call[:2], ['--build', build])
                self.assertTrue({'kxhelper', 'kx-notary', 'tool_notarytool', 'tool_stapler'} <= set(call))

        with self.subTest('a failed build'):
            environment = environment_for(self.tmp, FAKE_RECORD=self.record, FAKE_BUILD_STATUS='1',
                                          FAKE_BUILD_OUTPUT=STATUS[0] + '\nFAILED: AppVerification.cpp.o\n',
                                          PATH=tools + os.pathsep + os.environ['PATH'])
            done = subprocess.run([script], env=environment, cwd=self.tmp, capture_output=True, text=True,
                                  timeout=300)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn('FAILED: AppVerification.cpp.o', done.stderr)
            self.assertNotIn('== ', done.stdout)


if __name__ == '__main__':
    unittest.main()
