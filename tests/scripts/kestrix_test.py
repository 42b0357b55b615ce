"""scripts/kestrix: the emulated Mac it keeps (made once and reused, KX_MAC
honoured, a half-made one made again, an older one completed, someone else's
folder left alone) and the release road on it (the notary authority, Xcode,
kx-notary: notarized and stapled); when it configures and builds; and the
program it starts there offscreen, given Sample.app.

The folder tests start a stand-in that records how it was started, from a
build folder whose other parts are the real build's; the build tests run a
copy of the script beside stand-ins for cmake and the set-up; the program test
starts the real program. KX_SOURCE_DIR and KX_BUILD_DIR name the trees.
"""
import glob
import json
import os
import plistlib
import shutil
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


def mac_environment(mac):
    """The emulated Mac's environment, as scripts/kestrix exports it."""
    environment = {name: value for name, value in os.environ.items() if not name.startswith('KX_')}
    environment.update(HOME=mac + '/home', KX_ROOT=mac + '/root', KX_TOOLBOX=mac + '/toolbox',
                       KX_MACOS_VERSION='14.5')
    return environment


def base_environment(home):
    environment = {name: value for name, value in os.environ.items()
                   if not name.startswith('KX_') and name not in ('DISPLAY', 'WAYLAND_DISPLAY')}
    environment.update(HOME=home, QT_QPA_PLATFORM='offscreen')
    return environment


def stand_in_build(build, record):
    """A build folder of the real build's parts, with a stand-in for the program that writes to record."""
    program_folder = os.path.join(build, 'bundles', 'Kestrix.app', 'Contents', 'MacOS')
    os.makedirs(program_folder)
    for part in ('bin', 'tests', 'fixtures', 'toolbox', 'system-resources'):
        os.symlink(os.path.join(BUILD, part), os.path.join(build, part))
    program = os.path.join(program_folder, 'Kestrix')
    with open(program, 'w') as f:
        f.write(STAND_IN.format(record=record))
    os.chmod(program, 0o755)
    return build


class FolderTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix='kestrix-script-')
        self.addCleanup(self.scratch.cleanup)
        self.tmp = self.scratch.name
        self.record = os.path.join(self.tmp, 'started.jsonl')
        # The real build's parts, with a stand-in for the program.
        self.build = stand_in_build(os.path.join(self.tmp, 'build'), self.record)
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
        keychains = [('root/System/Library/Keychains/TimestampAuthority.keychain', 'tsa'),
                     ('home/Library/Keychains/login.keychain-db', 'developer-id-application')]
        for folder, name in keychains:
            for extension in ('.pem', '.key'):
                mine = os.path.join(mac, folder, name + extension)
                self.assertEqual(read_bytes(mine), read_bytes(os.path.join(BUILD, 'fixtures/certs', name + extension)))
            self.assertEqual(os.stat(os.path.join(mac, folder, name + '.key')).st_mode & 0o077, 0, name)
        self.assertEqual(os.stat(mac).st_mode & 0o077, 0)
        self.assertTrue(os.path.exists(os.path.join(mac, 'root/System/Library/Keychains/SystemRootCertificates.keychain')))
        self.assert_release_machine(mac)

    def run_in_mac(self, mac, tool, arguments, input=None):
        return subprocess.run([os.path.join(mac, 'toolbox', tool), *arguments], env=mac_environment(mac),
                              cwd=self.work, input=input, capture_output=True, text=True, timeout=120)

    def assert_release_machine(self, mac):
        # The Developer ID Installer identity that signs the installer
        # package, beside the application's; the notary authority the local
        # service signs tickets with; Xcode with its licence agreed, where the
        # program's checks find it and xcrun finds altool and the transporter.
        for folder, name in (('home/Library/Keychains/login.keychain-db', 'developer-id-installer'),
                             ('root/System/Library/Keychains/NotaryAuthority.keychain', 'notary')):
            for extension in ('.pem', '.key'):
                self.assertEqual(read_bytes(os.path.join(mac, folder, name + extension)),
                                 read_bytes(os.path.join(BUILD, 'fixtures/certs', name + extension)))
            self.assertEqual(os.stat(os.path.join(mac, folder, name + '.key')).st_mode & 0o077, 0, name)
        with open(os.path.join(mac, 'root/Applications/Xcode.app/Contents/Info.plist'), 'rb') as f:
            self.assertEqual(plistlib.load(f)['CFBundleIdentifier'], 'com.apple.dt.Xcode')
        checks = [('usr/bin/xcode-select', ['-p'], '/Applications/Xcode.app/Contents/Developer\n'),
                  ('usr/bin/xcodebuild', ['-version'], 'Xcode 15.4\nBuild version 15F31d\n'),
                  ('usr/bin/xcodebuild', ['-license', 'check'], '')]
        for tool in ('notarytool', 'altool', 'stapler', 'iTMSTransporter'):
            checks.append(('usr/bin/xcrun', ['-find', tool], '/Applications/Xcode.app/Contents/Developer/usr/bin/%s\n' % tool))
        for tool, arguments, out in checks:
            with self.subTest(' '.join([tool, *arguments])):
                result = self.run_in_mac(mac, tool, arguments)
                self.assertEqual((result.returncode, result.stdout), (0, out), result.stderr)
        # The transporter inside Xcode runs.
        transporter = os.path.join(mac, 'root/Applications/Xcode.app/Contents/Developer/usr/bin/iTMSTransporter')
        self.assertTrue(os.access(transporter, os.X_OK))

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

    def test_release_road_ends_notarized(self):
        # The README's road on the command line of the emulated Mac: sign,
        # zip, an account for the local notary service, submit and wait,
        # staple, and Gatekeeper calls it notarized; then the same for an
        # installer package signed with the Mac's installer identity.
        mac = os.path.join(self.tmp, 'mac')
        result = self.run_script(mac=mac)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("/bin/kx-notary' add-account <apple id> <team id>", result.stdout)
        app = os.path.join(mac, 'home/Desktop/Sample.app')
        signing = ['-f', '-s', 'Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)', '--timestamp',
                   '--options', 'runtime']
        nested = [app + '/Contents/Frameworks/Demo.framework/Versions/A', app + '/Contents/PlugIns/Widget.appex',
                  app + '/Contents/Helpers/sample-tool']
        zip_path = os.path.join(self.work, 'Sample.zip')
        password = 'abcd-efgh-ijkl-mnop\n'
        credentials = ['--apple-id', 'dev@example.com', '--team-id', 'A1B2C3D4E5']
        steps = [('usr/bin/codesign', signing + nested, None), ('usr/bin/codesign', signing + [app], None),
                 ('usr/bin/ditto', ['-c', '-k', '--keepParent', app, zip_path], None)]
        for tool, arguments, given in steps:
            done = self.run_in_mac(mac, tool, arguments, given)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        account = subprocess.run([os.path.join(self.build, 'bin/kx-notary'), 'add-account', 'dev@example.com', 'A1B2C3D4E5'],
                                 env=mac_environment(mac), input=password, capture_output=True, text=True, timeout=120)
        self.assertEqual(account.returncode, 0, account.stderr)
        submitted = self.run_in_mac(mac, 'usr/bin/xcrun', ['notarytool', 'submit', zip_path, *credentials, '--wait'], password)
        self.assertEqual(submitted.returncode, 0, submitted.stderr)
        self.assertTrue(submitted.stdout.endswith('  status: Accepted\n'), submitted.stdout)
        stapled = self.run_in_mac(mac, 'usr/bin/xcrun', ['stapler', 'staple', app])
        self.assertEqual(stapled.returncode, 0, stapled.stdout + stapled.stderr)
        assessed = self.run_in_mac(mac, 'usr/sbin/spctl', ['--assess', '-vvv', '--type', 'exec', app])
        self.assertEqual(assessed.returncode, 0, assessed.stderr)
        self.assertIn('source=Notarized Developer ID', assessed.stderr)

        package = os.path.join(self.work, 'Sample.pkg')
        steps = [('usr/bin/productbuild', ['--component', app, '/Applications', '--sign',
                                           'Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)', '--timestamp', package]),
                 ('usr/bin/xcrun', ['notarytool', 'submit', package, *credentials, '--wait']),
                 ('usr/bin/xcrun', ['stapler', 'staple', package]),
                 ('usr/bin/xcrun', ['stapler', 'validate', package]),
                 ('usr/sbin/pkgutil', ['--check-signature', package])]
        said = {}
        for tool, arguments in steps:
            with self.subTest(' '.join([tool, *arguments[:2]])):
                done = self.run_in_mac(mac, tool, arguments, password if 'submit' in arguments else None)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                said[arguments[1] if tool.endswith('xcrun') else arguments[0]] = done.stdout
        self.assertTrue(said['submit'].endswith('  status: Accepted\n'), said['submit'])
        self.assertIn('The validate action worked!', said['validate'])
        self.assertIn('Status: signed by a developer certificate issued by Apple for distribution',
                      said['--check-signature'])
        self.assertIn('1. Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)', said['--check-signature'])

    def test_older_mac_is_completed_and_keeps_the_users_work(self):
        # Folders made by older versions of the script: before the notary
        # authority and Xcode came (an empty mark), and before the installer
        # identity came (mark 2). The next start adds what each lacks, once.
        older = {'': ['root/System/Library/Keychains/NotaryAuthority.keychain', 'root/Applications/Xcode.app',
                      'root/Library/Preferences/com.apple.dt.Xcode.plist',
                      'home/Library/Keychains/login.keychain-db/developer-id-installer.pem',
                      'home/Library/Keychains/login.keychain-db/developer-id-installer.key'],
                 '2': ['home/Library/Keychains/login.keychain-db/developer-id-installer.pem',
                       'home/Library/Keychains/login.keychain-db/developer-id-installer.key']}
        for mark, lacking in older.items():
            with self.subTest(mark=mark):
                mac = os.path.join(self.tmp, 'mac' + mark)
                self.assertEqual(self.run_script(mac=mac).returncode, 0)
                for name in lacking:
                    path = os.path.join(mac, name)
                    shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
                with open(os.path.join(mac, '.kestrix-mac'), 'w') as f:
                    f.write(mark + '\n' if mark else '')
                mine = os.path.join(mac, 'home/Documents/mine.txt')
                with open(mine, 'w') as f:
                    f.write('kept')
                completed = self.run_script(mac=mac)
                self.assertEqual(completed.returncode, 0, completed.stderr)
                self.assertIn('adding what is missing', completed.stderr)
                self.assertNotIn('making', completed.stderr)
                self.assert_complete(mac)
                with open(mine) as f:
                    self.assertEqual(f.read(), 'kept')
                before = listing(mac)
                again = self.run_script(mac=mac)
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertNotIn('adding', again.stderr)
                self.assertEqual(listing(mac), before)

        # An Xcode the user put in an older folder (the first above) is
        # theirs: only what is missing is added.
        mac = os.path.join(self.tmp, 'mac')
        shutil.rmtree(os.path.join(mac, 'root/System/Library/Keychains/NotaryAuthority.keychain'))
        version_plist = os.path.join(mac, 'root/Applications/Xcode.app/Contents/version.plist')
        with open(version_plist, 'wb') as f:
            plistlib.dump({'CFBundleShortVersionString': '14.3', 'ProductBuildVersion': '14E222b'}, f)
        open(os.path.join(mac, '.kestrix-mac'), 'w').close()
        self.assertEqual(self.run_script(mac=mac).returncode, 0)
        with open(version_plist, 'rb') as f:
            self.assertEqual(plistlib.load(f)['CFBundleShortVersionString'], '14.3')
        self.assertTrue(os.path.isfile(os.path.join(mac, 'root/System/Library/Keychains/NotaryAuthority.keychain/notary.key')))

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


