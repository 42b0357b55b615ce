"""Quitting ends the program, end to end, on a real X server.

Starts the real Kestrix as a user does (scripts/kestrix with KX_PREBUILT and a
fresh KX_MAC) on its own Xvfb with a window manager, opens windows of several
kinds (the start view, a document, a property-list editor, an icon editor),
and quits; each later start restores those windows and is quit again, in
turn with Ctrl+Q and with Quit chosen in the menu bar (in the application
menu, beside File). Every quit must end
the process with status 0 within a bounded time: windows that close and a
process that stays is the fault this guards against. The only question a
quit may put is the busy one (a document still reading its application right
after the start); the window record names every question shown, and any
other fails the test. Then a bare second start must bring up the start window
of the running program, and closing its windows one by one by their title
bars must end it through its quit, as Quit does. And a Ctrl+Q while a run's
archives wait for the notary puts the busy question, which, left unanswered,
stays until the run has stapled its tickets; the program then ends with the
notarized release in its folder. Ctrl+C and SIGTERM sent to the program's
whole process group, as a terminal sends them, while a tool of the run is at
work, reach the program alone: the tool lives on and the quit goes as above.

Screenshots of every start are kept in <build>/e2e-screenshots/<case>/.
KX_SOURCE_DIR and KX_BUILD_DIR name the trees.
"""
import fcntl
import glob
import os
import plistlib
import shutil
import signal
import subprocess
import time
import unittest

from kxdriver import (BUILD, MAC_TIMEOUT, QUIT_TIMEOUT, SCRIPT, WINDOW_TIMEOUT, AsNormalUser, Session, Step, poll,
                      read_jsonl, run_cases)
# The road's own steps bring a run to the notary.
from road_test import NOTARIZED, NOTARY_TIMEOUT, RoadSteps

# Starts after the first one: each restores the windows and is quit again.
RESTARTS = 4
# The question a busy document window asks before it closes.
BUSY_QUESTION = 'Are you sure you want to close "'


