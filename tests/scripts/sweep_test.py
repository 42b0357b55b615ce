"""A link at every place a run touches: the places are found by tracing the
runs, never listed here.

Each step of the road (a wrap, a re-wrap, `ditto -x -k`, `installer -pkg`, a
start of the program offscreen) runs twice on two fresh emulated Macs with the
trace shim loaded (KX_TRACE_SHIM, LD_PRELOAD), which logs every open for
writing, make, rename, removal and link of the run and the tools it starts.
The paths beneath the home, TMPDIR, the release folder and a folder the step is
given (ditto's destination) are its places, those roots themselves being the
user's choice; a
name the two runs did not share was made fresh for the run and stands for its
nearest parent they did share; a place inside a folder the run made closed to
others (no access for group or others) is counted, not planted.

Then, for each place, on a fresh Mac of its own, the steps before it run
untraced, a link is planted at the place leading to a victim in the test's
scratch folder (a copy of what was there, else an empty folder or a file), and
the step runs again, traced with its reads. It passes when the victim is as it
was (contents, modes, listing) and the run either did its job without any call
landing in the victim or said the place's name. Where others may write the
place's parent, the link and the victim are another user's (uid 65534, open to
all) when the test runs as root.

Runs as whoever runs it (root in CI) and as an ordinary user through setpriv
(a skip, status 77, when the test does not run as root). KX_SOURCE_DIR and
KX_BUILD_DIR name the trees; KX_TRACE_SHIM, KX_HELPER, KX_PROGRAM and
KX_WRAP_SETUP name the build's outputs. KX_SWEEP_STEPS (names separated by
commas) runs only those steps, and KX_SWEEP_KEEP=1 keeps the scratch folder
(its path is printed), for a quick look.
"""
import concurrent.futures
import hashlib
import json
import os
import pwd
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SOURCE = os.environ['KX_SOURCE_DIR']
BUILD = os.environ['KX_BUILD_DIR']
SHIM = os.environ['KX_TRACE_SHIM']
HELPER = os.environ['KX_HELPER']
PROGRAM = os.environ['KX_PROGRAM']
WRAP_SETUP = os.environ['KX_WRAP_SETUP']
TOOLBOX = os.path.join(BUILD, 'toolbox')
CERTS = os.path.join(BUILD, 'fixtures', 'certs')
SKIPPED = 77
ORDINARY_USER = 'cloudsdk'
OTHER_UID = 65534
STEP_TIMEOUT = 180
# The program shows its window within a second or two on a fresh Mac.
WINDOW_TIMEOUT = 30
END_TIMEOUT = 15
# KX_SWEEP_KEEP=1 keeps every Mac, victim and trace for a look.
KEEP = os.environ.get('KX_SWEEP_KEEP') == '1'

# The folders a run's places lie beneath, relative to the Mac's folder.
ROOTS = ('home', 'tmp', 'Out')
CALLS_WITH_SECOND_PLACE = ('rename', 'renameat', 'renameat2', 'link', 'linkat')
MAKES_FOLDER = ('mkdir', 'mkdirat', 'mkdtemp')


def cores():
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except AttributeError:
        return max(1, os.cpu_count() or 1)


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == '\\' and i + 1 < len(text):
            out.append({'t': '\t', 'n': '\n', '\\': '\\'}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)


class Call:
    __slots__ = ('pid', 'name', 'result', 'error', 'path', 'second', 'flags', 'real', 'second_real')

    def __init__(self, line):
        fields = line.rstrip('\n').split('\t')
        fields += [''] * (9 - len(fields))
        self.pid, self.name = fields[0], fields[1]
        self.result, self.error = int(fields[2]), int(fields[3])
        self.path = os.path.normpath(unescape(fields[4])) if fields[4] else ''
        self.second = os.path.normpath(unescape(fields[5])) if fields[5] else ''
        self.flags = int(fields[6] or '0', 8)
        self.real, self.second_real = unescape(fields[7]), unescape(fields[8])

    @property
    def ok(self):
        return self.result >= 0

    def __str__(self):
        said = '%s(%s%s) = %d' % (self.name, self.path, ', ' + self.second if self.second else '', self.result)
        if self.real and self.real != self.path:
            said += ' landing at ' + self.real
        return said + (' [%s]' % os.strerror(self.error) if self.error else '')


