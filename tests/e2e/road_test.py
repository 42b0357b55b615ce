"""The user's road through the GUI, end to end, on a real X server.

Starts the real Kestrix as a user does (scripts/kestrix with KX_PREBUILT and a
fresh KX_MAC) on its own Xvfb with a window manager, and drives it only with
keys and clicks (xdotool), taking the README's road step by step: File > Open...
of Sample.app through the panel, the signing identity, Process > Check and its
log, a signed wrap, zip and installer package, the notary account and
Auto-Submit, Wrap & Pack notarizing and stapling through the local service, and
`spctl --assess` on the wrapped app, a wrap of a damaged copy and a wrap
whose notarization the service refuses, each of which leaves that release as
it was. Then the side roads: Check's verdict on a
damaged copy, the property-list editor's File > Save, Help > Kestrix Help, and
Kestrix > Quit, after which the program has to exit with status 0.

Results are read from disk (the log Check wrote, saved from its log window with
File > Save), from the tools of the emulated Mac (codesign, spctl, ditto,
pkgutil, installer), from window titles, from the window record
(KX_WINDOW_RECORD) and from the help page's title as its web engine lists it
(QTWEBENGINE_REMOTE_DEBUGGING on the loopback), never from inside the program.
Every wait polls what it checks, with a bounded time-out.

Clicks are made in window coordinates: the document window and its sheets open
at a fixed size on a fresh emulated Mac, so their controls stand at fixed
places (the table below; find them again from a screenshot if the layout
changes). Screenshots of every step are kept in
<build>/e2e-screenshots/<case>/NN-step.png.

KX_SOURCE_DIR and KX_BUILD_DIR name the trees.
"""
import glob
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
import urllib.request
import zipfile

from PIL import ImageChops, ImageGrab

SOURCE = os.environ['KX_SOURCE_DIR']
BUILD = os.environ['KX_BUILD_DIR']
SCRIPT = os.path.join(SOURCE, 'scripts', 'kestrix')
SHOTS = os.path.join(BUILD, 'e2e-screenshots')

# The local notary service's test account, as the README adds it; the
# password has an app-specific password's form, as Check asks.
APPLE_ID = 'dev@example.com'
TEAM_ID = 'A1B2C3D4E5'
PASSWORD = 'abcd-efgh-ijkl-mnop'
NOTARIZED = 'source=Notarized Developer ID'
APPLICATION_IDENTITY = f'Developer ID Application: Sample Dev Ltd ({TEAM_ID})'
INSTALLER_IDENTITY = f'Developer ID Installer: Sample Dev Ltd ({TEAM_ID})'
# What ctest reads as a skip (SKIP_RETURN_CODE): the machine cannot run a case.
SKIPPED = 77

# Window coordinates of the controls the road clicks.
DOCUMENT = {
    'process': (255, 35),          # the toolbar's Process pull-down
    'identity': (102, 150),        # "Select Signing Identity..." pop-up
    'packing page': (65, 474),     # sidebar: Packing
    'zip': (355, 260),             # Packing: Formats > Zip File
    'installer': (355, 309),       # Packing: Formats > Installer
    'account': (502, 600),         # Packing: Submit To Apple > Developer Account
    'add account': (502, 624),     #   its row "Add an account..."
    'auto-submit': (382, 656),     # Packing: Auto-Submit > Notarization
}
RESULTS_AREA = (210, 65, 800, 726)  # the document window's right-hand column
ACCOUNT_SHEET = {
    'name': (343, 107), 'e-mail': (379, 172), 'password': (344, 204), 'team': (334, 258), 'save': (539, 354),
}
PLIST_EDITOR = {'first value': (320, 97), 'file menu': (73, 9), 'file save': (103, 125)}
# What each of Check's rows says of the sample when it finds nothing wrong
# (the start of one of its lines; the Info.plist row's only word is that the
# sample opens no documents).
CHECK_OK = (
    ('ToolsCompleted', 'Xcode version: '),
    ('DestFolder', '"Desktop" exists, is readable, writeable, unlocked and not in iCloud.'),
    ('InfoPlist', 'There are no documents associated with this application.'),
    ('Codesigning', 'Hardened Runtime is enabled'),
    ('CertProxy', f'"{APPLICATION_IDENTITY}" - '),
    ('BundleStructure', 'Bundle Structure seems okay'),
    ('Icon', 'Application Icon "Sample.icns"'),
    ('Executables', "Main executable's architectures: arm64 x86_64"),
    ('Symlinks', '\u2713 "Sample.app/Contents/Frameworks/Demo.framework/Versions/Current" -> "A"'),
    ('Submission', 'Application code signing appears to be okay'),
)
# The Process pull-down's rows below its face, as it lists them; the keys skip
# separators and rows it does not offer (Pack before anything was wrapped).
PROCESS_ROWS = ('Choose Application...', 'Check', 'Wrap', 'Pack', 'Show Process Log...')

WINDOW_TIMEOUT = 60
JOB_TIMEOUT = 180
NOTARY_TIMEOUT = 300
# How long Quit may take until the process has exited.
QUIT_TIMEOUT = 30


class Step(Exception):
    """A step of the road that did not reach what it waited for."""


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


def colours(image):
    """How many colours a picture holds (65536 for that many or more)."""
    found = image.getcolors(1 << 16)
    return len(found) if found is not None else 1 << 16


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
        self.xdotool('type', '--delay', '10', text)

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


