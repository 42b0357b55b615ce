"""The driver the end-to-end tests share: a real X server, the real program
started as a user starts it, and the user's hands and eyes on it.

Display is an Xvfb with a window manager, driven with xdotool (windows by
title, keys, clicks, screenshots). Session is one user's session for a test
class: a scratch folder with the user's home, runtime folder and emulated Mac
(KX_MAC), the program started from this build through scripts/kestrix
(KX_PREBUILT) with a window record (KX_WINDOW_RECORD), and the waits on its
windows. A class that mixes in AsNormalUser runs the program as a user without
privileges through setpriv, with the build as that user's own.

Every wait polls what it checks, with a bounded time-out, and raises Step
naming what did not come. KX_SOURCE_DIR and KX_BUILD_DIR name the trees.
"""
import json
import os
import plistlib
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import ImageChops, ImageGrab

SOURCE = os.environ['KX_SOURCE_DIR']
BUILD = os.environ['KX_BUILD_DIR']
SCRIPT = os.path.join(SOURCE, 'scripts', 'kestrix')
SHOTS = os.path.join(BUILD, 'e2e-screenshots')
# What ctest reads as a skip (SKIP_RETURN_CODE): the machine cannot run a case.
SKIPPED = 77

WINDOW_TIMEOUT = 60
# The first start makes the emulated Mac.
MAC_TIMEOUT = 180
# A quit that has not ended the process by then never will.
QUIT_TIMEOUT = 30