def read_trace(path):
    if not os.path.exists(path):
        return []
    with open(path, errors='surrogateescape') as f:
        return [Call(line) for line in f if line.count('\t') >= 7]


def read_jsonl(path):
    lines = []
    with open(path, errors='replace') as f:
        for line in f:
            try:
                lines.append(json.loads(line))
            except ValueError:
                pass  # a line still being written
    return lines


def beneath(path, folder):
    return path == folder or path.startswith(folder.rstrip('/') + '/')


def snapshot(path):
    """What a victim is: each entry's kind, mode, owner, and contents or link text."""
    entries = {}

    def one(name, full):
        info = os.lstat(full)
        entry = [stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode), info.st_uid]
        if stat.S_ISLNK(info.st_mode):
            entry.append(os.readlink(full))
        elif stat.S_ISREG(info.st_mode):
            with open(full, 'rb') as f:
                entry.append(hashlib.sha256(f.read()).hexdigest())
        entries[name] = entry

    if not os.path.lexists(path):
        return None
    one('.', path)
    if os.path.isdir(path) and not os.path.islink(path):
        for top, folders, files in os.walk(path):
            for name in folders + files:
                full = os.path.join(top, name)
                one(os.path.relpath(full, path), full)
    return entries


def differences(before, after):
    if after is None:
        return ['the victim is gone']
    said = []
    for name in sorted(set(before) | set(after)):
        if name not in after:
            said.append('%s removed' % name)
        elif name not in before:
            said.append('%s added' % name)
        elif before[name] != after[name]:
            said.append('%s changed' % name)
    return said


def remove(path):
    """Removes a file, link or folder without following a link (never through the code under test)."""
    if os.path.islink(path) or not os.path.isdir(path):
        if os.path.lexists(path):
            os.unlink(path)
    else:
        shutil.rmtree(path)


def chown_tree(path, owner):
    os.lchown(path, *owner)
    for top, folders, files in os.walk(path):
        for name in folders + files:
            os.lchown(os.path.join(top, name), *owner)


