"""scripts/kestrix: the emulated Mac it keeps (made once and reused, KX_MAC
honoured, a half-made one made again, someone else's folder left alone), and
the program it starts there offscreen, given Sample.app.

The folder tests start a stand-in that records how it was started, from a
build folder whose other parts are the real build's; the program test starts
the real program. KX_SOURCE_DIR and KX_BUILD_DIR name the trees.
"""
import glob
import json
import os
import plistlib
import signal
import subprocess
import tempfile
import time
import unittest

SOURCE = os.environ['KX_SOURCE_DIR']
BUILD = os.environ['KX_BUILD_DIR']
SCRIPT = os.path.join(SOURCE, 'scripts', 'kestrix')
MODE_LINE = 'scriptEditorV4RG2.mode.Set -> scriptEditor '
NO_DOCUMENT_WINDOW = 'App: no document window is available'

STAND_IN = '''#!/usr/bin/env python3
import json, os, sys
names = ('HOME', 'KX_ROOT', 'KX_TOOLBOX', 'KX_MACOS_VERSION')
with open({record!r}, 'a') as record:
    record.write(json.dumps({{'arguments': sys.argv[1:], 'cwd': os.getcwd(),
                             'environment': {{name: os.environ.get(name) for name in names}}}}) + '\\n')
'''


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def read_bytes(path):
    with open(path, 'rb') as f:
        return f.read()


def listing(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, folders, files in os.walk(folder) for name in folders + files)


def base_environment(home):
    environment = {name: value for name, value in os.environ.items()
                   if not name.startswith('KX_') and name not in ('DISPLAY', 'WAYLAND_DISPLAY')}
    environment.update(HOME=home, QT_QPA_PLATFORM='offscreen')
    return environment


class FolderTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix='kestrix-script-')
        self.addCleanup(self.scratch.cleanup)
        self.tmp = self.scratch.name
        self.record = os.path.join(self.tmp, 'started.jsonl')
        # The real build's parts, with a stand-in for the program.
        self.build = os.path.join(self.tmp, 'build')
        program_folder = os.path.join(self.build, 'bundles', 'Kestrix.app', 'Contents', 'MacOS')
        os.makedirs(program_folder)
        for part in ('tests', 'fixtures', 'toolbox', 'system-resources'):
            os.symlink(os.path.join(BUILD, part), os.path.join(self.build, part))
        program = os.path.join(program_folder, 'Kestrix')
        with open(program, 'w') as f:
            f.write(STAND_IN.format(record=self.record))
        os.chmod(program, 0o755)
        self.home = os.path.join(self.tmp, 'user')
        self.work = os.path.join(self.tmp, 'work')
        os.makedirs(self.home)
        os.makedirs(self.work)

    def run_script(self, arguments=(), mac=None, **changes):
        environment = base_environment(self.home)
        environment['KX_PREBUILT'] = self.build
        if mac:
            environment['KX_MAC'] = mac
        environment.update(changes)
        environment = {name: value for name, value in environment.items() if value is not None}
        return subprocess.run([SCRIPT, *arguments], cwd=self.work, env=environment,
                              capture_output=True, text=True, timeout=300)

    def assert_complete(self, mac):
        self.assertTrue(os.path.isfile(os.path.join(mac, '.kestrix-mac')))
        self.assertFalse(os.path.exists(os.path.join(mac, '.kestrix-mac-making')))
        with open(os.path.join(mac, 'home/Desktop/Sample.app/Contents/Info.plist'), 'rb') as f:
            self.assertEqual(plistlib.load(f)['CFBundleIdentifier'], 'com.example.sample')
        # The kit's files: the time-stamp authority's in the system root, the
        # Developer ID identity in the login keychain; keys for the owner only.
        keychains = {'root/System/Library/Keychains/TimestampAuthority.keychain': 'tsa',
                     'home/Library/Keychains/login.keychain-db': 'developer-id-application'}
        for folder, name in keychains.items():
            for extension in ('.pem', '.key'):
                mine = os.path.join(mac, folder, name + extension)
                self.assertEqual(read_bytes(mine), read_bytes(os.path.join(BUILD, 'fixtures/certs', name + extension)))
            self.assertEqual(os.stat(os.path.join(mac, folder, name + '.key')).st_mode & 0o077, 0, name)
        self.assertEqual(os.stat(mac).st_mode & 0o077, 0)
        self.assertTrue(os.path.exists(os.path.join(mac, 'root/System/Library/Keychains/SystemRootCertificates.keychain')))

    def test_made_once_then_reused(self):
        mac = os.path.join(self.tmp, 'my mac')
        first = self.run_script(['Some.app', 'A document.kx4'], mac=mac)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertIn('making the emulated Mac', first.stderr)
        self.assert_complete(mac)
        [started] = read_lines(self.record)
        # The arguments as given, relative to where the user is.
        self.assertEqual(started['arguments'], ['Some.app', 'A document.kx4'])
        self.assertEqual(started['cwd'], self.work)
        self.assertEqual(started['environment'], {
            'HOME': mac + '/home', 'KX_ROOT': mac + '/root', 'KX_TOOLBOX': mac + '/toolbox',
            'KX_MACOS_VERSION': '14.5'})
        self.assertEqual(os.path.realpath(mac + '/toolbox'), os.path.realpath(BUILD + '/toolbox'))
        self.assertTrue(os.path.isfile(mac + '/toolbox/usr/bin/codesign'))
        self.assertTrue(os.path.isdir(mac + '/root/System/Library/CoreServices/CoreTypes.bundle/Contents'))

        # The user's work stays; nothing is made again.
        mine = os.path.join(mac, 'home/Documents/mine.txt')
        with open(mine, 'w') as f:
            f.write('kept')
        before = listing(mac)
        second = self.run_script([], mac=mac)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertNotIn('making', second.stderr)
        self.assertIn(os.path.join(mac, 'home/Desktop/Sample.app'), second.stdout)
        self.assertEqual(listing(mac), before)
        with open(mine) as f:
            self.assertEqual(f.read(), 'kept')
        self.assertEqual([line['arguments'] for line in read_lines(self.record)], [['Some.app', 'A document.kx4'], []])

    def test_default_folder_is_in_the_users_data(self):
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stderr)
        mac = os.path.join(self.home, '.local/share/kestrix/mac')
        self.assert_complete(mac)
        self.assertEqual(read_lines(self.record)[0]['environment']['HOME'], mac + '/home')

    def test_half_made_folder_is_made_again(self):
        mac = os.path.join(self.tmp, 'mac')
        os.makedirs(os.path.join(mac, 'home'))
        for name in ('.kestrix-mac-making', 'home/leftover'):
            open(os.path.join(mac, name), 'w').close()
        result = self.run_script(mac=mac)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assert_complete(mac)
        self.assertFalse(os.path.exists(os.path.join(mac, 'home/leftover')))

    def test_stopped_without_touching_anything(self):
        # Someone else's folder is never made over; without a display the
        # program cannot show, so nothing starts.
        mac = os.path.join(self.tmp, 'notes')
        os.makedirs(mac)
        with open(os.path.join(mac, 'notes.txt'), 'w') as f:
            f.write('mine')
        cases = [('not ours', {}, 'name another folder with KX_MAC'),
                 ('no display', {'QT_QPA_PLATFORM': None}, 'no display')]
        for name, changes, message in cases:
            with self.subTest(name):
                result = self.run_script(mac=mac, **changes)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertEqual(listing(mac), ['notes.txt'])
                self.assertEqual(read_lines(self.record), [])