class QuitSteps(Session):
    """The quits; a subclass names who runs the program."""

    scratch_prefix = 'kestrix-quit-'

    @classmethod
    def setUpClass(cls):
        cls.set_up_session()

    @classmethod
    def tearDownClass(cls):
        cls.tear_down_session()

    def start(self, run):
        self.launch(os.path.join(self.shots, f'program-{run}.log'))

    def shoot(self, name):
        self.display.grab().save(os.path.join(self.shots, name + '.png'))

    def fail_with_scene(self, run, problem):
        self.shoot(f'{run}-failed')
        # Read while the program still runs: its windows go with it.
        titles = self.display.titles()
        state = 'running' if self.program.poll() is None else f'exited with status {self.program.returncode}'
        stack = ''
        if self.program.poll() is None:
            # Where it hangs, for the report.
            stack = subprocess.run(['cat', f'/proc/{self.program.pid}/wchan'], capture_output=True, text=True).stdout
        self.program_log.flush()
        with open(self.program_log_path, errors='replace') as f:
            tail = ''.join(f.readlines()[-15:])
        self.stop_program()
        self.fail(f'{run}: {problem}\n  windows: {titles}\n  program: {state} {stack}\n'
                  f'  program log (end):\n{tail}')

    def window(self, pattern, what):
        return poll(what, lambda: (self.display.windows(pattern) or [None])[0], WINDOW_TIMEOUT)

    def open_file(self, path, pattern, what):
        self.display.activate(self.program_window())
        self.display.key('ctrl+o')
        panel = self.window('^Open$', 'the Open panel')
        self.display.type(path)
        self.display.key('Return')
        poll('the Open panel to close', lambda: panel not in self.display.windows(), WINDOW_TIMEOUT)
        return self.window(pattern, what)

    # The windows of each kind: the start view, a document, a property-list
    # editor and an icon editor.
    KINDS = {
        'start view': '^Untitled',
        'document': '^Sample$',
        'property-list editor': '^Settings\\.plist',
        'icon editor': '^Sample\\.icns',
    }

    def all_kinds_open(self):
        missing = [kind for kind, pattern in self.KINDS.items() if not self.display.windows(pattern)]
        return not missing

    def open_every_kind(self):
        self.window(self.KINDS['start view'], 'the start view of a first start')
        sample = os.path.join(self.desktop, 'Sample.app')
        plist = os.path.join(self.desktop, 'Settings.plist')
        icon = os.path.join(self.desktop, 'Sample.icns')
        self.write_file(plist, plistlib.dumps({'Greeting': 'hello'}))
        with open(os.path.join(self.build, 'fixtures', 'icons', 'Sample.icns'), 'rb') as f:
            self.write_file(icon, f.read())
        self.open_file(sample, self.KINDS['document'], 'the document window of Sample.app')
        self.open_file(plist, self.KINDS['property-list editor'], 'the property-list editor of Settings.plist')
        self.open_file(icon, self.KINDS['icon editor'], 'the icon editor of Sample.icns')
        if not self.display.windows(self.KINDS['start view']):
            # The start view gave way to the document: File > New brings one back.
            self.display.activate(self.program_window())
            self.display.key('ctrl+n')
        poll('a window of every kind: ' + ', '.join(self.KINDS), self.all_kinds_open, WINDOW_TIMEOUT)

    def quit(self, run, how, answer_busy=False):
        asked_before = len(self.questions())
        # From the document window, as a user would; keys meant for the menu
        # never reach another window's content.
        window = self.window(self.KINDS['document'], 'the document window')
        self.display.activate(window)
        if how == 'ctrl+q':
            self.display.key('ctrl+q')
        else:
            # Quit through the menu bar, by its mnemonic.
            try:
                self.open_application_menu(window)
            except Step as problem:
                self.fail_with_scene(run, problem)
            self.shoot(run + '-menu')
            self.display.key('q')
        self.until_the_end(run, how, answer_busy, asked_before)

    def active(self):
        """The active window (the one keys go to), or None."""
        active = self.display.run('xdotool', 'getactivewindow').strip()
        return int(active) if active.isdigit() else None

    def questions(self):
        """The messages of the questions the program showed since its start, in order."""
        return [line.get('message', '') for line in read_jsonl(self.window_record) if line.get('event') == 'dialog']

    def until_the_end(self, run, how, answer_busy, asked_before=None):
        """Waits for the program to end with status 0, watching its questions.

        The busy question is the only one allowed: where answer_busy is set
        the user says Close (the default button); otherwise nobody answers,
        and it has to go away by itself when the work it asked about ends.
        Any other question fails the run."""
        seen = len(self.questions()) if asked_before is None else asked_before
        deadline = time.monotonic() + QUIT_TIMEOUT
        answered = False
        while self.program.poll() is None and time.monotonic() < deadline:
            asked = self.questions()
            for message in asked[seen:]:
                if not message.startswith(BUSY_QUESTION):
                    self.fail_with_scene(run, f'a question during {how}: {message!r}')
            seen = len(asked)
            # The alert is the active window (a search for visible windows
            # passes over it).
            active = self.display.run('xdotool', 'getactivewindow').strip()
            if active and self.display.title(active) == 'Kestrix':
                # The program writes a question's line before it shows the
                # question: read after the window was seen, the record has it.
                asked = self.questions()
                if not asked or not asked[-1].startswith(BUSY_QUESTION):
                    self.fail_with_scene(run, f'an alert the program did not record during {how}')
                if answer_busy and not answered:
                    self.shoot(run + '-busy')
                    self.display.key('Return')
                    answered = True
            time.sleep(0.25)
        if self.program.poll() is None:
            self.fail_with_scene(run, f'the program to end within {QUIT_TIMEOUT} s of {how}')
        self.assertEqual(self.program.returncode, 0, f'{run}: the exit status after {how}')
        self.program_log.close()
        type(self).program_log = None

    def test_every_quit_ends_the_program(self):
        self.start('1-first')
        try:
            self.wait_for_the_mac()
            self.open_every_kind()
        except Step as problem:
            self.fail_with_scene('1-first', problem)
        self.shoot('1-first')
        self.quit('1-first', 'ctrl+q')
        for number in range(2, RESTARTS + 2):
            how = 'menu quit' if number % 2 == 0 else 'ctrl+q'
            run = f'{number}-{how.replace(" ", "-")}'
            self.start(run)
            try:
                poll('the restored windows: ' + ', '.join(self.KINDS), self.all_kinds_open, WINDOW_TIMEOUT)
            except Step as problem:
                self.fail_with_scene(run, problem)
            self.shoot(run)
            # A busy question is answered in the menu quits and left alone in
            # the others, where it must go once the reading is done.
            self.quit(run, how, answer_busy=how == 'menu quit')

    def test_the_last_window_closed_ends_the_program(self):
        run = 'last-window'
        self.start(run)
        try:
            self.wait_for_the_mac()
            self.program_window()
            # A second start without arguments reaches this program, which
            # brings up its start window; the second one ends at once.
            starts = set(self.display.windows('^Untitled'))
            second = subprocess.run([*self.prefix, SCRIPT], env=self.environment(), cwd=self.user_folder,
                                    capture_output=True, text=True, timeout=MAC_TIMEOUT, start_new_session=True)
            self.assertEqual(second.returncode, 0, second.stderr)
            brought_up = poll('the start window of a bare second start',
                              lambda: set(self.display.windows('^Untitled')) - starts, WINDOW_TIMEOUT)
            # It is shown first and made the active window later (by the
            # window manager, when it gets to it): a window the test
            # activates before then loses the focus to it, and the close
            # meant for that one would reach the start window.
            poll('the start window of a bare second start to be the active window',
                 lambda: self.active() in brought_up, WINDOW_TIMEOUT)
        except Step as problem:
            self.fail_with_scene(run, problem)
        self.shoot(run + '-second-start')
        asked_before = len(self.questions())
        # Every window closed by its title bar (the window manager's close),
        # the last one too: the program then quits through its quit.
        for turn in range(20):
            if self.program.poll() is not None:
                break
            windows = [w for w in self.display.windows() if self.display.title(w) not in ('', 'Kestrix')]
            if not windows:
                time.sleep(0.25)
                continue
            target = windows[0]

            def active_now(target=target):
                if self.active() == target:
                    return True
                # A window shown late can still take the focus after the
                # activation (the window manager gets to it when it can, on
                # a loaded machine seconds later): asked again, without
                # waiting, until this one holds it.
                self.display.run('xdotool', 'windowactivate', str(target))
                return False

            try:
                self.display.activate(target)
                poll(f'{self.display.title(target)!r} to be the active window', active_now, WINDOW_TIMEOUT)
                self.display.key('alt+F4')
                poll(f'{self.display.title(target)!r} to close', lambda: target not in self.display.windows()
                     or self.program.poll() is not None, WINDOW_TIMEOUT)
            except Step as problem:
                self.fail_with_scene(run, problem)
        self.until_the_end(run, 'closing the last window by its title bar', answer_busy=False,
                           asked_before=asked_before)