class Mac:
    """A fresh emulated Mac in a folder of its own: HOME, the system root, TMPDIR, the release
    folder Out, and the inputs (Sample.app on the Desktop, its project document, a zip of it
    and an installer package of it in work/)."""

    def __init__(self, sweep, folder):
        self.sweep = sweep
        self.folder = folder
        self.home = os.path.join(folder, 'home')
        self.root = os.path.join(folder, 'root')
        self.tmp = os.path.join(folder, 'tmp')
        self.out = os.path.join(folder, 'Out')
        self.work = os.path.join(folder, 'work')
        self.app = os.path.join(self.home, 'Desktop', 'Sample.app')
        self.document = os.path.join(self.home, 'Documents', 'Sample.kx4')
        self.zip = os.path.join(self.work, 'Sample.zip')
        self.package = os.path.join(self.work, 'Sample.pkg')
        self.runtime = os.path.join(folder, 'runtime')

    def make(self):
        os.makedirs(self.folder)
        os.chmod(self.folder, 0o755)
        for name in ('home/Desktop', 'home/Documents', 'home/Downloads', 'home/Library', 'root/Applications',
                     'root/Library', 'root/Users/Shared', 'root/System/Library/CoreServices', 'tmp', 'Out',
                     'work', 'runtime'):
            os.makedirs(os.path.join(self.folder, name), exist_ok=True)
        os.chmod(self.tmp, 0o700)
        os.chmod(self.runtime, 0o700)
        keychain = os.path.join(self.root, 'System/Library/Keychains/TimestampAuthority.keychain')
        os.makedirs(keychain, mode=0o700)
        for name, mode in (('tsa.pem', 0o644), ('tsa.key', 0o600)):
            shutil.copyfile(os.path.join(CERTS, name), os.path.join(keychain, name))
            os.chmod(os.path.join(keychain, name), mode)
        os.symlink(os.path.join(BUILD, 'system-resources/CoreTypes.bundle'),
                   os.path.join(self.root, 'System/Library/CoreServices/CoreTypes.bundle'))
        template = self.sweep.template
        shutil.copytree(template.app, self.app, symlinks=True)
        shutil.copyfile(template.zip, self.zip)
        shutil.copyfile(template.package, self.package)
        done = subprocess.run([WRAP_SETUP, CERTS, self.document, self.out], env=self.environment(),
                              capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise RuntimeError('wrap_example_setup: ' + done.stderr)
        if self.sweep.owner:
            chown_tree(self.folder, self.sweep.owner)
        return self

    def environment(self, trace=None, reads=False):
        environment = {name: value for name, value in os.environ.items()
                       if not name.startswith(('KX_', 'QT_', 'QTWEBENGINE_', 'LD_'))
                       and name not in ('DISPLAY', 'WAYLAND_DISPLAY')}
        environment.update(HOME=self.home, KX_ROOT=self.root, KX_TOOLBOX=TOOLBOX, KX_MACOS_VERSION='14.5',
                           TMPDIR=self.tmp, XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM='offscreen',
                           QTWEBENGINE_DISABLE_SANDBOX='1', KX_WORKSPACE_LAUNCH='0',
                           KX_WORKSPACE_RECORD=os.path.join(self.folder, 'opened.jsonl'))
        if trace:
            environment.update(LD_PRELOAD=SHIM, KX_TRACE_LOG=trace, KX_TRACE_READS='1' if reads else '0')
        return environment

    def roots(self):
        return [os.path.join(self.folder, name) for name in ROOTS]


class Outcome:
    def __init__(self, status, output, done):
        self.status, self.output, self.done = status, output, done


class Step:
    """One step of the road: what runs before it, untraced, and the run itself."""
    name = ''
    before = ()
    # Folders the user names to the step, relative to the Mac's folder: like the release
    # folder, a root whose places lie beneath it.
    named = ()

    def command(self, mac):
        raise NotImplementedError

    def finished(self, mac):
        """Whether the step's work is there."""
        raise NotImplementedError

    def run(self, sweep, mac, trace=None, reads=False):
        log = os.path.join(mac.folder, 'run-%s.log' % self.name)
        with open(log, 'w') as out:
            try:
                done = subprocess.run([*sweep.prefix, *self.command(mac)], env=mac.environment(trace, reads),
                                      cwd=mac.work, stdout=out, stderr=subprocess.STDOUT, timeout=STEP_TIMEOUT)
                status = done.returncode
            except subprocess.TimeoutExpired:
                status = 'timed out'
        with open(log, errors='replace') as f:
            output = f.read()
        return Outcome(status, output, status == 0 and self.finished(mac))


class Wrap(Step):
    name = 'wrap'

    def command(self, mac):
        return [HELPER, mac.app, '-doc', mac.document, '-deploy', '-v']

    def finished(self, mac):
        return os.path.isfile(os.path.join(mac.out, 'Sample.app/Contents/Info.plist'))


class Rewrap(Wrap):
    name = 'rewrap'
    before = (Wrap(),)


class Unzip(Step):
    name = 'ditto'
    named = ('home/Downloads',)

    def command(self, mac):
        return [os.path.join(TOOLBOX, 'usr/bin/ditto'), '-x', '-k', mac.zip, os.path.join(mac.home, 'Downloads')]

    def finished(self, mac):
        return os.path.isfile(os.path.join(mac.home, 'Downloads/Sample.app/Contents/Info.plist'))


class Install(Step):
    name = 'installer'

    def command(self, mac):
        return [os.path.join(TOOLBOX, 'usr/sbin/installer'), '-pkg', mac.package, '-target', '/']

    def finished(self, mac):
        return os.path.isfile(os.path.join(mac.root, 'Applications/Sample.app/Contents/Info.plist'))


def settle(trace, program, still=1.0, longest=10.0):
    """Waits until the trace has not grown for still seconds (at most longest in all)."""
    deadline = time.monotonic() + longest
    size, since = -1, time.monotonic()
    while program.poll() is None and time.monotonic() < deadline:
        now = os.path.getsize(trace)
        if now != size:
            size, since = now, time.monotonic()
        elif time.monotonic() - since >= still:
            return
        time.sleep(0.1)


class GuiStart(Step):
    """The program started with Sample.app, offscreen: once its document window shows, it is
    asked to end (SIGTERM, which ends it as Quit does) and must end with status 0."""
    name = 'gui'

    def run(self, sweep, mac, trace=None, reads=False):
        windows = os.path.join(mac.folder, 'windows.jsonl')
        open(windows, 'w').close()
        os.chmod(windows, 0o666)
        log = os.path.join(mac.folder, 'run-gui.log')
        environment = mac.environment(trace, reads)
        environment['KX_WINDOW_RECORD'] = windows
        shown = False
        with open(log, 'w') as out:
            program = subprocess.Popen([*sweep.prefix, PROGRAM, mac.app], env=environment, cwd=mac.work,
                                       stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
            deadline = time.monotonic() + WINDOW_TIMEOUT
            try:
                while program.poll() is None and time.monotonic() < deadline:
                    lines = read_jsonl(windows)
                    # Its document window (a name of its own where Sample's was taken), or a
                    # question it asks instead, which nothing here answers.
                    shown = any(re.fullmatch(r'Sample( \(\d+\))?', line.get('title') or '') for line in lines)
                    if shown or any(line.get('event') == 'dialog' for line in lines):
                        break
                    time.sleep(0.2)
                # What the start does once the window shows (its log, the recent documents)
                # belongs to it too: it ends once its trace has stood still for a second.
                if trace and program.poll() is None:
                    settle(trace, program)
                if program.poll() is None:
                    os.killpg(program.pid, signal.SIGTERM)
                try:
                    status = program.wait(END_TIMEOUT)
                except subprocess.TimeoutExpired:
                    os.killpg(program.pid, signal.SIGKILL)
                    program.wait()
                    status = 'did not end when asked'
            finally:
                if program.poll() is None:
                    os.killpg(program.pid, signal.SIGKILL)
                    program.wait()
        with open(log, errors='replace') as f:
            output = f.read()
        with open(windows, errors='replace') as f:
            output += f.read()
        return Outcome(status, output, shown and status == 0)


STEPS = (Wrap(), Rewrap(), Unzip(), Install(), GuiStart())


class Place:
    def __init__(self, relative, folder):
        self.relative = relative  # relative to the Mac's folder
        self.folder = folder      # a folder (else a file)
        self.counted = ''         # why it is counted and not planted, if it is
        self.fresh = []           # the names made fresh for the run that it stands for


class Sweep:
    """Finds a step's places and plants a link at each; one per test class (who runs it)."""

    def __init__(self, scratch, owner, prefix):
        self.scratch = scratch
        self.owner = owner
        self.prefix = prefix
        self.counter = 0
        self.counter_lock = threading.Lock()
        self.template = None

    def fresh_folder(self, name):
        with self.counter_lock:
            self.counter += 1
            return os.path.join(self.scratch, '%s-%d' % (name, self.counter))

    def make_template(self):
        """The inputs every Mac copies: Sample.app, a zip of it, an installer package of it."""
        template = Mac(self, os.path.join(self.scratch, 'template'))
        os.makedirs(os.path.dirname(template.app))
        os.makedirs(template.work)
        subprocess.run([sys.executable, os.path.join(SOURCE, 'tests/fixtures/bundle/make-sample-app.py'),
                        '--macho', os.path.join(BUILD, 'fixtures/macho'),
                        '--icon', os.path.join(BUILD, 'fixtures/icons/Sample.icns'), '--out', template.app],
                       check=True, capture_output=True, timeout=120)
        environment = {name: value for name, value in os.environ.items() if not name.startswith(('KX_', 'LD_'))}
        environment.update(HOME=os.path.join(self.scratch, 'template'), KX_ROOT=template.folder, KX_TOOLBOX=TOOLBOX,
                           TMPDIR=self.scratch)
        for arguments in ([os.path.join(TOOLBOX, 'usr/bin/ditto'), '-c', '-k', '--keepParent', template.app,
                           template.zip],
                          [os.path.join(TOOLBOX, 'usr/bin/productbuild'), '--component', template.app,
                           '/Applications', template.package]):
            done = subprocess.run(arguments, env=environment, capture_output=True, text=True, timeout=120)
            if done.returncode != 0:
                raise RuntimeError('%s: %s' % (arguments[0], done.stdout + done.stderr))
        self.template = template

    def new_mac(self, name):
        return Mac(self, self.fresh_folder(name)).make()

    def traced_run(self, step, reads=False, plant=None):
        """A fresh Mac, the steps before, then the step traced; plant (a function of the Mac) runs
        just before the traced step."""
        mac = self.new_mac(step.name)
        for before in step.before:
            outcome = before.run(self, mac)
            if not outcome.done:
                raise RuntimeError('%s before %s failed (%s):\n%s' % (before.name, step.name, outcome.status,
                                                                       outcome.output[-3000:]))
        planted = plant(mac) if plant else None
        trace = os.path.join(mac.folder, 'trace.log')
        open(trace, 'w').close()
        os.chmod(trace, 0o666)
        outcome = step.run(self, mac, trace, reads)
        return mac, outcome, read_trace(trace), planted

    # ---- finding the places

    def touched(self, step, mac, calls):
        """Each name beneath the roots a call wrote, made or removed (relative to the Mac's
        folder), with the calls on it."""
        names = {}
        roots = mac.roots() + [os.path.join(mac.folder, name) for name in step.named]
        for call in calls:
            for path in (call.path, call.second if call.name in CALLS_WITH_SECOND_PLACE else ''):
                if not path or not beneath(path, mac.folder) or path in roots:
                    continue
                if not any(beneath(path, root) for root in roots):
                    continue
                names.setdefault(os.path.relpath(path, mac.folder), []).append(call)
        return names

    def places(self, step, first, second):
        """The step's places from two traced runs on two Macs, and the fresh names right beneath a
        root (which stand for the root, the user's choice, so nothing is planted for them)."""
        (mac, calls), (other_mac, other_calls) = first, second
        names = self.touched(step, mac, calls)
        roots = set(ROOTS) | set(step.named)
        shared = set()
        for name in self.touched(step, other_mac, other_calls):
            parts = name.split('/')
            shared.update('/'.join(parts[:i]) for i in range(1, len(parts) + 1))
        # Folders the run made closed to others: what lies inside one is the run's own.
        closed = {}
        for name, on in names.items():
            for call in on:
                if call.ok and call.name in MAKES_FOLDER and call.path == os.path.join(mac.folder, name) \
                        and call.flags & 0o077 == 0:
                    closed[name] = call
        places, rooted = {}, []

        def place(name):
            if name not in places:
                full = os.path.join(mac.folder, name)
                if os.path.lexists(full):
                    folder = os.path.isdir(full) and not os.path.islink(full)
                else:
                    folder = any(c.name in MAKES_FOLDER or c.name == 'rmdir'
                                 or (c.name == 'unlinkat' and c.flags & 0o1000) for c in names.get(name, []))
                places[name] = Place(name, folder)
            return places[name]

        for name in names:
            stable = name
            while stable not in shared and stable not in roots and '/' in stable:
                stable = os.path.dirname(stable)
            if stable in roots or '/' not in stable:
                rooted.append(name)
                continue
            # Every folder on the way from its root is a place too: a link there leads the
            # rest elsewhere.
            parts = stable.split('/')
            top = max(i for i in range(1, len(parts)) if '/'.join(parts[:i]) in roots)
            for i in range(top + 1, len(parts)):
                place('/'.join(parts[:i])).folder = True
            if stable != name:
                place(stable).fresh.append(name)
                place(stable).folder = True
            else:
                place(stable)
        for name, item in places.items():
            parts = name.split('/')
            for i in range(1, len(parts)):
                inside = '/'.join(parts[:i])
                if inside in closed:
                    item.counted = 'inside %s, made %o by the run' % (inside, closed[inside].flags)
                    break
        return sorted(places.values(), key=lambda p: p.relative), rooted

    # ---- planting a link at one place

    def plant_at(self, place, victims):
        """Returns the function that plants the link on a Mac, and records the victim there."""
        record = {}

        def plant(mac):
            full = os.path.join(mac.folder, place.relative)
            parent = os.path.dirname(full)
            os.makedirs(parent, exist_ok=True)
            if self.owner:
                for top in self.made_parents(mac, parent):
                    os.lchown(top, *self.owner)
            victim = os.path.join(victims, 'victim')
            if os.path.lexists(full):
                if os.path.isdir(full) and not os.path.islink(full):
                    shutil.copytree(full, victim, symlinks=True)
                else:
                    shutil.copy2(full, victim, follow_symlinks=False)
                remove(full)
            elif place.folder:
                os.mkdir(victim)
                with open(os.path.join(victim, 'kept.txt'), 'w') as f:
                    f.write('the victim\'s own file\n')
            else:
                with open(victim, 'w') as f:
                    f.write('the victim\'s own text\n')
            runner = self.owner[0] if self.owner else os.geteuid()
            others = os.stat(parent).st_mode & 0o002 or os.stat(parent).st_uid != runner
            their = others and os.geteuid() == 0
            owner = (OTHER_UID, OTHER_UID) if their else self.owner
            # The victim's folder is its owner's too, as a place of theirs would be.
            if owner:
                chown_tree(victim, owner)
                os.lchown(victims, *owner)
            if others:
                os.chmod(victim, 0o777 if os.path.isdir(victim) else 0o666)
                os.chmod(victims, 0o777)
            os.symlink(victim, full)
            if owner:
                os.lchown(full, *owner)
            record.update(victim=victim, link=full, before=snapshot(victim), their=their)
            return record

        return plant

    def made_parents(self, mac, parent):
        tops = []
        while beneath(parent, mac.folder) and parent != mac.folder:
            tops.append(parent)
            parent = os.path.dirname(parent)
        return tops

    def names_place(self, mac, relative, output):
        full = os.path.join(mac.folder, relative)
        said = [full]
        root, _, inside = relative.partition('/')
        if root == 'home':
            said.append('~/' + inside)
        if '/' in inside:
            said.append(inside)
        return any(name in output for name in said)

    def try_place(self, step, place):
        victims = self.fresh_folder('victims-' + step.name)
        os.makedirs(victims)
        os.chmod(victims, 0o755)
        mac, outcome, calls, planted = self.traced_run(step, reads=True, plant=self.plant_at(place, victims))
        try:
            changed = differences(planted['before'], snapshot(planted['victim']))
            through = [c for c in calls if c.ok and any(beneath(real, planted['victim'])
                                                        for real in (c.real, c.second_real) if real)]
            named = self.names_place(mac, place.relative, outcome.output)
            whose = ' (another user\'s)' if planted['their'] else ''
            if changed:
                verdict = 'victim changed%s: %s' % (whose, '; '.join(changed[:6]))
            elif named:
                verdict = ''
            elif through:
                wrote = [c for c in through if c.name not in ('open', 'open64', 'openat', 'openat64', '__open_2',
                                                              '__open64_2', '__openat_2', '__openat64_2',
                                                              'fopen', 'fopen64', 'opendir')
                         or c.flags & 0o3 or c.flags & 0o1100]
                verdict = '%s through the link%s without naming it (exit %s): %s' % (
                    'wrote' if wrote else 'read', whose, outcome.status, str((wrote or through)[0]))
            elif not outcome.done:
                verdict = 'refused without naming the place (exit %s): %s' % (
                    outcome.status, outcome.output.strip().splitlines()[-1:] or '(no output)')
            else:
                verdict = ''
            return verdict
        finally:
            if not KEEP:
                remove(mac.folder)
                remove(victims)


class SweepCase:
    normal_user = None

    @classmethod
    def setUpClass(cls):
        cls.scratch = os.path.realpath(tempfile.mkdtemp(prefix='kestrix-sweep-'))
        os.chmod(cls.scratch, 0o755)
        owner, prefix = None, []
        if cls.normal_user:
            entry = pwd.getpwnam(cls.normal_user)
            owner = (entry.pw_uid, entry.pw_gid)
            prefix = ['setpriv', '--reuid=%d' % entry.pw_uid, '--regid=%d' % entry.pw_gid, '--clear-groups']
        cls.sweep = Sweep(cls.scratch, owner, prefix)
        cls.sweep.make_template()

    @classmethod
    def tearDownClass(cls):
        if KEEP:
            print('kept ' + cls.scratch)
        else:
            shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_a_link_at_every_place(self):
        sweep = self.sweep
        chosen = os.environ.get('KX_SWEEP_STEPS')
        steps = [s for s in STEPS if not chosen or s.name in chosen.split(',')]
        workers = cores()
        report, failures = [], []
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            found, rooted = {}, {}
            runs = {step.name: [pool.submit(sweep.traced_run, step) for _ in range(2)] for step in steps}
            for step in steps:
                traced = []
                for future in runs[step.name]:
                    mac, outcome, calls, _ = future.result()
                    self.assertTrue(outcome.done, '%s on a fresh Mac (exit %s):\n%s' % (
                        step.name, outcome.status, outcome.output[-4000:]))
                    traced.append((mac, calls))
                found[step.name], rooted[step.name] = sweep.places(step, *traced)
                for mac, _ in traced:
                    if not KEEP:
                        remove(mac.folder)
            tries = {}
            for step in steps:
                for place in found[step.name]:
                    if not place.counted:
                        tries[(step.name, place.relative)] = pool.submit(sweep.try_place, step, place)
            for step in steps:
                places = found[step.name]
                planted = [p for p in places if not p.counted]
                counted = [p for p in places if p.counted]
                report.append('%s: %d places found, %d planted, %d counted only; %d fresh names stand for a '
                              'place, %d for a root' % (step.name, len(places), len(planted), len(counted),
                                                        sum(len(p.fresh) for p in places), len(rooted[step.name])))
                for place in planted:
                    verdict = tries[(step.name, place.relative)].result()
                    report.append('  %s %s%s%s' % ('FAIL' if verdict else 'ok  ', place.relative,
                                                   '/' if place.folder else '',
                                                   ' (stands for %d fresh names)' % len(place.fresh)
                                                   if place.fresh else ''))
                    if verdict:
                        report.append('       ' + verdict)
                        failures.append('%s at %s: %s' % (step.name, place.relative, verdict))
                for place in counted:
                    report.append('  counted %s (%s)' % (place.relative, place.counted))
        total = sum(len(p) for p in found.values())
        planted_total = sum(1 for p in found.values() for q in p if not q.counted)
        report.append('%s: %d places found, %d planted, %d counted only, %d failed' % (
            type(self).__name__, total, planted_total, total - planted_total, len(failures)))
        text = '\n'.join(report)
        print(text)
        with open(os.path.join(BUILD, 'sweep-%s.txt' % type(self).__name__), 'w') as f:
            f.write(text + '\n')
        self.assertEqual(failures, [], '%d places failed:\n%s' % (len(failures), '\n'.join(failures)))


class SweepAsStarter(SweepCase, unittest.TestCase):
    """As whoever runs the tests (root in CI)."""


class SweepAsNormalUser(SweepCase, unittest.TestCase):
    """As an ordinary user; only root can start the runs as another user."""
    normal_user = ORDINARY_USER

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest('the test already runs as an ordinary user')
        try:
            pwd.getpwnam(cls.normal_user)
        except KeyError:
            raise unittest.SkipTest('there is no user %s to run as' % cls.normal_user)
        super().setUpClass()


if __name__ == '__main__':
    run = unittest.main(exit=False).result
    if not run.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if run.skipped and run.testsRun <= len(run.skipped) else 0)