FAKE_CMAKE = '''#!/usr/bin/env python3
import json, os, sys
with open(os.environ['FAKE_RECORD'], 'a') as record:
    record.write(json.dumps(sys.argv[1:]) + '\\n')
if sys.argv[1:2] == ['--build']:
    sys.stdout.write(os.environ.get('FAKE_BUILD_OUTPUT', ''))
    sys.exit(int(os.environ.get('FAKE_BUILD_STATUS', '0')))
'''


class BuildTest(unittest.TestCase):
    """When the script configures and what it says about building: a copy of
    it in a tree of its own, beside stand-ins for cmake and the set-up."""

    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix='kestrix-build-')
        self.addCleanup(scratch.cleanup)
        self.tmp = scratch.name
        self.repo = os.path.join(self.tmp, 'repo')
        os.makedirs(os.path.join(self.repo, 'scripts'))
        os.makedirs(os.path.join(self.repo, 'tests/fixtures'))
        shutil.copy(SCRIPT, os.path.join(self.repo, 'scripts/kestrix'))
        shutil.copytree(os.path.join(SOURCE, 'scripts/lib'), os.path.join(self.repo, 'scripts/lib'))
        os.symlink(os.path.join(SOURCE, 'tests/fixtures/bundle'), os.path.join(self.repo, 'tests/fixtures/bundle'))
        self.record = os.path.join(self.tmp, 'calls.jsonl')
        self.started = os.path.join(self.tmp, 'started.jsonl')
        tools = os.path.join(self.tmp, 'tools')
        os.makedirs(tools)
        for name, text in (('cmake', FAKE_CMAKE),
                           ('setup', FAKE_CMAKE.replace('sys.argv[1:]', "['setup'] + sys.argv[1:]"))):
            path = os.path.join(tools if name == 'cmake' else os.path.join(self.repo, 'scripts'), name)
            with open(path, 'w') as f:
                f.write(text)
            os.chmod(path, 0o755)
        self.path = tools + os.pathsep + os.environ['PATH']
        self.build = stand_in_build(os.path.join(self.repo, 'build'), self.started)

    def configured(self, flags):
        with open(os.path.join(self.build, 'CMakeCache.txt'), 'w') as f:
            f.write('CMAKE_CXX_FLAGS_DEBUG:STRING=%s\nCMAKE_C_FLAGS_DEBUG:STRING=%s\n' % (flags, flags))
        open(os.path.join(self.build, 'build.ninja'), 'w').close()

    def start(self, output, status=0, **changes):
        environment = base_environment(os.path.join(self.tmp, 'user'))
        environment.update(PATH=self.path, FAKE_RECORD=self.record, FAKE_BUILD_OUTPUT=output,
                           FAKE_BUILD_STATUS=str(status), KX_MAC=os.path.join(self.tmp, 'mac'), KX_JOBS='2')
        environment.update(changes)
        if os.path.exists(self.record):
            os.remove(self.record)
        return subprocess.run([os.path.join(self.repo, 'scripts/kestrix')], env=environment, cwd=self.tmp,
                              capture_output=True, text=True, timeout=300)

    def calls(self):
        return [' '.join(call[:2]) for call in read_lines(self.record)]

    def test_configures_and_says_building_only_when_needed(self):
        nothing = '[0/2] Re-checking globbed directories...\nninja: no work to do.\n'
        work = '[0/2] Re-checking globbed directories...\n[1/2] Building CXX object a.o\n[2/2] Linking CXX executable bin/Kestrix\n'
        building = 'kestrix: building what it needs first, in %s (the first time takes a while)' % self.build
        cases = [
            # name, configured with, KX_DEBUG_FLAGS, build output, calls, says building
            ('never configured', None, None, work, ['setup', '-S ' + self.repo, '--build ' + self.build], True),
            ('a second start', '-g', None, nothing, ['--build ' + self.build], False),
            ('sources changed', '-g', None, work, ['--build ' + self.build], True),
            ('other flags', '-g', '-g0', nothing, ['-S ' + self.repo, '--build ' + self.build], False),
        ]
        for name, flags, asked, output, calls, says in cases:
            with self.subTest(name):
                for item in ('CMakeCache.txt', 'build.ninja'):
                    if os.path.exists(os.path.join(self.build, item)):
                        os.remove(os.path.join(self.build, item))
                if flags:
                    self.configured(flags)
                changes = {'KX_DEBUG_FLAGS': asked} if asked else {}
                result = self.start(output, **changes)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.calls(), calls)
                self.assertEqual(result.stderr.count(building), 1 if says else 0, result.stderr)
                # Ninja's own lines for nothing to do are not shown; the work is.
                self.assertNotIn('no work to do', result.stderr)
                self.assertEqual('Linking CXX executable bin/Kestrix' in result.stderr, says)
        # The build's target list holds the notary administration tool.
        self.assertIn('kx-notary', read_lines(self.record)[-1])

    def test_a_failed_build_starts_nothing(self):
        self.configured('-g')
        result = self.start('[1/1] Building CXX object a.o\nFAILED: a.o\n', status=1)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('FAILED: a.o', result.stderr)
        self.assertEqual(read_lines(self.started), [])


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

        # What the program says on the way: its output, and its own log of
        # the lines for its developers (the document window's mode among them).
        own_log = os.path.join(mac, 'home/Library/Application Support/com.tarnwell.kestrix4RG2/Logs/Kestrix.log')

        def log_text():
            with open(log_path) as f:
                text = f.read()
            if os.path.isfile(own_log):
                with open(own_log, errors='replace') as f:
                    text += f.read()
            return text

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
        # A build without a document window is broken, not a reason to skip.
        self.assertNotIn(NO_DOCUMENT_WINDOW, log)
        self.assertIn(MODE_LINE, log)
        self.assertTrue(shown(), read_lines(windows))


if __name__ == '__main__':
    unittest.main()