def packed_with_an_account(steps):
    """Sample.app wrapped, signed and packed by the road's steps, with an account the
    notary service and the program both know: the release folder."""
    try:
        steps.open_sample()
        steps.identity()
        steps.signed_wrap()
        steps.pack()
        steps.step('account', steps.service_account, steps.program_account)
    finally:
        steps.dismiss_panels()
    return os.path.dirname(steps.wrapped())


class QuitDuringNotarizationSteps(RoadSteps):
    """Ctrl+Q while the archives wait for the notary's verdict: the busy
    question, left unanswered, stays up until the whole run has ended, and the
    run goes on meanwhile to its staple; only then does the program end, with
    the notarized release in its folder."""

    # The verdict is awaited at the program's own pace: the case acts while it is.
    poll_seconds = None

    # The road's own cases are the road's: this class takes its steps only.
    test_1_release_road = test_2_check_names_a_damaged_copy = test_3_property_list_editor_saves = None
    test_4_help = test_5_no_developer_lines = test_6_quit = None

    def test_quit_waits_for_the_staple(self):
        notary = os.path.join(BUILD, 'bin', 'kx-notary')
        folder = packed_with_an_account(self)

        def submissions():
            listed = self.in_mac(notary, 'submissions').stdout.splitlines()
            return [line.split('\t') for line in listed if line.strip()]

        def submitted():
            self.display.activate(self.document)
            self.display.key('ctrl+b')
            # Both archives are with the service, which has not yet given its
            # verdict (it answers "In Progress" to the first poll).
            poll('the zip and the package to be submitted',
                 lambda: len(submissions()) == 2 and all(s[5] in ('polls=0', 'polls=1') for s in submissions()),
                 NOTARY_TIMEOUT, 1)

        def quit_unanswered():
            self.display.activate(self.document)
            self.display.key('ctrl+q')
            def asked():
                return [line for line in read_jsonl(self.window_record) if line.get('event') == 'dialog']
            questions = poll('the busy question', asked, 30)
            if not questions[-1].get('message', '').startswith(BUSY_QUESTION):
                raise Step(f'the busy question, the program asked {questions[-1]}')
            self.shoot('busy-question')
            # Nobody answers; the program ends once the run has ended.
            deadline = time.monotonic() + NOTARY_TIMEOUT
            while self.program.poll() is None and time.monotonic() < deadline:
                others = [q for q in asked() if not q.get('message', '').startswith(BUSY_QUESTION)]
                if others:
                    raise Step(f'no question but the busy one, the program asked {others}')
                time.sleep(1)
            if self.program.poll() is None:
                raise Step(f'the program to end within {NOTARY_TIMEOUT} s of Ctrl+Q, once the run had ended')
            if self.program.returncode != 0:
                raise Step(f'the program to exit with status 0, not {self.program.returncode}')

        def stapled():
            verdicts = [s[4] for s in submissions()]
            if verdicts != ['Accepted', 'Accepted']:
                raise Step(f'both submissions accepted, the service lists {verdicts}')
            [package] = glob.glob(os.path.join(folder, '*.pkg'))
            said = self.in_mac('xcrun', 'stapler', 'validate', package)
            if 'The validate action worked!' not in said.stdout:
                raise Step(f'the ticket stapled to {package}, stapler says: {said.stdout}{said.stderr}')
            app = os.path.join(folder, 'Sample.app')
            said = self.in_mac('spctl', '--assess', '-vvv', '--type', 'exec', app).stderr
            if NOTARIZED not in said:
                raise Step(f'spctl --assess to say "{NOTARIZED}" of {app}, it says: {said.strip()}')

        self.step('quit-during-notarization', submitted, quit_unanswered, stapled)