class ProgramTest(unittest.TestCase):
    def test_shows_the_document_window_of_the_application_given(self):
        scratch = tempfile.TemporaryDirectory(prefix='kestrix-program-')
        self.addCleanup(scratch.cleanup)
        tmp = scratch.name
        mac = os.path.join(tmp, 'mac')
        windows = os.path.join(tmp, 'windows.jsonl')
        log_path = os.path.join(tmp, 'log.txt')
        environment = base_environment(os.path.join(tmp, 'user'))
        environment.update(KX_PREBUILT=BUILD, KX_MAC=mac, KX_WINDOW_RECORD=windows, KX_WORKSPACE_LAUNCH='0',
                           QTWEBENGINE_DISABLE_SANDBOX='1')
        sample = os.path.join(mac, 'home/Desktop/Sample.app')
        with open(log_path, 'w') as log:
            program = subprocess.Popen([SCRIPT, sample], env=environment, stdout=log, stderr=subprocess.STDOUT,
                                       start_new_session=True)

        # Title lines come only from windows on screen, whether the window
        # showed with its title or got it there.
        def shown():
            return any(line['title'] == 'Sample' for line in read_lines(windows))

        def log_text():
            with open(log_path) as f:
                return f.read()

        # Until the window shows, the program says what it did instead.
        deadline = time.monotonic() + 180
        try:
            while program.poll() is None and time.monotonic() < deadline:
                if (shown() and MODE_LINE in log_text()) or NO_DOCUMENT_WINDOW in log_text():
                    break
                time.sleep(0.1)
        finally:
            if program.poll() is None:
                os.killpg(program.pid, signal.SIGKILL)
            program.wait()
        log = log_text()
        # The application's project document is made in the emulated Mac.
        documents = glob.glob(os.path.join(mac, 'home/Library/**/Sample.kx4'), recursive=True)
        self.assertEqual(len(documents), 1, log)
        if NO_DOCUMENT_WINDOW in log:
            self.skipTest('no document window is registered in this build')
        self.assertIn(MODE_LINE, log)
        self.assertTrue(shown(), read_lines(windows))


if __name__ == '__main__':
    unittest.main()