class RoadSteps:
    """The steps of the road; a subclass names who runs the program."""

    normal_user = None  # a user name to run the program as, or None for whoever runs the test

    @classmethod
    def setUpClass(cls):
        case = cls.__name__
        cls.shots = os.path.join(SHOTS, case)
        shutil.rmtree(cls.shots, ignore_errors=True)
        os.makedirs(cls.shots)
        cls.shot_number = 0
        cls.scratch = tempfile.mkdtemp(prefix='kestrix-e2e-')
        os.chmod(cls.scratch, 0o755)
        # Everything the program's user writes lives in one folder of theirs.
        cls.user_folder = os.path.join(cls.scratch, 'user')
        os.makedirs(cls.user_folder)
        cls.prefix = []
        cls.build = BUILD
        if cls.normal_user:
            entry = pwd.getpwnam(cls.normal_user)
            cls.owner = (entry.pw_uid, entry.pw_gid)
            os.chown(cls.user_folder, *cls.owner)
            cls.prefix = ['setpriv', '--reuid=' + str(entry.pw_uid), '--regid=' + str(entry.pw_gid), '--clear-groups']
            cls.build = own_build(cls.scratch, cls.owner)
        else:
            cls.owner = None
        for name in ('home', 'runtime'):
            cls.make_own_folder(os.path.join(cls.user_folder, name))
        os.chmod(os.path.join(cls.user_folder, 'runtime'), 0o700)
        cls.mac = os.path.join(cls.user_folder, 'mac')
        cls.desktop = os.path.join(cls.mac, 'home', 'Desktop')
        cls.sample = os.path.join(cls.desktop, 'Sample.app')
        # Kept with the screenshots for a look after the run.
        cls.window_record = os.path.join(cls.shots, 'windows.jsonl')
        cls.program_log_path = os.path.join(cls.shots, 'program.log')
        cls.display = Display(cls.scratch)
        cls.program = None
        try:
            cls.start_program()
            # The first start makes the emulated Mac (Sample.app on its Desktop).
            poll('the emulated Mac to be made', lambda: os.path.isfile(os.path.join(cls.mac, '.kestrix-mac'))
                 or cls.program.poll() is not None, JOB_TIMEOUT)
            if cls.program.poll() is not None:
                with open(cls.program_log_path, errors='replace') as f:
                    raise RuntimeError(f'scripts/kestrix stopped with status {cls.program.returncode}:\n{f.read()}')
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.program and cls.program.poll() is None:
            os.killpg(cls.program.pid, signal.SIGTERM)
            try:
                cls.program.wait(15)
            except subprocess.TimeoutExpired:
                os.killpg(cls.program.pid, signal.SIGKILL)
                cls.program.wait()
        if cls.program:
            cls.program_log.close()
        cls.display.close()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @classmethod
    def make_own_folder(cls, path):
        os.makedirs(path, exist_ok=True)
        if cls.owner:
            os.chown(path, *cls.owner)

    @classmethod
    def start_program(cls):
        environment = {name: value for name, value in os.environ.items()
                       if not name.startswith(('KX_', 'QT_', 'QTWEBENGINE_')) and name not in ('WAYLAND_DISPLAY',)}
        # The user's environment, as a desktop session gives it; the window
        # record is what the program writes for whoever started it.
        environment.update(DISPLAY=cls.display.name, HOME=os.path.join(cls.user_folder, 'home'),
                           XDG_RUNTIME_DIR=os.path.join(cls.user_folder, 'runtime'), KX_PREBUILT=cls.build,
                           KX_MAC=cls.mac, KX_WINDOW_RECORD=cls.window_record, KX_WORKSPACE_LAUNCH='0')
        # The web engine lists its pages (title, address) on the loopback, so
        # the help page's own title can be read.
        cls.web_pages = f'http://127.0.0.1:{free_port()}'
        environment['QTWEBENGINE_REMOTE_DEBUGGING'] = cls.web_pages.split('//')[1]
        open(cls.window_record, 'w').close()
        os.chmod(cls.window_record, 0o666)
        cls.program_log = open(cls.program_log_path, 'w')
        cls.program = subprocess.Popen([*cls.prefix, SCRIPT], env=environment, cwd=cls.user_folder,
                                       stdout=cls.program_log, stderr=subprocess.STDOUT, start_new_session=True)

    # Helpers -------------------------------------------------------------

    def shoot(self, step):
        cls = type(self)
        cls.shot_number += 1
        path = os.path.join(cls.shots, f'{cls.shot_number:02d}-{step}.png')
        self.display.grab().save(path)
        return path

    def fail_step(self, step, expected):
        path = self.shoot(step + '-failed')
        running = 'running' if self.program.poll() is None else f'exited with status {self.program.returncode}'
        with open(self.program_log_path, errors='replace') as f:
            tail = ''.join(f.readlines()[-15:])
        self.fail(f'{step}: expected {expected}\n  windows: {self.display.titles()}\n  program: {running}\n'
                  f'  screenshot: {path}\n  program log (end):\n{tail}')

    def step(self, name, *actions):
        """Runs a step's actions; a Step raised in them fails the test with the scene."""
        problem = None
        try:
            for action in actions:
                action()
        except Step as raised:
            problem = raised
        if problem:
            self.fail_step(name, problem)
        self.shoot(name)

    def in_mac(self, tool, *arguments, stdin=None):
        """Runs a stand-in tool (or a program of the build) in the emulated Mac, as its user."""
        environment = dict(os.environ, HOME=os.path.join(self.mac, 'home'), KX_ROOT=os.path.join(self.mac, 'root'),
                           KX_TOOLBOX=os.path.join(self.mac, 'toolbox'), KX_MACOS_VERSION='14.5')
        if not os.path.isabs(tool):
            folder = 'usr/sbin' if tool in ('spctl', 'pkgutil', 'installer') else 'usr/bin'
            tool = os.path.join(self.mac, 'toolbox', folder, tool)
        return subprocess.run([*self.prefix, tool, *arguments], env=environment, input=stdin, capture_output=True,
                              text=True, timeout=120, cwd=self.user_folder)

    def write_file(self, path, data):
        with open(path, 'wb') as f:
            f.write(data)
        if self.owner:
            os.chown(path, *self.owner)

    def window(self, title, timeout=WINDOW_TIMEOUT):
        """The visible window with exactly this title, waited for."""
        return poll(f'a window titled "{title}"', lambda: (self.display.windows(exactly(title)) or [None])[0], timeout)

    def gone(self, window, what, timeout=WINDOW_TIMEOUT):
        poll(f'{what} to close', lambda: window not in self.display.windows(), timeout)

    def new_window(self, before, what, timeout=WINDOW_TIMEOUT):
        return poll(what, lambda: next((w for w in self.display.windows() if w not in before and self.display.title(w)),
                                       None), timeout)

    def changed(self, window, box, before, what, timeout=WINDOW_TIMEOUT):
        """Waits until the window's box differs from the picture before, then holds still."""
        def differs():
            return ImageChops.difference(self.display.grab_window(window, box), before).getbbox() is not None
        poll(what, differs, timeout)
        self.settled(window, box)

    def open_through_panel(self, path):
        """File ▸ Open... (Ctrl+O) from the document window, the path typed into the panel."""
        self.display.activate(self.document)
        self.display.key('ctrl+o')
        panel = self.window('Open')
        self.display.type(path)
        self.display.key('Return')
        self.gone(panel, 'the Open panel')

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

    def choose_in_popup(self, window, point, rows, what):
        """Clicks a pop-up or pull-down, waits for its menu, then picks the row Down rows from the top."""
        box = (0, 0, *self.size(window))
        before = self.display.grab_window(window, box)
        self.display.click(window, point)
        self.changed(window, box, before, what + ' to open')
        self.display.key(*(['Down'] * rows), 'Return')

    def size(self, window):
        return self.display.geometry(window)[2:]

    def process(self, window, row, pack_offered=False):
        """Chooses the Process pull-down's row of that name in the document window."""
        offered = [name for name in PROCESS_ROWS if name != 'Pack' or pack_offered]
        self.display.activate(window)
        self.choose_in_popup(window, DOCUMENT['process'], offered.index(row) + 1, f'the Process pull-down of {row}')

    def save_log(self, document, name, pack_offered=False):
        """Process > Show Process Log..., then the log window's File > Save into the user's folder;
        the log's lines as (label, text) pairs. The log window is left open. The Process pull-down
        offers Pack once the window holds a signed wrap."""
        # The pull-down saves an edited document before it acts, so the log
        # may come up under the document's title with or without the mark.
        shown = self.display.title(document)
        saved = shown.removesuffix(' — Edited')
        titles = [f'"{t}" - Wrapping Log' for t in dict.fromkeys([shown, saved])]
        self.process(document, 'Show Process Log...', pack_offered)
        window = poll(' or '.join(f'a window titled "{t}"' for t in titles),
                      lambda: next((w for t in titles for w in self.display.windows(exactly(t))), None),
                      WINDOW_TIMEOUT)
        self.settled(window, (0, 0, *self.size(window)))
        cls = type(self)
        cls.log_number = getattr(cls, 'log_number', 0) + 1
        path = os.path.join(self.user_folder, f'{name}-{cls.log_number}.log')
        self.display.activate(window)
        self.display.key('ctrl+s')
        panel = self.window('Save')
        self.display.key('ctrl+a')
        self.display.type(path)
        self.display.key('Return')
        self.gone(panel, 'the Save panel')
        poll(f'File > Save of the log window to write {path}', lambda: os.path.isfile(path), WINDOW_TIMEOUT)
        with open(path, errors='replace') as f:
            # The helper's lines keep their own columns: the whole text too.
            cls.log_text = f.read()
            f.seek(0)
            # An entry is its time, its label (padded, with a colon) and its text, between tabs.
            entries = []
            for line in f:
                parts = line.rstrip('\n').split('\t', 2)
                if len(parts) == 3 and parts[1].rstrip().endswith(':'):
                    entries.append((parts[1].rstrip()[:-1], parts[2]))
            return entries

    def checked(self, document, name):
        """Chooses Process > Check in the document window and waits until its log shows the run
        from start to end; the entries of that run."""
        self.settled(document, RESULTS_AREA)
        before = self.display.grab_window(document, RESULTS_AREA)
        self.process(document, 'Check')
        self.changed(document, RESULTS_AREA, before, 'the Check rows to show', JOB_TIMEOUT)
        deadline = time.monotonic() + JOB_TIMEOUT
        while True:
            entries = self.save_log(document, name)
            labels = [label for label, text in entries]
            starts = [i for i, (label, text) in enumerate(entries)
                      if label == 'kx4checkingThread' and text.startswith('started checking')]
            if starts and ('kx4checkingThread', 'finished') in entries[starts[-1]:]:
                run = entries[starts[-1]:]
                return run[:run.index(('kx4checkingThread', 'finished')) + 1]
            if time.monotonic() >= deadline:
                raise Step(f'the log to show Check from "started checking" to "finished", it has {labels}')
            self.display.activate(document)
            time.sleep(1)

    def wrapped(self):
        """The wrapped Sample.app: the one in a result folder on the Desktop."""
        found = glob.glob(os.path.join(self.desktop, '*', 'Sample.app'))
        return found[0] if len(found) == 1 else None

    def show_page(self, name):
        before = self.display.grab_window(self.document, RESULTS_AREA)
        self.display.click(self.document, DOCUMENT[name])
        try:
            self.changed(self.document, RESULTS_AREA, before, f'the {name} to show', timeout=5)
        except Step:
            pass  # already on that page

    def program_window(self):
        """A window of the program's own to type commands into."""
        def any_window():
            for line in reversed(read_jsonl(self.window_record)):
                found = self.display.windows(exactly(line['title'])[:-1] + '( — |$)') if line.get('title') else []
                if found:
                    return found[0]
            return None
        return poll('a window of the program', any_window, JOB_TIMEOUT)

    def dismiss_panels(self):
        """After a failed step: panels left open (Open, Save) are cancelled, so the next case can go on."""
        for title in ('Open', 'Save'):
            for window in self.display.windows(f'^{title}$'):
                self.display.run('xdotool', 'windowactivate', '--sync', str(window))
                self.display.run('xdotool', 'key', 'Escape')

    # The steps ----------------------------------------------------------

    def open_sample(self):
        def panel():
            self.display.activate(self.program_window())
            self.display.key('ctrl+o')
            self.panel = self.window('Open')

        def choose():
            self.display.type(self.sample)
            self.display.key('Return')
            type(self).document = self.window('Sample')
            self.gone(self.panel, 'the Open panel')
            poll('"Sample" in the window record',
                 lambda: any(line.get('title') == 'Sample' for line in read_jsonl(self.window_record)), WINDOW_TIMEOUT)
            self.settled(self.document, RESULTS_AREA)

        self.step('open', panel, choose)

    def identity(self):
        def choose():
            self.display.activate(self.document)
            before = self.display.windows()
            # A new document opens on "Do not code sign".
            self.display.click(self.document, DOCUMENT['identity'])
            sheet = self.new_window(before, 'the identity sheet')
            self.settled(sheet, (0, 0, *self.size(sheet)))
            self.shoot('identity-sheet')
            # "Do not code sign", the teams' heading, then the kit's team.
            self.display.key('Down', 'Down', 'Return')
            self.gone(sheet, 'the identity sheet')

        self.step('identity', choose)

    def check(self):
        def run_check():
            run = self.checked(self.document, 'check')
            # Kept with the screenshots for a look after the run.
            with open(os.path.join(self.shots, 'check-run.txt'), 'w') as f:
                f.writelines(f'{label}: {text}\n' for label, text in run)
            # Each of its rows had its say, about this application and the
            # identity chosen for it.
            labels = {label for label, text in run}
            rows = {'Tools', 'DestFolder', 'BundleStructure', 'InfoPlist', 'Codesigning', 'CertProxy', 'Icon',
                    'Executables', 'Symlinks', 'Submission'}
            if not rows <= labels:
                raise Step(f'Check to report on {sorted(rows)}, its log has {sorted(labels)}')
            # Each row said its good word about the sample: a row that found
            # a fault says something else, so this also holds Check's errors
            # to none.
            said = {(label, text) for label, text in run}
            for entry in CHECK_OK:
                if not any(label == entry[0] and text.startswith(entry[1]) for label, text in said):
                    raise Step(f'Check to say {entry}, its log has:\n' + '\n'.join(f'{l}: {t}' for l, t in run))
            if self.program.poll() is not None:
                raise Step('the program to keep running through Check')

        self.step('check', run_check)

    def check_damaged_copy(self):
        """Check's verdict on a copy whose main executable was cut short."""
        broken = os.path.join(self.desktop, 'Broken.app')
        window = {}

        def damage():
            subprocess.run([*self.prefix, 'cp', '-R', self.sample, broken], check=True)
            info = os.path.join(broken, 'Contents', 'Info.plist')
            with open(info, 'rb') as f:
                plist = plistlib.load(f)
            # Another application, so that it gets a document of its own.
            plist.update(CFBundleIdentifier='com.example.broken', CFBundleName='Broken')
            self.write_file(info, plistlib.dumps(plist))
            os.truncate(os.path.join(broken, 'Contents', 'MacOS', 'Sample'), 100)

        def open_copy():
            self.open_through_panel(broken)
            window['document'] = self.window('Broken')
            self.settled(window['document'], RESULTS_AREA)

        def verdict():
            run = self.checked(window['document'], 'check-broken')
            errors = [text for label, text in run if label == 'Executables' and text.startswith('Unable to read "Sample"')]
            if not errors or 'extends past the end of the file (100 bytes)' not in errors[0]:
                raise Step('Check to say the main executable cannot be read, its log has:\n'
                           + '\n'.join(f'{l}: {t}' for l, t in run))

        self.step('check-damaged', damage, open_copy, verdict)

    def signed_wrap(self):
        def wrap():
            self.display.activate(self.document)
            self.display.key('ctrl+b')

        def signed():
            def verified():
                app = self.wrapped()
                return app and self.in_mac('codesign', '--verify', '--deep', '--strict', '-v', app).returncode == 0
            try:
                poll('codesign --verify --deep --strict to accept the wrapped Sample.app', verified, JOB_TIMEOUT, 1)
            except Step as problem:
                app = self.wrapped()
                said = self.in_mac('codesign', '--verify', '--deep', '--strict', '-v', app).stderr if app else ''
                raise Step(f'{problem}; codesign says: {said.strip()}')
            app = self.wrapped()
            details = self.in_mac('codesign', '-dvv', app).stderr
            if f'Authority={APPLICATION_IDENTITY}' not in details:
                raise Step(f'a signature by the kit\'s Developer ID identity, codesign -dvv says:\n{details}')
            with open(os.path.join(app, 'Contents', 'Info.plist'), 'rb') as f:
                plist = plistlib.load(f)
            executable = os.path.join(app, 'Contents', 'MacOS', plist['CFBundleExecutable'])
            if plist.get('CFBundleIdentifier') != 'com.example.sample' or not os.path.isfile(executable):
                raise Step(f'the wrapped application to keep its identifier and executable: {plist}')
            # A document that has been run is a document on disk.
            documents = glob.glob(os.path.join(self.mac, 'home/Library/**/Sample.kx4/mainData.plist'), recursive=True)
            if len(documents) != 1:
                raise Step(f'the project document Sample.kx4 with its mainData.plist, found {documents}')

        self.step('wrap', wrap, signed)

    def pack(self):
        folder = {}

        def formats():
            self.display.activate(self.document)
            self.show_page('packing page')
            self.shoot('packing-page')
            self.display.click(self.document, DOCUMENT['zip'])
            self.display.click(self.document, DOCUMENT['installer'])
            folder['path'] = os.path.dirname(self.wrapped())

        def packed():
            # File > Wrap Application wraps and packs (Auto-Pack is on).
            self.display.activate(self.document)
            self.display.key('ctrl+b')
            zip_path = poll('the zip archive', lambda: next(iter(glob.glob(os.path.join(folder['path'], '*.zip'))), None),
                            JOB_TIMEOUT)
            pkg_path = poll('the installer package',
                            lambda: next(iter(glob.glob(os.path.join(folder['path'], '*.pkg'))), None), JOB_TIMEOUT)
            # Complete when a second reader takes them whole.
            poll(f'{zip_path} to hold Sample.app', lambda: self.zip_holds_app(zip_path), JOB_TIMEOUT)
            poll(f'{pkg_path} to hold a payload', lambda: self.pkg_holds_payload(pkg_path), JOB_TIMEOUT)
            verified = self.in_mac('codesign', '--verify', '--deep', '--strict', self.unzip(zip_path, 'packed'))
            if verified.returncode:
                raise Step(f'the zip to hold a signed Sample.app: {verified.stderr}')
            # The package is signed with the Mac's Developer ID Installer identity.
            signature = poll(f'{pkg_path} to be signed',
                             lambda: self.in_mac('pkgutil', '--check-signature', pkg_path).stdout, JOB_TIMEOUT)
            if f'1. {INSTALLER_IDENTITY}' not in signature:
                raise Step(f'the package to be signed by "{INSTALLER_IDENTITY}", pkgutil says:\n{signature}')
            # The package installs, as the package tools' Test Installer runs it.
            installed = self.in_mac('installer', '-store', '-pkg', pkg_path, '-target', '/')
            if installed.returncode or 'installer: The install was successful.' not in installed.stdout:
                raise Step(f'installer -pkg {pkg_path} to succeed: {installed.stdout}{installed.stderr}')
            verified = self.in_mac('codesign', '--verify', '--deep', '--strict',
                                   os.path.join(self.mac, 'root', 'Applications', 'Sample.app'))
            if verified.returncode:
                raise Step(f'the installed Sample.app to verify: {verified.stderr}')

        self.step('pack', formats, packed)

    def unzip(self, path, name):
        """Unpacks a zip with the emulated Mac's ditto into a new folder; the Sample.app in it."""
        folder = os.path.join(self.user_folder, name)
        self.make_own_folder(folder)
        done = self.in_mac('ditto', '-x', '-k', path, folder)
        if done.returncode:
            raise Step(f'ditto -x -k to unpack {path}: {done.stderr}')
        return os.path.join(folder, 'Sample.app')

    @staticmethod
    def zip_holds_app(path):
        try:
            with zipfile.ZipFile(path) as archive:
                return 'Sample.app/Contents/Info.plist' in archive.namelist() and archive.testzip() is None
        except (zipfile.BadZipFile, OSError):
            return False

    @staticmethod
    def pkg_holds_payload(path):
        listing = subprocess.run(['bsdtar', '-tf', path], capture_output=True, text=True)
        return listing.returncode == 0 and any(line.endswith('Payload') for line in listing.stdout.splitlines())

    def service_account(self):
        added = self.in_mac(os.path.join(BUILD, 'bin', 'kx-notary'), 'add-account', APPLE_ID, TEAM_ID,
                            stdin=PASSWORD + '\n')
        if added.returncode:
            raise Step(f'kx-notary add-account to succeed: {added.stdout}{added.stderr}')

    def program_account(self):
        """Packing > Submit To Apple: a new developer account, then Auto-Submit's Notarization ticked."""
        self.display.activate(self.document)
        self.show_page('packing page')
        before = self.display.windows()
        box = (0, 0, *self.size(self.document))
        picture = self.display.grab_window(self.document, box)
        self.display.click(self.document, DOCUMENT['account'])
        self.changed(self.document, box, picture, 'the Developer Account pop-up to open')
        self.display.click(self.document, DOCUMENT['add account'])
        sheet = self.window('Add Developer Account Info')
        self.assertNotIn(sheet, before)
        self.settled(sheet, (0, 0, *self.size(sheet)))
        for field, text in (('name', 'Notary'), ('e-mail', APPLE_ID), ('password', PASSWORD), ('team', TEAM_ID)):
            self.display.click(sheet, ACCOUNT_SHEET[field])
            self.display.key('ctrl+a')
            self.display.type(text)
        self.shoot('account-sheet')
        self.display.click(sheet, ACCOUNT_SHEET['save'])
        self.gone(sheet, 'the account sheet')
        self.display.activate(self.document)
        self.display.click(self.document, DOCUMENT['auto-submit'])

    def notarize(self):
        def notarized():
            # Now it wraps, packs and submits; the ticket is stapled to the
            # application in the zip, which is made again around it.
            self.display.activate(self.document)
            self.display.key('ctrl+b')
            seen = {}

            def assessment():
                found = glob.glob(os.path.join(self.desktop, '*', '*.zip'))
                if len(found) != 1 or not self.zip_holds_app(found[0]):
                    return ''
                try:
                    state = os.stat(found[0])
                except FileNotFoundError:
                    return ''  # being made again around the stapled copy
                if seen.get('zip') != (state.st_mtime_ns, state.st_size):
                    seen['count'] = seen.get('count', 0) + 1
                    try:
                        seen['app'] = self.unzip(found[0], f'notarized-{seen["count"]}')
                    except Step:
                        return ''  # replaced while it was read: the next look takes the new one
                    seen['zip'] = (state.st_mtime_ns, state.st_size)
                return self.in_mac('spctl', '--assess', '-vvv', '--type', 'exec', seen['app']).stderr
            try:
                poll(f'spctl --assess to say "{NOTARIZED}" of Sample.app in the zip', lambda: NOTARIZED in assessment(),
                     NOTARY_TIMEOUT, 1)
            except Step as problem:
                raise Step(f'{problem}; spctl says: {assessment().strip()}')

        def package_notarized():
            # The installer package, signed with the Mac's installer identity,
            # was notarized too and carries its ticket.
            [package] = glob.glob(os.path.join(self.desktop, '*', '*.pkg'))

            def validated():
                return 'The validate action worked!' in self.in_mac('xcrun', 'stapler', 'validate', package).stdout
            try:
                poll(f'xcrun stapler validate to find the ticket stapled to {package}', validated, NOTARY_TIMEOUT, 1)
            except Step as problem:
                said = self.in_mac('xcrun', 'stapler', 'validate', package)
                raise Step(f'{problem}; stapler says: {said.stdout}{said.stderr}')
            signature = self.in_mac('pkgutil', '--check-signature', package).stdout
            if f'1. {INSTALLER_IDENTITY}' not in signature:
                raise Step(f'the package to be signed by "{INSTALLER_IDENTITY}", pkgutil says:\n{signature}')

        def app_on_disk():
            # The road's last step: Gatekeeper accepts the wrapped app itself.
            app = self.wrapped()

            def assessed():
                return NOTARIZED in self.in_mac('spctl', '--assess', '-vvv', '--type', 'exec', app).stderr
            try:
                poll(f'spctl --assess to say "{NOTARIZED}" of the wrapped {app}', assessed, NOTARY_TIMEOUT, 1)
            except Step as problem:
                said = self.in_mac('spctl', '--assess', '-vvv', '--type', 'exec', app).stderr
                raise Step(f'{problem}; spctl says: {said.strip()}')

        self.step('notarize', self.service_account, self.program_account, notarized, package_notarized, app_on_disk)

    @staticmethod
    def release_listing(folder):
        """Every entry in the release folder with its size and modification time, to tell a change."""
        entries = []
        for top, folders, files in os.walk(folder):
            for name in sorted(folders + files):
                path = os.path.join(top, name)
                state = os.lstat(path)
                entries.append((os.path.relpath(path, folder), state.st_size, state.st_mtime_ns))
        return sorted(entries)

    def release_kept_as_it_was(self, folder, before):
        """The release in the folder is the listing before, and its Sample.app still passes as notarized."""
        after = self.release_listing(folder)
        if after != before:
            raise Step(f'the release in {folder} to stay as it was:\n  before {before}\n  after  {after}')
        said = self.in_mac('spctl', '--assess', '-vvv', '--type', 'exec', os.path.join(folder, 'Sample.app')).stderr
        if NOTARIZED not in said:
            raise Step(f'spctl --assess to say "{NOTARIZED}" of the kept release, it says: {said.strip()}')

    def press_wrap(self, what):
        """Ctrl+B in the document window, pressed again until the results area shows the new run."""
        for attempt in range(12):
            self.display.activate(self.document)
            self.settled(self.document, RESULTS_AREA)
            before = self.display.grab_window(self.document, RESULTS_AREA)
            self.display.key('ctrl+b')
            try:
                self.changed(self.document, RESULTS_AREA, before, what, 5)
                break
            except Step:
                if attempt == 11:
                    raise

    @staticmethod
    def helper_runs(app):
        """Whether the engine's process for `app` runs, as the system lists it."""
        for pid in filter(str.isdigit, os.listdir('/proc')):
            try:
                with open(f'/proc/{pid}/cmdline', 'rb') as f:
                    words = f.read().split(b'\0')
            except OSError:
                continue
            if any(w.endswith(b'/kxhelper') for w in words) and app.encode() in words:
                return True
        return False

    def failed_wrap_keeps_release(self):
        """A wrap of a damaged copy after the notarized release: the release stays."""
        folder = os.path.dirname(self.wrapped())
        # Beside Sample.app, so that its result goes to the same folder.
        broken = os.path.join(self.desktop, 'Broken.app')
        seen = {}

        def release_settled():
            # The release's last archive may still be written after the
            # ticket was stapled: two looks a second apart agree.
            def still():
                first = self.release_listing(folder)
                time.sleep(1)
                return first == self.release_listing(folder) and first
            seen['before'] = poll(f'the release in {folder} to hold still', still, JOB_TIMEOUT)
            names = {entry[0] for entry in seen['before']}
            if not {'Sample.app'} <= names or not any(n.endswith('.zip') for n in names) \
                    or not any(n.endswith('.pkg') for n in names):
                raise Step(f'the release to hold Sample.app, its zip and its pkg, it has {sorted(names)}')

        def damage_and_open():
            subprocess.run([*self.prefix, 'cp', '-R', self.sample, broken], check=True)
            os.truncate(os.path.join(broken, 'Contents', 'MacOS', 'Sample'), 100)
            self.open_through_panel(broken)
            # The same identifier: the "Sample" document, in its window.
            self.window('Sample')

        def helper_runs():
            return self.helper_runs(broken)

        def wrap():
            # A window that reads the application it was just given is busy
            # and takes no wrap: the key is pressed again until the results
            # show the new run.
            self.press_wrap('the wrap of the damaged copy to show')
            # The menus are those of an idle window again once the engine is done.
            try:
                poll('the wrap of the damaged copy to start', helper_runs, 30, 0.05)
            except Step:
                pass  # it may have come and gone between two looks; the log tells
            poll('the wrap of the damaged copy to end', lambda: not helper_runs(), JOB_TIMEOUT)
            marker = '"Broken.app" is not signed or did not pass its check: it stays in "'
            deadline = time.monotonic() + JOB_TIMEOUT
            while True:
                self.save_log(self.document, 'failed-wrap')
                kept = [line for line in self.log_text.splitlines() if marker in line]
                if kept:
                    seen['place'] = kept[-1].split(marker, 1)[1].split('"', 1)[0]
                    break
                if time.monotonic() >= deadline:
                    raise Step('the log to say the damaged copy stays where it was made, it ends:\n'
                               + '\n'.join(self.log_text.splitlines()[-30:]))
                time.sleep(2)

        def release_kept():
            self.release_kept_as_it_was(folder, seen['before'])
            # The failed copy is where the log says, not in the release.
            place = seen['place']
            if place.startswith('~/'):
                place = os.path.join(self.mac, 'home', place[2:])
            if not os.path.isdir(os.path.join(place, 'Broken.app')):
                raise Step(f'the damaged copy in {place}, as the log says')

        def back_to_sample():
            # The document's source is the sample again for the roads after this one.
            self.display.activate(self.document)
            self.display.key('ctrl+o')
            panel = self.window('Open')
            self.display.type(self.sample)
            self.display.key('Return')
            self.gone(panel, 'the Open panel')
            # The next road makes a damaged copy of its own there.
            shutil.rmtree(broken)

        self.step('failed-wrap', release_settled, damage_and_open, wrap, release_kept, back_to_sample)

    def failed_notarization_keeps_release(self):
        """A wrap whose notarization fails after the notarized release: the release stays."""
        folder = os.path.dirname(self.wrapped())
        seen = {}
        notary = os.path.join(BUILD, 'bin', 'kx-notary')

        def refused():
            # The service refuses every request as an account that has not
            # agreed to the latest terms (HTTP 403).
            done = self.in_mac(notary, 'set', 'fault', 'agreement')
            if done.returncode:
                raise Step(f'kx-notary set fault agreement to succeed: {done.stdout}{done.stderr}')
            seen['before'] = self.release_listing(folder)

        def wrap():
            # The window may still read the sample it was given back: the key
            # is pressed again until the results show the new run.
            self.press_wrap('the wrap to show')
            # The signed wrap is done once its engine has ended: the Process
            # pull-down offers Pack from then on.
            try:
                poll('the wrap to start', lambda: self.helper_runs(self.sample), 30, 0.05)
            except Step:
                pass  # it may have come and gone between two looks
            poll('the wrap to end', lambda: not self.helper_runs(self.sample), JOB_TIMEOUT)
            marker = 'The run did not pass every step: "'
            deadline = time.monotonic() + NOTARY_TIMEOUT
            while True:
                time.sleep(5)
                self.save_log(self.document, 'failed-notarization', pack_offered=True)
                said = [line for line in self.log_text.splitlines() if marker in line]
                if len(said) > seen.get('said', 0):
                    seen['line'] = said[-1]
                    break
                if time.monotonic() >= deadline:
                    raise Step('the log to say the run did not pass every step, it ends:\n'
                               + '\n'.join(self.log_text.splitlines()[-30:]))

        def release_kept():
            self.release_kept_as_it_was(folder, seen['before'])
            # The new application and its archives are where the log says.
            place = seen['line'].split('and its archives stay in "', 1)[1].split('"', 1)[0]
            if place.startswith('~/'):
                place = os.path.join(self.mac, 'home', place[2:])
            names = set(os.listdir(place)) if os.path.isdir(place) else set()
            if 'Sample.app' not in names or not any(n.endswith('.zip') for n in names) \
                    or not any(n.endswith('.pkg') for n in names):
                raise Step(f'the new Sample.app, its zip and its pkg in {place}, as the log says, it has {sorted(names)}')

        def service_back():
            done = self.in_mac(notary, 'set', 'fault', 'none')
            if done.returncode:
                raise Step(f'kx-notary set fault none to succeed: {done.stdout}{done.stderr}')

        try:
            self.step('failed-notarization', refused, wrap, release_kept)
        finally:
            service_back()

    def plist_save(self):
        path = os.path.join(self.desktop, 'Settings.plist')
        self.write_file(path, plistlib.dumps({'Greeting': 'hello'}))
        editor = {}

        def open_plist():
            self.display.activate(self.program_window())
            self.display.key('ctrl+o')
            panel = self.window('Open')
            self.display.type(path)
            self.display.key('Return')
            self.gone(panel, 'the Open panel')
            editor['window'] = poll('the property-list editor of Settings.plist',
                                    lambda: (self.display.windows('^Settings\\.plist') or [None])[0], WINDOW_TIMEOUT)
            editor['clean'] = self.display.title(editor['window'])
            self.settled(editor['window'], (0, 0, *self.size(editor['window'])))

        def edit():
            window = editor['window']
            self.display.activate(window)
            self.display.click(window, PLIST_EDITOR['first value'], count=2)
            self.display.key('ctrl+a')
            self.display.type('changed')
            self.display.key('Return')
            poll('the title to show an edited document', lambda: self.display.title(window) != editor['clean'],
                 WINDOW_TIMEOUT)

        def save():
            window = editor['window']
            before = set(self.display.windows())
            box = (0, 0, *self.size(window))
            picture = self.display.grab_window(window, box)
            self.display.click(window, PLIST_EDITOR['file menu'])
            self.changed(window, box, picture, 'the File menu to open')
            self.display.click(window, PLIST_EDITOR['file save'])

            def written():
                with open(path, 'rb') as f:
                    return plistlib.load(f).get('Greeting') == 'changed'
            poll(f'File > Save to write "changed" into {path}', written, WINDOW_TIMEOUT)
            poll('the title to show a saved document', lambda: self.display.title(window) == editor['clean'],
                 WINDOW_TIMEOUT)
            # The command is the key window's alone: no other window asks anything.
            others = [self.display.title(w) for w in set(self.display.windows()) - before]
            if others:
                raise Step(f'no other window after the save, got {others}')

        self.step('plist-save', open_plist, edit, save)

    def help(self):
        def open_help():
            window = self.program_window()
            self.display.activate(window)
            # Help is the last menu of the bar; Kestrix Help its last row.
            self.display.key('alt+f', 'Right', 'Right', 'Right', 'Right', 'Up', 'Return')
            viewer = poll('the help viewer, a window titled "Kestrix Help..."',
                          lambda: (self.display.windows('^Kestrix Help') or [None])[0], WINDOW_TIMEOUT)
            # The book's front page is loaded (its own title, not an error
            # page's) and drawn (the web engine's process lives).
            page = poll('the web engine to show the help book\'s index.html titled "Kestrix Help"',
                        lambda: next((p for p in self.web_engine_pages() if p.get('title') == 'Kestrix Help'
                                      and p.get('url', '').endswith('/index.html')), None), WINDOW_TIMEOUT)
            width, height = self.size(viewer)
            poll(f'the help page {page["url"]} to be drawn',
                 lambda: colours(self.display.grab_window(viewer, (0, height // 4, width, height))) > 8, WINDOW_TIMEOUT)
            if self.program.poll() is not None:
                raise Step('the program to keep running with help open')
            self.display.activate(window)
            if self.program.poll() is not None or not self.display.windows('^Kestrix Help'):
                raise Step('the program and its help viewer to stay')

        self.step('help', open_help)

    def web_engine_pages(self):
        try:
            with urllib.request.urlopen(self.web_pages + '/json/list', timeout=5) as answer:
                return json.load(answer)
        except (OSError, ValueError):
            return []

    def quit(self):
        def choose_quit():
            # From the document window's menu bar: the File menu opened from
            # the keyboard, Left to the application menu (where Quit lives, as
            # on the Mac), Quit by its mnemonic.
            self.display.activate(self.document)
            box = (0, 0, *self.size(self.document))
            before = self.display.grab_window(self.document, box)
            self.display.key('alt+f')
            self.changed(self.document, box, before, 'the File menu to open')
            before = self.display.grab_window(self.document, box)
            self.display.key('Left')
            self.changed(self.document, box, before, 'the application menu to open')
            self.shoot('quit-menu')
            self.display.key('q')

        def exited():
            try:
                status = self.program.wait(QUIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                raise Step(f'the program to exit within {QUIT_TIMEOUT} s of Quit') from None
            if status != 0:
                raise Step(f'the program to exit with status 0, not {status}')

        self.step('quit', choose_quit, exited)

    # The cases: one program start, the release road first, then the side tools.

    def test_1_release_road(self):
        """The README's road, each step as it says."""
        try:
            self.open_sample()
            self.identity()
            self.check()
            self.signed_wrap()
            self.pack()
            self.notarize()
            self.failed_wrap_keeps_release()
            self.failed_notarization_keeps_release()
        finally:
            self.dismiss_panels()

    def test_2_check_names_a_damaged_copy(self):
        try:
            self.check_damaged_copy()
        finally:
            self.dismiss_panels()

    def test_3_property_list_editor_saves(self):
        try:
            self.plist_save()
        finally:
            self.dismiss_panels()

    def test_4_help(self):
        self.help()

    def test_5_no_developer_lines(self):
        """What the program wrote on the way holds none of the lines meant for its developers:
        messages no method answered, or the framework's warnings about how it is used."""
        with open(self.program_log_path, errors='replace') as f:
            lines = [line.rstrip() for line in f
                     if 'no method answers' in line or line.startswith(('QWidget::', 'QObject::', 'QLayout:',
                                                                        'QPainter::', 'qt.'))]
        self.assertEqual(lines, [], 'lines for the developers in ' + self.program_log_path)

    def test_6_quit(self):
        """Quit with the windows of the road still open ends the program."""
        self.quit()


class RoadAsStarter(RoadSteps, unittest.TestCase):
    """The road as whoever runs the tests (root in CI)."""


class RoadAsNormalUser(AsNormalUser, RoadSteps, unittest.TestCase):
    """The road as a user without privileges, as on a desktop."""


if __name__ == '__main__':
    run_cases()