class ImportQuestionSignalSteps(Session):
    """The earlier version's data for Sample.app put in place by the user, the
    program started on Sample.app, and a SIGINT, then in another start a
    SIGTERM, while the import question stands: the program ends, and the new
    document holds none of the earlier version's entitlements (a question
    nobody answered is no Import)."""

    scratch_prefix = 'kestrix-import-'
    ENTITLEMENTS = ('com.apple.security.cs.disable-library-validation',
                    'com.apple.security.cs.allow-dyld-environment-variables')
    QUESTION = 'Import the Kestrix 3 settings from this folder?'

    @classmethod
    def setUpClass(cls):
        cls.set_up_session()

    @classmethod
    def tearDownClass(cls):
        cls.tear_down_session()

    def shoot(self, name):
        self.display.grab().save(os.path.join(self.shots, name + '.png'))

    def questions(self):
        return [line.get('message', '') for line in read_jsonl(self.window_record) if line.get('event') == 'dialog']

    def wait_for_the_end(self, what):
        try:
            self.program.wait(QUIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.shoot(what + '-failed')
            self.stop_program()
            self.fail(f'the program to end within {QUIT_TIMEOUT} s of {what}')
        self.program_log.close()
        type(self).program_log = None

    def own_tree(self, path):
        if self.owner:
            for top, folders, files in os.walk(path):
                for name in [top, *(os.path.join(top, f) for f in folders + files)]:
                    os.chown(name, *self.owner)

    def test_a_signal_during_the_import_question_imports_nothing(self):
        # A first start makes the emulated Mac; it is quit at once.
        self.launch(os.path.join(self.shots, 'program-first.log'))
        self.wait_for_the_mac()
        self.display.activate(self.program_window())
        self.display.key('ctrl+q')
        self.wait_for_the_end('the first start\'s Ctrl+Q')
        support = os.path.join(self.mac, 'home', 'Library', 'Application Support')
        earlier = os.path.join(support, 'com.tarnwell.kestrix3', 'com.example.sample')
        os.makedirs(earlier)
        with open(os.path.join(earlier, 'mainDataFile.plist'), 'wb') as f:
            plistlib.dump({'versionNumber': {'format': 1}}, f)
        with open(os.path.join(earlier, 'mainApplication.entitlements'), 'wb') as f:
            plistlib.dump({key: True for key in self.ENTITLEMENTS}, f)
        self.own_tree(os.path.join(support, 'com.tarnwell.kestrix3'))
        data = os.path.join(support, 'com.tarnwell.kestrix4RG2', 'Kestrix 4 Data')
        document = os.path.join(data, 'Documents', 'Sample.kx4')
        sample = os.path.join(self.desktop, 'Sample.app')
        for name, number in (('SIGINT', signal.SIGINT), ('SIGTERM', signal.SIGTERM)):
            with self.subTest(signal=name):
                shutil.rmtree(document, ignore_errors=True)
                alias = os.path.join(data, 'Aliases', 'com.example.sample')
                if os.path.lexists(alias):
                    os.remove(alias)
                open(self.window_record, 'w').close()
                os.chmod(self.window_record, 0o666)
                self.program_log_path = os.path.join(self.shots, f'program-{name}.log')
                type(self).program_log = open(self.program_log_path, 'w')
                type(self).program = subprocess.Popen([*self.prefix, SCRIPT, sample], env=self.environment(),
                                                      cwd=self.user_folder, stdout=self.program_log,
                                                      stderr=subprocess.STDOUT, start_new_session=True)
                def standing():
                    # Recorded before it shows; up once it is the active window. The window
                    # found is the one kept: asked again, the active window may for a moment
                    # be none while the window manager moves the focus.
                    active = self.display.run('xdotool', 'getactivewindow').strip()
                    if (any(q.startswith(self.QUESTION) for q in self.questions()) and active
                            and self.display.title(active) == 'Kestrix'):
                        return int(active)
                    return None
                try:
                    question = poll('the import question to stand', standing, WINDOW_TIMEOUT)
                except Step as problem:
                    self.shoot(name + '-failed')
                    self.stop_program()
                    self.fail(str(problem))
                self.settled(question, (0, 0, *self.size(question)))
                self.shoot(name + '-question')
                os.killpg(self.program.pid, number)
                self.wait_for_the_end(name)
                saved = []
                for top, folders, files in os.walk(document):
                    for file in files:
                        with open(os.path.join(top, file), 'rb') as f:
                            content = f.read()
                        saved += [(file, key) for key in self.ENTITLEMENTS if key.encode() in content]
                self.assertEqual(saved, [], f'after {name} during the import question')
                self.assertTrue(os.path.isfile(os.path.join(earlier, 'mainApplication.entitlements')))


def processes_in_session(session):
    """The processes of a session, by pid: (command line, process group)."""
    found = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as f:
                stat = f.read()
            with open(f'/proc/{entry}/cmdline', 'rb') as f:
                command = f.read().split(b'\0')
        except OSError:
            continue
        # The fields after the command's name, which may hold blanks.
        fields = stat[stat.rindex(')') + 2:].split()
        if fields[0] != 'Z' and int(fields[3]) == session:
            found[int(entry)] = ([part.decode(errors='replace') for part in command if part], int(fields[2]))
    return found


class TerminalSignalsSteps(RoadSteps):
    """Ctrl+C in the terminal and a logout's SIGTERM go to the program's whole
    process group, as a terminal sends them, while a tool of its packing run
    is at work (notarytool, held up on the notary service's lock): the tool
    is out of the group and lives on, the program asks the busy question as
    Quit does, and, left unanswered, ends with status 0 once the run has
    stapled its tickets."""

    test_1_release_road = test_2_check_names_a_damaged_copy = test_3_property_list_editor_saves = None
    test_4_help = test_5_no_developer_lines = test_6_quit = None

    def test_signals_to_the_group_reach_only_the_program(self):
        folder = packed_with_an_account(self)
        lock_path = os.path.join(self.mac, 'home', '.kx-notary-service', 'lock')
        held = {}
        tools = {}

        def asked():
            return [line for line in read_jsonl(self.window_record) if line.get('event') == 'dialog']

        def hold_the_service():
            if not os.path.isfile(lock_path):
                raise Step(f'the notary service to keep its lock at {lock_path}')
            held['fd'] = os.open(lock_path, os.O_RDWR)
            fcntl.flock(held['fd'], fcntl.LOCK_EX)

        def release_the_service():
            if 'fd' in held:
                os.close(held.pop('fd'))

        def a_tool_at_work():
            self.display.activate(self.document)
            self.display.key('ctrl+b')

            def notarytool():
                return {pid: info for pid, info in processes_in_session(self.program.pid).items()
                        if any(os.path.basename(part) == 'notarytool' for part in info[0])}
            tools.update(poll('notarytool to wait on the notary service', notarytool, NOTARY_TIMEOUT, 1))

        def signals_to_the_group():
            before = len(asked())
            os.killpg(self.program.pid, signal.SIGINT)
            questions = poll('the busy question after Ctrl+C', lambda: asked()[before:], 30)
            if not questions[-1].get('message', '').startswith(BUSY_QUESTION):
                raise Step(f'the busy question, the program asked {questions[-1]}')
            os.killpg(self.program.pid, signal.SIGTERM)
            self.shoot('busy-question-after-signals')
            # The program has had the signals; the tools it runs have not.
            time.sleep(2)
            if self.program.poll() is not None:
                raise Step(f'the program to wait for its run, it exited with status {self.program.returncode}')
            living = processes_in_session(self.program.pid)
            gone = [pid for pid in tools if pid not in living]
            if gone:
                raise Step(f'notarytool ({gone}) to live on after the signals to the program\'s group')
            others = [q for q in asked()[before:] if not q.get('message', '').startswith(BUSY_QUESTION)]
            if others:
                raise Step(f'no question but the busy one, the program asked {others}')

        def run_ends_then_program():
            release_the_service()
            deadline = time.monotonic() + NOTARY_TIMEOUT
            while self.program.poll() is None and time.monotonic() < deadline:
                time.sleep(1)
            if self.program.poll() is None:
                raise Step(f'the program to end within {NOTARY_TIMEOUT} s, once the run had ended')
            if self.program.returncode != 0:
                raise Step(f'the program to exit with status 0, not {self.program.returncode}')
            app = os.path.join(folder, 'Sample.app')
            said = self.in_mac('spctl', '--assess', '-vvv', '--type', 'exec', app).stderr
            if NOTARIZED not in said:
                raise Step(f'spctl --assess to say "{NOTARIZED}" of {app}, it says: {said.strip()}')

        try:
            self.step('signals-while-packing', hold_the_service, a_tool_at_work, signals_to_the_group,
                      run_ends_then_program)
        finally:
            release_the_service()


class QuitAsStarter(QuitSteps, unittest.TestCase):
    """Quits as whoever runs the tests (root in CI)."""


class QuitAsNormalUser(AsNormalUser, QuitSteps, unittest.TestCase):
    """Quits as a user without privileges, as on a desktop."""


class QuitDuringNotarizationAsStarter(QuitDuringNotarizationSteps, unittest.TestCase):
    """Quits during notarization as whoever runs the tests (root in CI)."""


class QuitDuringNotarizationAsNormalUser(AsNormalUser, QuitDuringNotarizationSteps, unittest.TestCase):
    """Quits during notarization as a user without privileges."""


class ImportQuestionSignalsAsStarter(ImportQuestionSignalSteps, unittest.TestCase):
    """Signals during the import question as whoever runs the tests (root in CI)."""


class ImportQuestionSignalsAsNormalUser(AsNormalUser, ImportQuestionSignalSteps, unittest.TestCase):
    """Signals during the import question as a user without privileges."""


class TerminalSignalsAsStarter(TerminalSignalsSteps, unittest.TestCase):
    """Signals to the program's group as whoever runs the tests (root in CI)."""


class TerminalSignalsAsNormalUser(AsNormalUser, TerminalSignalsSteps, unittest.TestCase):
    """Signals to the program's group as a user without privileges."""


if __name__ == '__main__':
    run_cases()
