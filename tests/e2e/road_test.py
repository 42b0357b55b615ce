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
import shutil
import subprocess
import time
import unittest
import urllib.request
import zipfile

from kxdriver import (BUILD, QUIT_TIMEOUT, WINDOW_TIMEOUT, AsNormalUser, Session, Step, exactly, free_port, poll,
                      read_jsonl, run_cases)

# The local notary service's test account, as the README adds it; the
# password has an app-specific password's form, as Check asks.
APPLE_ID = 'dev@example.com'
TEAM_ID = 'A1B2C3D4E5'
PASSWORD = 'abcd-efgh-ijkl-mnop'
NOTARIZED = 'source=Notarized Developer ID'
APPLICATION_IDENTITY = f'Developer ID Application: Sample Dev Ltd ({TEAM_ID})'
INSTALLER_IDENTITY = f'Developer ID Installer: Sample Dev Ltd ({TEAM_ID})'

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

JOB_TIMEOUT = 180
NOTARY_TIMEOUT = 300


def colours(image):
    """How many colours a picture holds (65536 for that many or more)."""
    found = image.getcolors(1 << 16)
    return len(found) if found is not None else 1 << 16


class RoadSteps(Session):
    """The steps of the road; a subclass names who runs the program."""

    program_window_timeout = JOB_TIMEOUT
    # The program's notary poll, in seconds (its hidden preference): the local service
    # answers at once, so the road need not wait the 30 s the program asks Apple's at. None
    # keeps the 30 s, for cases that act while a verdict is awaited.
    poll_seconds = 2

    @classmethod
    def setUpClass(cls):
        cls.set_up_session()
        cls.shot_number = 0
        cls.sample = os.path.join(cls.desktop, 'Sample.app')
        try:
            cls.start_program()
            # The first start makes the emulated Mac (Sample.app on its Desktop).
            cls.wait_for_the_mac()
            if cls.poll_seconds:
                cls.set_preference('notaryCheckingPeriodSeconds', cls.poll_seconds)
            if cls.program.poll() is not None:
                with open(cls.program_log_path, errors='replace') as f:
                    raise RuntimeError(f'scripts/kestrix stopped with status {cls.program.returncode}:\n{f.read()}')
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.tear_down_session(grace=15)

    @classmethod
    def start_program(cls):
        environment = cls.environment()
        # The web engine lists its pages (title, address) on the loopback, so
        # the help page's own title can be read.
        cls.web_pages = f'http://127.0.0.1:{free_port()}'
        environment['QTWEBENGINE_REMOTE_DEBUGGING'] = cls.web_pages.split('//')[1]
        cls.launch(os.path.join(cls.shots, 'program.log'), environment)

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

    def window(self, title, timeout=WINDOW_TIMEOUT):
        """The visible window with exactly this title, waited for."""
        return poll(f'a window titled "{title}"', lambda: (self.display.windows(exactly(title)) or [None])[0], timeout)

    def gone(self, window, what, timeout=WINDOW_TIMEOUT):
        poll(f'{what} to close', lambda: window not in self.display.windows(), timeout)

    def new_window(self, before, what, timeout=WINDOW_TIMEOUT):
        return poll(what, lambda: next((w for w in self.display.windows() if w not in before and self.display.title(w)),
                                       None), timeout)

    def open_through_panel(self, path):
        """File ▸ Open... (Ctrl+O) from the document window, the path typed into the panel."""
        self.display.activate(self.document)
        self.display.key('ctrl+o')
        panel = self.window('Open')
        self.display.type(path)
        self.display.key('Return')
        self.gone(panel, 'the Open panel')

    def choose_in_popup(self, window, point, rows, what):
        """Clicks a pop-up or pull-down, waits for its menu, then picks the row Down rows from the top."""
        box = (0, 0, *self.size(window))
        before = self.display.grab_window(window, box)
        self.display.click(window, point)
        self.changed(window, box, before, what + ' to open')
        self.display.key(*(['Down'] * rows), 'Return')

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
            # A window still busy with the copy it was given takes no wrap,
            # while its results may change for other reasons: the key is
            # pressed again until the engine is seen at work. The log's
            # Process pull-down offers other rows while the last run's stay,
            # so it is read only once this run has begun.
            for attempt in range(3):
                self.press_wrap('the wrap of the damaged copy to show')
                try:
                    poll('the wrap of the damaged copy to start', helper_runs, 30, 0.05)
                    break
                except Step:
                    pass  # not seen: not taken, or come and gone between two looks
            # The menus are those of an idle window again once the engine is done.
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
            # From the document window's menu bar, Quit by its mnemonic.
            self.open_application_menu(self.document)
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
        # Those lines go to the program's own log, where a method no class
        # answers is still found.
        own_log = os.path.join(os.path.dirname(self.desktop), 'Library', 'Application Support',
                               'com.tarnwell.kestrix4RG2', 'Logs', 'Kestrix.log')
        with open(own_log, errors='replace') as f:
            unanswered = [line.rstrip() for line in f if 'no method answers' in line]
        self.assertEqual(unanswered, [], 'messages no method answers, in ' + own_log)

    def test_6_quit(self):
        """Quit with the windows of the road still open ends the program."""
        self.quit()


class RoadAsStarter(RoadSteps, unittest.TestCase):
    """The road as whoever runs the tests (root in CI)."""


class RoadAsNormalUser(AsNormalUser, RoadSteps, unittest.TestCase):
    """The road as a user without privileges, as on a desktop."""


if __name__ == '__main__':
    run_cases()