def end_session(session):
    """SIGKILL to every process left in the session a program led (its tools lead process
    groups of their own, which a signal to its group does not reach)."""
    for _ in range(5):
        found = []
        for entry in filter(str.isdigit, os.listdir('/proc')):
            try:
                with open('/proc/%s/stat' % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            fields = stat[stat.rindex(')') + 2:].split()
            if fields[0] != 'Z' and int(fields[3]) == session:
                found.append(int(entry))
        if not found:
            return
        for pid in found:
            try:
                os.kill(pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        time.sleep(0.1)

class Step(Exception):
    """A step that did not reach what it waited for."""


def poll(what, check, timeout, interval=0.25):
    """Calls check until it returns something true; raises Step naming what."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Step(f'{what} (waited {timeout} s)')
        time.sleep(interval)


def exactly(title):
    """A pattern for xdotool search --name (POSIX extended) that matches the title as it is."""
    return '^' + ''.join('\\' + c if c in '.[](){}*+?|^$\\' else c for c in title) + '$'


def free_port():
    """A TCP port on the loopback that nothing listens on now."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


def read_jsonl(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


class Display:
    """An Xvfb on a display number it picks itself, with a window manager."""

    def __init__(self, log_folder):
        read_end, write_end = os.pipe()
        self.log = open(os.path.join(log_folder, 'x.log'), 'w')
        # -displayfd: the server takes the first free number and says which,
        # so parallel runs never race for one.
        self.server = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1440x900x24', '-nolisten', 'tcp', '-noreset'],
            pass_fds=(write_end,), stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        os.close(write_end)
        number = b''
        with os.fdopen(read_end, 'rb') as pipe:
            while not number.endswith(b'\n'):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError('Xvfb did not start; see ' + self.log.name)
                number += chunk
        self.name = ':' + number.decode().strip()
        self.wm = subprocess.Popen(['openbox', '--sm-disable'], env=self.environment(), stdout=self.log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        poll('the window manager on ' + self.name,
             lambda: self.run('xprop', '-root', '_NET_SUPPORTING_WM_CHECK').startswith('_NET_SUPPORTING_WM_CHECK(WINDOW)'),
             WINDOW_TIMEOUT)

    def environment(self):
        return dict(os.environ, DISPLAY=self.name)

    def run(self, *arguments, check=False):
        result = subprocess.run(arguments, env=self.environment(), capture_output=True, text=True, timeout=60)
        if check and result.returncode != 0:
            raise Step(f'{" ".join(arguments)} failed: {result.stderr.strip()}')
        return result.stdout

    def xdotool(self, *arguments):
        return self.run('xdotool', *arguments, check=True)

    def windows(self, name='.'):
        """Visible windows whose title matches the regular expression name."""
        return [int(w) for w in self.run('xdotool', 'search', '--onlyvisible', '--name', name).split()]

    def title(self, window):
        return self.run('xdotool', 'getwindowname', str(window)).strip()

    def titles(self):
        return sorted(t for t in (self.title(w) for w in self.windows()) if t)

    def geometry(self, window):
        """The window's place on the screen and size: x, y, width, height."""
        info = self.run('xwininfo', '-id', str(window))
        values = dict(line.strip().split(':', 1) for line in info.splitlines() if ':' in line)
        names = ('Absolute upper-left X', 'Absolute upper-left Y', 'Width', 'Height')
        if not all(name in values for name in names):
            raise Step(f'window {window} to be there')
        return tuple(int(values[name]) for name in names)

    def grab(self, box=None):
        image = ImageGrab.grab(xdisplay=self.name)
        return image.crop(box) if box else image

    def grab_window(self, window, box):
        x, y = self.geometry(window)[:2]
        return self.grab((x + box[0], y + box[1], x + box[2], y + box[3]))

    def activate(self, window):
        self.xdotool('windowactivate', '--sync', str(window))

    def click(self, window, point, count=1):
        self.xdotool('mousemove', '--window', str(window), str(point[0]), str(point[1]))
        self.xdotool('click', '--repeat', str(count), '--delay', '80', '1')

    def key(self, *keys):
        self.xdotool('key', '--delay', '40', *keys)

    def type(self, text):
        """Types text, handed to xdotool on its standard input: a command line (a password's, say)
        is there for every local user to read."""
        result = subprocess.run(['xdotool', 'type', '--delay', '10', '--file', '-'], input=text,
                                env=self.environment(), capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise Step(f'xdotool type failed: {result.stderr.strip()}')

    def close(self):
        for process in (self.wm, self.server):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        self.log.close()


def own_build(scratch, owner):
    """The build as the normal user's own: the kit's private keys are readable by their owner only,
    so the user gets a copy of them beside links to the rest."""
    build = os.path.join(scratch, 'build')
    os.makedirs(os.path.join(build, 'fixtures'))
    for name in os.listdir(BUILD):
        if name != 'fixtures':
            os.symlink(os.path.join(BUILD, name), os.path.join(build, name))
    for name in os.listdir(os.path.join(BUILD, 'fixtures')):
        if name != 'certs':
            os.symlink(os.path.join(BUILD, 'fixtures', name), os.path.join(build, 'fixtures', name))
    certs = shutil.copytree(os.path.join(BUILD, 'fixtures', 'certs'), os.path.join(build, 'fixtures', 'certs'))
    for top, folders, files in os.walk(certs):
        for name in [top, *(os.path.join(top, f) for f in files)]:
            os.chown(name, *owner)
    return build


class AsNormalUser:
    """The cases as a user without privileges, as on a desktop. Only root can
    start the program as another user; a run that is not root's is already a
    normal user's (the other case of the file), so this one is a skip there."""
    normal_user = 'nobody'

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest('the tests already run as a normal user')
        super().setUpClass()


def run_cases():
    """Runs the cases named on the command line and exits: 1 for a failure,
    SKIPPED when every case was skipped (ctest counts a run that skipped as
    passed unless the status says so), 0 otherwise."""
    run = unittest.main(exit=False).result
    if not run.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if run.skipped and run.testsRun <= len(run.skipped) else 0)


class Session:
    """One user's session for the cases of a test class: their folders, the
    display, and the program they start. A subclass names who runs it."""

    normal_user = None  # a user name to run the program as, or None for whoever runs the test
    scratch_prefix = 'kestrix-e2e-'
    # How long a window of the program's own may take to be found.
    program_window_timeout = WINDOW_TIMEOUT

    @classmethod
    def set_up_session(cls):
        """The user's folders (in a fresh scratch folder), the screenshot folder of the class and
        the display; no program runs yet."""
        cls.shots = os.path.join(SHOTS, cls.__name__)
        shutil.rmtree(cls.shots, ignore_errors=True)
        os.makedirs(cls.shots)
        cls.scratch = tempfile.mkdtemp(prefix=cls.scratch_prefix)
        os.chmod(cls.scratch, 0o755)
        # Everything the program's user writes lives in one folder of theirs.
        cls.user_folder = os.path.join(cls.scratch, 'user')
        os.makedirs(cls.user_folder)
        cls.prefix = []
        cls.owner = None
        cls.build = BUILD
        if cls.normal_user:
            entry = pwd.getpwnam(cls.normal_user)
            cls.owner = (entry.pw_uid, entry.pw_gid)
            os.chown(cls.user_folder, *cls.owner)
            cls.prefix = ['setpriv', '--reuid=' + str(entry.pw_uid), '--regid=' + str(entry.pw_gid), '--clear-groups']
            cls.build = own_build(cls.scratch, cls.owner)
        # The user's own temporary folder, as a desktop session gives one:
        # a copy a failed wrap keeps for the user to look at lies there, and
        # goes with the scratch folder instead of staying in /tmp.
        for name in ('home', 'runtime', 'tmp'):
            cls.make_own_folder(os.path.join(cls.user_folder, name))
        os.chmod(os.path.join(cls.user_folder, 'runtime'), 0o700)
        os.chmod(os.path.join(cls.user_folder, 'tmp'), 0o700)
        cls.mac = os.path.join(cls.user_folder, 'mac')
        cls.desktop = os.path.join(cls.mac, 'home', 'Desktop')
        # Kept with the screenshots for a look after the run.
        cls.window_record = os.path.join(cls.shots, 'windows.jsonl')
        cls.program = None
        cls.program_log = None
        cls.display = Display(cls.scratch)

    @classmethod
    def tear_down_session(cls, grace=0):
        cls.stop_program(grace)
        cls.display.close()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @classmethod
    def stop_program(cls, grace=0):
        """Ends a program left running and closes its log: asked to end, and killed after grace
        seconds; killed at once without grace."""
        if cls.program and cls.program.poll() is None:
            if grace:
                os.killpg(cls.program.pid, signal.SIGTERM)
                try:
                    cls.program.wait(grace)
                except subprocess.TimeoutExpired:
                    pass
            if cls.program.poll() is None:
                os.killpg(cls.program.pid, signal.SIGKILL)
                cls.program.wait()
        if cls.program:
            # The tools it started lead process groups of their own: what is left of them goes too.
            end_session(cls.program.pid)
        if cls.program_log:
            cls.program_log.close()
            cls.program_log = None

    @classmethod
    def make_own_folder(cls, path):
        os.makedirs(path, exist_ok=True)
        if cls.owner:
            os.chown(path, *cls.owner)

    @classmethod
    def environment(cls):
        """The user's environment, as a desktop session gives it; the window record is what the
        program writes for whoever started it."""
        environment = {name: value for name, value in os.environ.items()
                       if not name.startswith(('KX_', 'QT_', 'QTWEBENGINE_')) and name not in ('WAYLAND_DISPLAY',)}
        environment.update(DISPLAY=cls.display.name, HOME=os.path.join(cls.user_folder, 'home'),
                           XDG_RUNTIME_DIR=os.path.join(cls.user_folder, 'runtime'),
                           TMPDIR=os.path.join(cls.user_folder, 'tmp'), KX_PREBUILT=cls.build,
                           KX_MAC=cls.mac, KX_WINDOW_RECORD=cls.window_record, KX_WORKSPACE_LAUNCH='0')
        return environment

    @classmethod
    def launch(cls, log_path, environment=None):
        """Starts the program through scripts/kestrix as the user, with a new window record; what
        it writes goes to log_path."""
        open(cls.window_record, 'w').close()
        os.chmod(cls.window_record, 0o666)
        cls.program_log_path = log_path
        cls.program_log = open(log_path, 'w')
        cls.program = subprocess.Popen([*cls.prefix, SCRIPT], env=environment or cls.environment(),
                                       cwd=cls.user_folder, stdout=cls.program_log, stderr=subprocess.STDOUT,
                                       start_new_session=True)

    @classmethod
    def wait_for_the_mac(cls):
        """Waits until the first start has made the emulated Mac, or the program has stopped."""
        poll('the emulated Mac to be made', lambda: os.path.isfile(os.path.join(cls.mac, '.kestrix-mac'))
             or cls.program.poll() is not None, MAC_TIMEOUT)

    @classmethod
    def set_preference(cls, key, value):
        """Sets one key of the program's preferences in the emulated Mac, as `defaults write`
        would: the file is replaced whole, in one rename, and the program reads it again."""
        folder = os.path.join(cls.mac, 'home', 'Library', 'Preferences')
        cls.make_own_folder(folder)
        path = os.path.join(folder, 'com.tarnwell.kestrix4RG2.plist')
        values = {}
        if os.path.isfile(path):
            with open(path, 'rb') as f:
                values = plistlib.load(f)
        values[key] = value
        staged = path + '.kxdriver'
        with open(staged, 'wb') as f:
            plistlib.dump(values, f, fmt=plistlib.FMT_BINARY)
        if cls.owner:
            os.chown(staged, *cls.owner)
        os.rename(staged, path)

    def write_file(self, path, data):
        with open(path, 'wb') as f:
            f.write(data)
        if self.owner:
            os.chown(path, *self.owner)

    def program_window(self):
        """A window of the program's own to type commands into, from the window record."""
        def any_window():
            for line in reversed(read_jsonl(self.window_record)):
                found = self.display.windows(exactly(line['title'])[:-1] + '( — |$)') if line.get('title') else []
                if found:
                    return found[0]
            return None
        return poll('a window of the program', any_window, self.program_window_timeout)

    def size(self, window):
        return self.display.geometry(window)[2:]

    def settled(self, window, box, timeout=10):
        """Waits (at most timeout, without failing) until two grabs of the box in a row are alike."""
        previous = self.display.grab_window(window, box)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            time.sleep(0.3)
            current = self.display.grab_window(window, box)
            if ImageChops.difference(current, previous).getbbox() is None:
                return
            previous = current

    def changed(self, window, box, before, what, timeout=WINDOW_TIMEOUT):
        """Waits until the window's box differs from the picture before, then holds still."""
        def differs():
            return ImageChops.difference(self.display.grab_window(window, box), before).getbbox() is not None
        poll(what, differs, timeout)
        self.settled(window, box)

    def open_application_menu(self, window):
        """Opens the application menu (where Quit lives, as on the Mac) from the window's menu bar:
        the File menu opened from the keyboard, then Left to its neighbour. Quit is its
        mnemonic, q."""
        self.display.activate(window)
        box = (0, 0, *self.size(window))
        before = self.display.grab_window(window, box)
        self.display.key('alt+f')
        self.changed(window, box, before, 'the File menu to open')
        before = self.display.grab_window(window, box)
        self.display.key('Left')
        self.changed(window, box, before, 'the application menu to open')
