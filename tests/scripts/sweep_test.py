"""A link, and a file of the user's own, at every place a run touches: the places
are found by tracing the runs, never listed here.

Each step of the road (wraps with and without a document, with a codesign
that fails under -debug and -LSC, with -dumpdb, with a long log that no
program takes, a re-wrap, `ditto -x -k`, `installer -pkg`, the notary stand-in's
`submit --wait`, the program's first opening of an application offscreen,
and, on an X server of its own, the debug options' logging, a wrap from the
program's window that packs, submits to the local notary service and staples,
and each side tool's open and save) runs traced (the
shim, KX_TRACE_SHIM, LD_PRELOAD, logs every open for reading or writing, look
for a missing name, make, rename, removal, link, bind, change of owner, times
or attributes of the run and the tools it starts, and who asked: the
program's own code or a library it uses, whose places are the host's) twice
on a fresh emulated Mac and twice on a lived-in one, whose home already holds Library/Application
Support, Library/Preferences, Desktop, Documents and Applications (0755, the
user's). The paths beneath the roots (the home, TMPDIR, the release folder,
the system's Applications, Users/Shared and Volumes, and a folder the step is
given) are its places, the roots themselves being the user's choice; what the
user names to the step (the application, its document, the archive) is input,
not a place; a name the two runs did not share was made fresh for the run and
stands for its nearest parent they did share. A place is written when a call
made or changed it, else read.

Then, for each place, on a Mac of the flavour it was found on, the steps
before it run untraced, something is planted there and the step runs again,
traced: at every place a link to a victim in the test's scratch folder (a
copy of what was there, else an empty folder or a file); at a file place that
was read, also a regular file of the user's own, as an archive leaves it: a
copy of what a run left there, edited so that each path in it leads to a
copy in the scratch folder instead (another data folder, another document,
another program). A planting passes when the victim is as it was (contents,
modes, listing) and the run either did its job without any call landing in
the victim (or, for the user's own file, anywhere it leads) or said the
place's name. Where others may write the place's parent, the link, the file
and the victim are another user's (uid 65534, open to all) when the test runs
as root. A traced run that records nothing, or that the shim never loaded
into, fails.

Runs as whoever runs it (root in CI) and as an ordinary user through setpriv
(a skip, status 77, when the test does not run as root): KX_SWEEP_USER (a
name or a uid), else a uid that no account, group or process has, made for
the run (setpriv needs no entry for it, and its HOME is the emulated Mac's);
the report's first line says which. The plantings run side by side in a
pool of processes, one per core; those of a step that mostly waits on the
program's timer (the notarized wrap) in a pool of their own, two per core.
KX_SOURCE_DIR and KX_BUILD_DIR name the trees; KX_TRACE_SHIM, KX_HELPER, KX_PROGRAM and KX_WRAP_SETUP name the build's
outputs. KX_SWEEP_STEPS (names separated by commas) runs only those steps,
and KX_SWEEP_KEEP=1 keeps the scratch folder (its path is printed), for a
quick look. The report goes to KX_SWEEP_REPORT_DIR (default KX_BUILD_DIR).
"""
import concurrent.futures
import grp
import hashlib
import json
import os
import plistlib
import pwd
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

SOURCE = os.environ['KX_SOURCE_DIR']
BUILD = os.environ['KX_BUILD_DIR']

# The end-to-end tests' X server (Xvfb with a window manager), for the steps that need a screen.
sys.path.insert(0, os.path.join(SOURCE, 'tests', 'e2e'))
from kxdriver import Display, end_session  # noqa: E402
SHIM = os.environ['KX_TRACE_SHIM']
HELPER = os.environ['KX_HELPER']
PROGRAM = os.environ['KX_PROGRAM']
WRAP_SETUP = os.environ['KX_WRAP_SETUP']
REPORTS = os.environ.get('KX_SWEEP_REPORT_DIR') or BUILD
TOOLBOX = os.path.join(BUILD, 'toolbox')
CERTS = os.path.join(BUILD, 'fixtures', 'certs')
NOTARY_ADMIN = os.path.join(BUILD, 'bin', 'kx-notary')
SKIPPED = 77
# Where the uids made for an ordinary user's run start: above the accounts a system hands out.
MADE_UIDS = 40000
OTHER_UID = 65534
STEP_TIMEOUT = 180
# How many runs of a step that mostly waits go side by side, per core.
WAITING_RUNS = 2
# The program shows its window within a second or two on a fresh Mac.
WINDOW_TIMEOUT = 30
# The period of the program's notary poll in these runs (its hidden preference; 30 s
# without it): the local service answers at once, so a run need not wait half a minute.
POLL_SECONDS = 2
# Asked to end while a run of its own goes on, the program waits for the run as Quit does
# (its tools lead process groups of their own, so the signal to its group leaves them at
# work): a notary poll, then the stapling.
END_TIMEOUT = 75
# Where a step keeps the log a window of the program showed (in the Mac's folder, beside its roots).
# The program's record of the windows and questions it shows (KX_WINDOW_RECORD).
WINDOW_RECORD = 'windows.jsonl'
WINDOW_LOG = 'window-log.txt'
# Each traced run's step, wall time and processor time (its children's), one JSON line each, in
# the scratch folder: what the report sums per step.
TIMINGS = 'timings.jsonl'
# KX_SWEEP_KEEP=1 keeps every Mac, victim and trace for a look.
KEEP = os.environ.get('KX_SWEEP_KEEP') == '1'

# The folders a run's places lie beneath, relative to the Mac's folder.
ROOTS = ('home', 'tmp', 'Out', 'root/Applications', 'root/Users/Shared', 'root/Volumes')
# What a home that has been used holds, as the user's own.
LIVED_IN = ('Library/Application Support', 'Library/Preferences', 'Desktop', 'Documents', 'Applications')
FLAVOURS = ('fresh', 'lived-in')
# The user's keychain store as the Mac's setup filled it (the login keychain, the keychain
# search list, the trust settings): the system's own, which codesign and the security tools
# read as on a Mac.
KEYCHAIN_STORE = tuple('home/Library/Keychains/' + name for name in ('login.keychain-db', 'search-list', 'trust-settings'))
CALLS_WITH_SECOND_PLACE = ('rename', 'renameat', 'renameat2', 'link', 'linkat')
MAKES_FOLDER = ('mkdir', 'mkdirat', 'mkdtemp')
OPENS = ('open', 'open64', 'openat', 'openat64', '__open_2', '__open64_2', '__openat_2', '__openat64_2',
         'fopen', 'fopen64', 'opendir', 'openat2', 'creat', 'creat64', 'mkstemp', 'mkstemp64', 'mkostemp',
         'mkstemps', 'mkostemps')
# A look at a name that was not there (the shim logs only those).
PROBES = ('stat', 'lstat', 'stat64', 'lstat64', 'fstatat', 'fstatat64', 'statx', 'access', 'faccessat')
# The notary stand-in's test account.
APPLE_ID = 'dev@example.com'
TEAM_ID = 'A1B2C3D4E5'
PASSWORD = 'abcd-efgh-ijkl-mnop'
# Findings the sweep knows of whose mending lies in code outside it, each with why the planting
# is let pass: (step, place, planting) -> reason. The report lists each one it meets; one that
# no longer shows fails, so the list stays true.
KNOWN = {}
# Enough files that a verbose wrap's log is long (over 128 KiB).
MANY_FILES = 1500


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
    __slots__ = ('pid', 'name', 'result', 'error', 'path', 'second', 'flags', 'real', 'second_real', 'caller')

    def __init__(self, line):
        fields = line.rstrip('\n').split('\t')
        fields += [''] * (10 - len(fields))
        self.pid, self.name = fields[0], fields[1]
        self.result, self.error = int(fields[2]), int(fields[3])
        self.path = os.path.normpath(unescape(fields[4])) if fields[4] else ''
        self.second = os.path.normpath(unescape(fields[5])) if fields[5] else ''
        self.flags = int(fields[6] or '0', 8)
        self.real, self.second_real = unescape(fields[7]), unescape(fields[8])
        self.caller = fields[9]

    @property
    def ok(self):
        return self.result >= 0

    @property
    def writes(self):
        """Whether the call makes or changes what it names (else it only reads)."""
        if self.name == 'opendir' or self.name in PROBES:
            return False
        if self.name in OPENS and not self.name.startswith(('creat', 'mk')):
            return bool(self.flags & 0o3 or self.flags & 0o1100 or self.flags & 0o20000000)
        return True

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


def copy_item(source, destination):
    """A copy of a file, link or folder as it is (links not followed)."""
    if os.path.isdir(source) and not os.path.islink(source):
        shutil.copytree(source, destination, symlinks=True)
    else:
        shutil.copy2(source, destination, follow_symlinks=False)


class Mac:
    """An emulated Mac in a folder of its own: HOME, the system root, TMPDIR, the release folder
    Out, and the inputs (Sample.app on the Desktop, its project document, a zip of it and an
    installer package of it in work/). A lived-in Mac's home already holds what a used home
    holds; a Mac may have its own toolbox (a tool replaced) beside the build's."""

    def __init__(self, sweep, folder, flavour='fresh'):
        self.sweep = sweep
        self.folder = folder
        self.flavour = flavour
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
        self.toolbox = TOOLBOX

    def make(self):
        os.makedirs(self.folder)
        os.chmod(self.folder, 0o755)
        for name in ('home/Desktop', 'home/Documents', 'home/Downloads', 'home/Library', 'root/Applications',
                     'root/Library', 'root/Users/Shared', 'root/Volumes', 'root/System/Library/CoreServices', 'tmp',
                     'Out', 'work', 'runtime', 'host/config', 'host/data', 'host/cache', 'host/state'):
            os.makedirs(os.path.join(self.folder, name), exist_ok=True)
        if self.flavour == 'lived-in':
            for name in LIVED_IN:
                os.makedirs(os.path.join(self.home, name), exist_ok=True)
                os.chmod(os.path.join(self.home, name), 0o755)
        os.chmod(os.path.join(self.root, 'Users/Shared'), 0o1777)
        os.chmod(self.tmp, 0o700)
        os.chmod(self.runtime, 0o700)
        for folder, name in (('TimestampAuthority.keychain', 'tsa'), ('NotaryAuthority.keychain', 'notary')):
            keychain = os.path.join(self.root, 'System/Library/Keychains', folder)
            os.makedirs(keychain, mode=0o700)
            for suffix, mode in (('.pem', 0o644), ('.key', 0o600)):
                shutil.copyfile(os.path.join(CERTS, name + suffix), os.path.join(keychain, name + suffix))
                os.chmod(os.path.join(keychain, name + suffix), mode)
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

    def replace_tool(self, mac_path, script):
        """The Mac's own toolbox: the build's tools by link, one of them replaced by a script."""
        own = os.path.join(self.folder, 'toolbox')
        for top, folders, files in os.walk(TOOLBOX):
            relative = os.path.relpath(top, TOOLBOX)
            os.makedirs(os.path.join(own, relative), exist_ok=True)
            for name in files:
                os.symlink(os.path.join(top, name), os.path.join(own, relative, name))
            # A bundle stays one link: only the plain folders on the way are copied.
            for name in list(folders):
                if '.' in name:
                    os.symlink(os.path.join(top, name), os.path.join(own, relative, name))
                    folders.remove(name)
        target = os.path.join(own, mac_path.lstrip('/'))
        os.unlink(target)
        with open(target, 'w') as f:
            f.write(script.replace('@REAL@', os.path.join(TOOLBOX, mac_path.lstrip('/'))))
        os.chmod(target, 0o755)
        self.toolbox = own

    def environment(self, trace=None, reads=True):
        environment = {name: value for name, value in os.environ.items()
                       if not name.startswith(('KX_', 'QT_', 'QTWEBENGINE_', 'LD_'))
                       and name not in ('DISPLAY', 'WAYLAND_DISPLAY')}
        environment.update(HOME=self.home, KX_ROOT=self.root, KX_TOOLBOX=self.toolbox, KX_MACOS_VERSION='14.5',
                           TMPDIR=self.tmp, XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM='offscreen',
                           QTWEBENGINE_DISABLE_SANDBOX='1', KX_WORKSPACE_LAUNCH='0',
                           KX_WORKSPACE_RECORD=os.path.join(self.folder, 'opened.jsonl'))
        # The host desktop's own folders (Qt's logging rules, icon themes, font caches) lie
        # beside the emulated Mac's home, as they would on the host, not inside it.
        environment.update({'XDG_%s_HOME' % kind.upper(): os.path.join(self.folder, 'host', kind)
                            for kind in ('config', 'data', 'cache', 'state')})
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
    # What the user hands the step (relative to the Mac's folder): input, not a place. The
    # keychain store is the system's; the keychains folder itself and everything else in it
    # (the key that seals the stored passwords) are planted as any place is.
    inputs = ('home/Desktop/Sample.app', 'home/Documents/Sample.kx4', 'work') + KEYCHAIN_STORE
    stdin = None
    # Most of the run is spent waiting on a timer of the program's, not on a processor.
    waits = False
    # A run costs several times what the plain steps' runs cost (a whole road, or many windows, or
    # a long log): a place a plain step also reaches, and writes where this one writes it, is
    # planted on that step only.
    costly = False

    def prepare(self, sweep, mac):
        """What the user does before the step, untraced (after the steps before)."""

    def command(self, mac):
        raise NotImplementedError

    def finished(self, mac, output):
        """Whether the step's work is there."""
        raise NotImplementedError

    def run(self, sweep, mac, trace=None, reads=True):
        log = os.path.join(mac.folder, 'run-%s.log' % self.name)
        with open(log, 'w') as out:
            try:
                done = subprocess.run([*sweep.prefix, *self.command(mac)], env=mac.environment(trace, reads),
                                      cwd=mac.work, stdout=out, stderr=subprocess.STDOUT, timeout=STEP_TIMEOUT,
                                      input=self.stdin.encode() if self.stdin else None)
                status = done.returncode
            except subprocess.TimeoutExpired:
                status = 'timed out'
        with open(log, errors='replace') as f:
            output = f.read()
        return Outcome(status, output, status != 'timed out' and self.finished(mac, output))


def released(mac):
    return os.path.isfile(os.path.join(mac.out, 'Sample.app/Contents/Info.plist'))


def on_desktop(mac, pattern):
    desktop = os.path.join(mac.home, 'Desktop')
    return any(re.fullmatch(pattern, name) for name in os.listdir(desktop)) if os.path.isdir(desktop) else False


class Wrap(Step):
    name = 'wrap'
    options = ()

    def command(self, mac):
        return [HELPER, mac.app, '-doc', mac.document, '-deploy', '-v', *self.options]

    def finished(self, mac, output):
        return released(mac)


class Rewrap(Wrap):
    name = 'rewrap'
    before = (Wrap(),)


class DumpDatabase(Wrap):
    name = 'dumpdb'
    options = ('-dumpdb',)

    def finished(self, mac, output):
        return released(mac) and on_desktop(mac, r'Sample db_dump.*\.sqlite')


# codesign that signs nothing (its key gone from the keychain), and answers every other
# question as the real one does.
FAILING_CODESIGN = '''#!/bin/sh
for argument; do
  case "$argument" in -s|--sign) for last; do :; done
    echo "$last: The specified item could not be found in the keychain." >&2; exit 1;; esac
done
exec '@REAL@' "$@"
'''


class FailingCodesign(Wrap):
    """A wrap whose codesign fails: the run reports it and writes what it was asked to."""

    def prepare(self, sweep, mac):
        mac.replace_tool('/usr/bin/codesign', FAILING_CODESIGN)
        if sweep.owner:
            chown_tree(os.path.join(mac.folder, 'toolbox'), sweep.owner)


class DebugFailing(FailingCodesign):
    name = 'debug-codesign-fails'

    def command(self, mac):
        return [HELPER, mac.app, '-doc', mac.document, '-debug', '-v']

    def finished(self, mac, output):
        return on_desktop(mac, r'Sample wrapping errors\.log')


class ListSigningFailing(FailingCodesign):
    name = 'LSC-codesign-fails'
    options = ('-LSC',)

    def finished(self, mac, output):
        return on_desktop(mac, r'failed scan\.sqlite')


class LongLog(Wrap):
    """A wrap with a long log and no program to hand it back to: the whole log goes to a file."""
    name = 'long-log'
    costly = True

    def command(self, mac):
        # Without -v the run keeps its log for the hand-back instead of printing it.
        return [HELPER, mac.app, '-doc', mac.document, '-deploy']

    def prepare(self, sweep, mac):
        # Finder's leftovers, which the wrap removes and logs one line each.
        folder = os.path.join(mac.app, 'Contents/Resources/many')
        for index in range(MANY_FILES):
            inner = os.path.join(folder, 'a folder with a name long enough to fill the log %04d' % index)
            os.makedirs(inner)
            with open(os.path.join(inner, '.DS_Store'), 'w') as f:
                f.write('%d\n' % index)
        if sweep.owner:
            chown_tree(folder, sweep.owner)

    def finished(self, mac, output):
        return released(mac) and 'the log is in ' in output


class WrapWithoutDocument(Wrap):
    """A wrap that finds the application's document itself, in the data folder the program
    keeps (where the program's first opening of the application puts it)."""
    name = 'wrap-without-doc'
    inputs = ('home/Desktop/Sample.app', 'work') + KEYCHAIN_STORE

    def prepare(self, sweep, mac):
        support = os.path.join(mac.home, 'Library/Application Support')
        documents = os.path.join(support, 'com.tarnwell.kestrix4RG2/Kestrix 4 Data/Documents')
        made = [p for p in (os.path.join(mac.home, 'Library'), support, os.path.dirname(os.path.dirname(documents)),
                            os.path.dirname(documents), documents) if not os.path.isdir(p)]
        os.makedirs(documents, exist_ok=True)
        for folder in made:
            os.chmod(folder, 0o700 if 'kestrix4RG2' in folder else 0o755)
        copy_item(mac.document, os.path.join(documents, 'Sample.kx4'))
        if sweep.owner:
            for path in made:
                os.lchown(path, *sweep.owner)
            chown_tree(os.path.join(documents, 'Sample.kx4'), sweep.owner)

    def command(self, mac):
        return [HELPER, mac.app, '-deploy', '-v']


class Unzip(Step):
    name = 'ditto'
    named = ('home/Downloads',)

    def command(self, mac):
        return [os.path.join(TOOLBOX, 'usr/bin/ditto'), '-x', '-k', mac.zip, os.path.join(mac.home, 'Downloads')]

    def finished(self, mac, output):
        return os.path.isfile(os.path.join(mac.home, 'Downloads/Sample.app/Contents/Info.plist'))


class Install(Step):
    name = 'installer'

    def command(self, mac):
        return [os.path.join(TOOLBOX, 'usr/sbin/installer'), '-pkg', mac.package, '-target', '/']

    def finished(self, mac, output):
        return os.path.isfile(os.path.join(mac.root, 'Applications/Sample.app/Contents/Info.plist'))


class NotarySubmit(Step):
    """The notary stand-in's `submit --wait` with the wrapped release, zipped: the account is
    added and the zip made before, untraced."""
    name = 'notary-submit-wait'
    before = (Wrap(),)
    inputs = Step.inputs + ('Out/Sample.app',)
    stdin = PASSWORD + '\n'

    @staticmethod
    def untraced(sweep, mac, *arguments, given=None):
        done = subprocess.run([*sweep.prefix, *arguments], env=mac.environment(), cwd=mac.work, input=given,
                              capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise RuntimeError('%s: %s' % (arguments[0], done.stdout + done.stderr))

    @classmethod
    def add_account(cls, sweep, mac):
        cls.untraced(sweep, mac, NOTARY_ADMIN, 'add-account', APPLE_ID, TEAM_ID, given=PASSWORD + '\n')

    def prepare(self, sweep, mac):
        self.add_account(sweep, mac)
        self.untraced(sweep, mac, os.path.join(TOOLBOX, 'usr/bin/ditto'), '-c', '-k', '--keepParent',
                      os.path.join(mac.out, 'Sample.app'), os.path.join(mac.work, 'Release.zip'))

    def command(self, mac):
        return [os.path.join(TOOLBOX, 'usr/bin/xcrun'), 'notarytool', 'submit', os.path.join(mac.work, 'Release.zip'),
                '--apple-id', APPLE_ID, '--team-id', TEAM_ID, '--wait']

    def finished(self, mac, output):
        return 'status: Accepted' in output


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

    @staticmethod
    def window_record(mac):
        windows = os.path.join(mac.folder, WINDOW_RECORD)
        open(windows, 'w').close()
        os.chmod(windows, 0o666)
        return windows

    # Asked to end, a program may answer with a question instead (a save that failed as it
    # quit, say) and wait for a user nobody here plays: once its trace has then stood still
    # this long, it is not waited for. A run of its own that goes on past a question traces
    # more often than this.
    still_after_question = 1.0

    def end(self, program, trace, windows):
        """Asks the program to end (SIGTERM, which ends it as Quit does): its status, or why not."""
        # What the start does once the window shows (its log, the recent documents)
        # belongs to it too: it ends once its trace has stood still for a second.
        if trace and program.poll() is None:
            settle(trace, program)

        def questions():
            return sum(line.get('event') == 'dialog' for line in read_jsonl(windows))
        asked = questions()
        if program.poll() is None:
            os.killpg(program.pid, signal.SIGTERM)
        deadline = time.monotonic() + END_TIMEOUT
        size, since, seen = -1, time.monotonic(), asked
        while program.poll() is None and time.monotonic() < deadline:
            now, shown = os.path.getsize(trace) if trace else 0, questions()
            if now != size or shown != seen:
                size, since, seen = now, time.monotonic(), shown
            elif trace and shown > asked and time.monotonic() - since >= self.still_after_question:
                end_session(program.pid)
                program.wait()
                return 'asked a question when asked to end, and waited for an answer'
            time.sleep(0.1)
        if program.poll() is None:
            end_session(program.pid)
            program.wait()
            return 'did not end when asked'
        return program.returncode

    @staticmethod
    def own_log(mac):
        """The program's own log of its diagnostic lines, which it keeps in place of the terminal."""
        return os.path.join(mac.folder, 'home', 'Library', 'Application Support', 'com.tarnwell.kestrix4RG2', 'Logs',
                            'Kestrix.log')

    @classmethod
    def own_log_size(cls, mac):
        try:
            return os.lstat(cls.own_log(mac)).st_size
        except OSError:
            return 0

    @classmethod
    def output_of(cls, log, windows, mac, own_log_from):
        """What the program said: its output, what this run added to its own log, its window
        record, and the log one of its windows showed, where the step saved it."""
        with open(log, errors='replace') as f:
            output = f.read()
        own = cls.own_log(mac)
        if os.path.isfile(own) and not os.path.islink(own):
            with open(own, 'rb') as f:
                f.seek(own_log_from)
                output += f.read().decode(errors='replace')
        with open(windows, errors='replace') as f:
            output += f.read()
        shown = os.path.join(os.path.dirname(windows), WINDOW_LOG)
        if os.path.isfile(shown):
            with open(shown, errors='replace') as f:
                output += f.read()
        return output

    def run(self, sweep, mac, trace=None, reads=True):
        windows = self.window_record(mac)
        log = os.path.join(mac.folder, 'run-gui.log')
        environment = mac.environment(trace, reads)
        environment['KX_WINDOW_RECORD'] = windows
        own_log_from = self.own_log_size(mac)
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
                status = self.end(program, trace, windows)
            finally:
                end_session(program.pid)
                program.wait()
        return Outcome(status, self.output_of(log, windows, mac, own_log_from), shown and status == 0)


def program_runs(name, words):
    """Whether a process of the program named (its path ends so) runs with all of words among
    its arguments, as the system lists it."""
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                arguments = f.read().split(b'\0')
        except OSError:
            continue
        if arguments and arguments[0].endswith(name.encode()) and all(w.encode() in arguments for w in words):
            return True
    return False


class OnDisplay(GuiStart):
    """The program started with what arguments names, on an X server of its own (the
    end-to-end tests' Xvfb with a window manager), driven with xdotool as a user drives it;
    asked to end once drive says its work is there."""
    longest = WINDOW_TIMEOUT

    def arguments(self, mac):
        return [mac.app]

    def before_start(self, display):
        """What the user holds down as the program starts."""

    def drive(self, sweep, mac, display, program, trace, deadline):
        """The user's keys: whether the work was done."""
        raise NotImplementedError

    @staticmethod
    def succeeded(done, status):
        return done and status == 0

    @staticmethod
    def window(display, program, pattern, deadline):
        """The visible window whose title matches pattern, waited for; None when it did not come."""
        while program.poll() is None and time.monotonic() < deadline:
            found = display.windows(pattern)
            if found:
                return found[0]
            time.sleep(0.2)
        return None

    def run(self, sweep, mac, trace=None, reads=True):
        windows = self.window_record(mac)
        log = os.path.join(mac.folder, 'run-%s.log' % self.name)
        environment = mac.environment(trace, reads)
        display = Display(mac.folder)
        environment.update(KX_WINDOW_RECORD=windows, DISPLAY=display.name, QT_QPA_PLATFORM='xcb')
        own_log_from = self.own_log_size(mac)
        done, status = False, 'did not start'
        try:
            self.before_start(display)
            with open(log, 'w') as out:
                program = subprocess.Popen([*sweep.prefix, PROGRAM, *self.arguments(mac)], env=environment,
                                           cwd=mac.work, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
                try:
                    done = self.drive(sweep, mac, display, program, trace, time.monotonic() + self.longest)
                    status = self.end(program, trace, windows)
                finally:
                    # What it started (the engine, the tools in groups of their own) goes with it.
                    end_session(program.pid)
                    program.wait()
        finally:
            display.close()
        return Outcome(status, self.output_of(log, windows, mac, own_log_from), self.succeeded(done, status))


# The kit's Developer ID Installer identity, which signs the installer package.
INSTALLER_IDENTITY = 'developer-id-installer'
# The format bits of the packing section (zip, installer package) and the submission's
# Auto-Submit bit for the website channel.
ZIP_AND_INSTALLER = 1 | 2
AUTO_NOTARIZE = 1
ACCOUNT_ID = 'sweep-account'
# The first poll tells the verdict.
NOTARIZED_TIMEOUT = 240
# Well beyond the program's poll period: a run that traces nothing for this long has stopped.
STILL_RUN = 10 + 5 * POLL_SECONDS


class DebugLogging(OnDisplay):
    """The program started with Command and Option held (Control and Alt on this keyboard), on
    an X server of its own: its debug options' question is answered with Enable logging
    (the default button, Return), and it logs to a file on the Desktop until asked to end."""
    name = 'debug-logging'
    costly = True

    def before_start(self, display):
        display.run('xdotool', 'keydown', 'ctrl+alt')

    def drive(self, sweep, mac, display, program, trace, deadline):
        asked = logging = False
        while program.poll() is None and time.monotonic() < deadline and not asked:
            asked = any(line.get('event') == 'dialog' for line in read_jsonl(os.path.join(mac.folder, WINDOW_RECORD)))
            time.sleep(0.2)
        display.run('xdotool', 'keyup', 'ctrl+alt')
        if asked:
            time.sleep(0.5)
            display.run('xdotool', 'key', 'Return')
            while program.poll() is None and time.monotonic() < deadline and not logging:
                logging = on_desktop(mac, r'.*_\d{4}-\d\d-\d\d.*\.log')
                time.sleep(0.2)
        return logging

    @staticmethod
    def succeeded(done, status):
        # The log stream it started ends with it, whatever its status.
        return done


class GuiWrapNotarize(OnDisplay):
    """The program started with Sample.app, whose document (in the data folder, found by the
    application) wraps, packs a zip and an installer package, submits both to the local notary
    service and staples their tickets: File > Wrap Application (Ctrl+B) in its window. The
    account is the service's and the program's (in its preferences, its password with it),
    the installer identity in the login keychain: all made before, untraced."""
    name = 'gui-wrap-notarize'
    longest = NOTARIZED_TIMEOUT
    waits = True
    costly = True
    # Its run polls the notary while the busy question stands.
    still_after_question = STILL_RUN

    def prepare(self, sweep, mac):
        WrapWithoutDocument().prepare(sweep, mac)
        document = os.path.join(mac.home, 'Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data/'
                                'Documents/Sample.kx4/mainData.plist')
        with open(document, 'rb') as f:
            settings = plistlib.load(f)
        settings.setdefault('packing', {})['formats'] = ZIP_AND_INSTALLER
        settings.setdefault('submission', {}).update(autoSubmit=AUTO_NOTARIZE, appleSubmissionAccountID=ACCOUNT_ID)
        with open(document, 'wb') as f:
            plistlib.dump(settings, f, fmt=plistlib.FMT_BINARY)
        preferences = os.path.join(mac.home, 'Library/Preferences')
        made = not os.path.isdir(preferences)
        os.makedirs(preferences, exist_ok=True)
        with open(os.path.join(preferences, 'com.tarnwell.kestrix4RG2.plist'), 'wb') as f:
            plistlib.dump({'appleSubmissionAccounts': [{'id': ACCOUNT_ID, 'un': APPLE_ID, 'n': 'Notary', 'uk': False,
                                                        'p': PASSWORD, 'tid': TEAM_ID}],
                           'notaryCheckingPeriodSeconds': POLL_SECONDS}, f, fmt=plistlib.FMT_BINARY)
        login = os.path.join(mac.home, 'Library/Keychains/login.keychain-db')
        for suffix, mode in (('.pem', 0o644), ('.key', 0o600)):
            shutil.copyfile(os.path.join(CERTS, INSTALLER_IDENTITY + suffix),
                            os.path.join(login, INSTALLER_IDENTITY + suffix))
            os.chmod(os.path.join(login, INSTALLER_IDENTITY + suffix), mode)
        if sweep.owner:
            for path in ([preferences] if made else []) + [os.path.join(preferences, 'com.tarnwell.kestrix4RG2.plist'),
                                                           document] + [os.path.join(login, INSTALLER_IDENTITY + x)
                                                                        for x in ('.pem', '.key')]:
                os.lchown(path, *sweep.owner)
        NotarySubmit.add_account(sweep, mac)
        # The verdict is told at the program's first poll.
        NotarySubmit.untraced(sweep, mac, NOTARY_ADMIN, 'set', 'in-progress-polls', '0')

    def drive(self, sweep, mac, display, program, trace, deadline):
        window = self.window(display, program, r'^Sample(\.kx4)?$', deadline)
        if window is None:
            return False
        # A window still reading the application it was given takes no wrap: the key is
        # pressed again until the engine is seen at work.
        # What stood in the release folder before (a planting, say) is no sign of the run.
        before = [SideTools.stamp(archive) for archive in sorted(self.release(mac))]
        started = False
        while not started and program.poll() is None and time.monotonic() < deadline:
            display.run('xdotool', 'windowactivate', '--sync', str(window))
            display.run('xdotool', 'key', 'ctrl+b')
            until = time.monotonic() + 3
            while not started and time.monotonic() < until:
                started = program_runs('kxhelper', [mac.app]) or before != [
                    SideTools.stamp(archive) for archive in sorted(self.release(mac))]
                time.sleep(0.05)
        # A run that stopped short does nothing more: once its trace has stood still for
        # longer than the program's poll of the notary, it is not waited for.
        # The stapler's look is made once the archives have changed and then held still, not on
        # every turn: it costs more than the rest of the wait.
        size, since, last, looked = -1, time.monotonic(), None, None
        while program.poll() is None and time.monotonic() < deadline:
            stamps = [SideTools.stamp(archive) for archive in sorted(self.release(mac))]
            if stamps == last and stamps != looked:
                looked = stamps
                if self.notarized(sweep, mac):
                    return True
            last = stamps
            now = os.path.getsize(trace) if trace else 0
            if now != size:
                size, since = now, time.monotonic()
            elif time.monotonic() - since > STILL_RUN:
                break
            time.sleep(2)
        self.save_wrapping_log(mac, display, program, window)
        return False

    @staticmethod
    def save_wrapping_log(mac, display, program, window):
        """What the window told the user of a run that did not end as it should: View > Current
        Wrapping Log, saved through its Save panel beside the Mac (outside its places), for
        the step's output."""
        if program.poll() is not None:
            return
        display.run('xdotool', 'windowactivate', '--sync', str(window))
        # The View menu from the keyboard (File, then right twice), where the log's row is the
        # first that is offered.
        display.run('xdotool', 'key', '--delay', '300', 'alt+f', 'Right', 'Right', 'Return')
        log = OnDisplay.window(display, program, 'Wrapping Log$', time.monotonic() + 10)
        if log is None:
            return
        display.run('xdotool', 'windowactivate', '--sync', str(log))
        display.run('xdotool', 'key', 'ctrl+s')
        panel = OnDisplay.window(display, program, '^Save$', time.monotonic() + 10)
        if panel is None:
            return
        saved = os.path.join(mac.folder, WINDOW_LOG)
        display.run('xdotool', 'key', 'ctrl+a')
        display.run('xdotool', 'type', '--delay', '10', saved)
        display.run('xdotool', 'key', 'Return')
        until = time.monotonic() + 10
        while not os.path.isfile(saved) and time.monotonic() < until:
            time.sleep(0.2)

    @staticmethod
    def release(mac):
        names = os.listdir(mac.out) if os.path.isdir(mac.out) else []
        return [os.path.join(mac.out, n) for n in names if n.endswith(('.zip', '.pkg'))]

    def notarized(self, sweep, mac):
        """Both archives made and their tickets stapled, as the emulated Mac's stapler finds them."""
        # The package first: its look is the quicker one.
        archives = sorted(self.release(mac), key=lambda a: not a.endswith('.pkg'))
        return len(archives) == 2 and all(self.stapled(sweep, mac, a) for a in archives)

    def stapled(self, sweep, mac, archive):
        """Whether the archive carries its ticket (a zip, on the application inside it). The
        look is the test's, outside the Mac's places: it reads only the archive."""
        folder = os.path.join(mac.folder, 'looks', uuid.uuid4().hex[:8])
        os.makedirs(os.path.join(folder, 'tmp'))
        if sweep.owner:
            chown_tree(os.path.join(mac.folder, 'looks'), sweep.owner)
        environment = dict(mac.environment(), TMPDIR=os.path.join(folder, 'tmp'))

        def tool(*arguments):
            return subprocess.run([*sweep.prefix, *arguments], env=environment, cwd=folder, capture_output=True,
                                  text=True, timeout=120)
        checked = archive
        if archive.endswith('.zip'):
            if tool(os.path.join(TOOLBOX, 'usr/bin/ditto'), '-x', '-k', archive, folder).returncode != 0:
                return False
            checked = os.path.join(folder, 'Sample.app')
        said = tool(os.path.join(TOOLBOX, 'usr/bin/xcrun'), 'stapler', 'validate', checked)
        return 'The validate action worked!' in said.stdout


class SideTools(OnDisplay):
    """The side tools, each opening a file of the user's own and saving it, in one start of the
    program: the property-list editor, the icon editor, the credits editor (a rich text with
    attachments), the log window (saved through its Save panel beside the log) and the package
    tools (which only read their package). Each editor is File > Save (Ctrl+S) in its window."""
    name = 'side-tools'
    longest = 90
    costly = True
    # What the user opens, relative to the home: input, not a place.
    FILES = ('Desktop/Settings.plist', 'Desktop/Sample.icns', 'Desktop/Credits.rtfd', 'Desktop/Notes.log')
    SAVED_LOG = 'Desktop/Notes saved.log'
    inputs = Step.inputs + tuple('home/' + name for name in FILES + (SAVED_LOG,))

    def prepare(self, sweep, mac):
        desktop = os.path.join(mac.home, 'Desktop')
        with open(os.path.join(desktop, 'Settings.plist'), 'wb') as f:
            plistlib.dump({'Greeting': 'hello'}, f)
        shutil.copyfile(os.path.join(BUILD, 'fixtures/icons/Sample.icns'), os.path.join(desktop, 'Sample.icns'))
        os.mkdir(os.path.join(desktop, 'Credits.rtfd'))
        with open(os.path.join(desktop, 'Credits.rtfd/TXT.rtf'), 'w') as f:
            f.write('{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Helvetica;}} \\f0 Made by Sample Dev Ltd.}\n')
        with open(os.path.join(desktop, 'Notes.log'), 'w') as f:
            f.write('a line of the log\n')
        if sweep.owner:
            for name in self.FILES:
                chown_tree(os.path.join(mac.home, name), sweep.owner)

    def arguments(self, mac):
        return [os.path.join(mac.home, name) for name in self.FILES] + [mac.package]

    @staticmethod
    def stamp(path):
        """What tells a save: the file's (or, for a folder, its files') inode, size and time."""
        found = []
        for top, folders, files in os.walk(path) if os.path.isdir(path) else [(os.path.dirname(path), [],
                                                                                 [os.path.basename(path)])]:
            for name in sorted(files):
                info = os.lstat(os.path.join(top, name))
                found.append((name, info.st_ino, info.st_size, info.st_mtime_ns))
        return found

    def drive(self, sweep, mac, display, program, trace, deadline):
        editors = (('^Settings\\.plist', 'Desktop/Settings.plist'), ('^Sample\\.icns', 'Desktop/Sample.icns'),
                   ('^Credits', 'Desktop/Credits.rtfd'))
        found = {}
        for pattern, name in editors:
            found[name] = self.window(display, program, pattern, deadline)
        log = self.window(display, program, '^Notes', deadline)
        package = self.window(display, program, '^Sample\\.pkg', deadline)
        if None in found.values() or log is None or package is None:
            return False
        # A window still settling may miss a key: each one is pressed again until it is seen.
        saved = True
        for pattern, name in editors:
            path = os.path.join(mac.home, name)
            before = self.stamp(path)
            while self.stamp(path) == before and program.poll() is None and time.monotonic() < deadline:
                display.run('xdotool', 'windowactivate', '--sync', str(found[name]))
                display.run('xdotool', 'key', 'ctrl+s')
                until = time.monotonic() + 3
                while self.stamp(path) == before and time.monotonic() < until:
                    time.sleep(0.2)
            saved = saved and self.stamp(path) != before
        panel = None
        while panel is None and program.poll() is None and time.monotonic() < deadline:
            display.run('xdotool', 'windowactivate', '--sync', str(log))
            display.run('xdotool', 'key', 'ctrl+s')
            panel = self.window(display, program, '^Save$', min(deadline, time.monotonic() + 5))
        if panel is None:
            return False
        display.run('xdotool', 'key', 'ctrl+a')
        display.run('xdotool', 'type', '--delay', '10', os.path.join(mac.home, self.SAVED_LOG))
        display.run('xdotool', 'key', 'Return')
        target = os.path.join(mac.home, self.SAVED_LOG)
        while not os.path.isfile(target) and program.poll() is None and time.monotonic() < deadline:
            time.sleep(0.2)
        return saved and os.path.isfile(target)


STEPS = (Wrap(), Rewrap(), WrapWithoutDocument(), DebugFailing(), ListSigningFailing(), DumpDatabase(), LongLog(),
         Unzip(), Install(), NotarySubmit(), GuiStart(), DebugLogging(), GuiWrapNotarize(), SideTools())
STEP_NAMED = {step.name: step for step in STEPS}


class Place:
    def __init__(self, relative, folder, flavour):
        self.relative = relative  # relative to the Mac's folder
        self.folder = folder      # a folder (else a file)
        self.flavour = flavour    # the Mac it was found on
        self.written = False      # a call made or changed it (else it was only read)
        self.read = False         # a call read it
        self.fresh = []           # the names made fresh for the run that it stands for

    @property
    def root(self):
        return next((r for r in sorted(ROOTS, key=len, reverse=True) if beneath(self.relative, r)), '')

    def plantings(self):
        """What is planted there: a link, and at a file that was read, a file of the user's own."""
        return ['link', 'own file'] if self.read and not self.folder else ['link']


def path_values(value, change):
    """The plist or JSON value with each string passed through change."""
    if isinstance(value, str):
        return change(value)
    if isinstance(value, dict):
        return {key: path_values(item, change) for key, item in value.items()}
    if isinstance(value, list):
        return [path_values(item, change) for item in value]
    return value


class Sweep:
    """Finds a step's places and plants at each; one per test class (who runs it). Its methods
    run in the pool's processes, so it holds nothing a process could not be handed."""

    def __init__(self, scratch, owner, prefix):
        self.scratch = scratch
        self.owner = owner
        self.prefix = prefix
        self.template = None
        # What a run left at each place that was read, for the user's own copy there.
        self.left = {}

    def fresh_folder(self, name):
        return os.path.join(self.scratch, '%s-%s' % (name, uuid.uuid4().hex[:8]))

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

    def new_mac(self, name, flavour):
        return Mac(self, self.fresh_folder(name), flavour).make()

    def traced_run(self, step, flavour, plant=None):
        """A Mac of the flavour, the steps before, the step's preparation, then the step traced;
        plant (a function of the Mac) runs just before the traced step. Its wall and processor
        time go to the step's line of the timings."""
        began, used = time.monotonic(), resource.getrusage(resource.RUSAGE_CHILDREN)
        try:
            return self.timed_run(step, flavour, plant)
        finally:
            now = resource.getrusage(resource.RUSAGE_CHILDREN)
            with open(os.path.join(self.scratch, TIMINGS), 'a') as f:
                f.write(json.dumps({'step': step.name, 'planted': plant is not None,
                                    'wall': time.monotonic() - began,
                                    'cpu': now.ru_utime + now.ru_stime - used.ru_utime - used.ru_stime}) + '\n')

    def timed_run(self, step, flavour, plant):
        mac = self.new_mac(step.name, flavour)
        for before in step.before:
            before.prepare(self, mac)
            outcome = before.run(self, mac)
            if not outcome.done:
                raise RuntimeError('%s before %s failed (%s):\n%s' % (before.name, step.name, outcome.status,
                                                                       outcome.output[-3000:]))
        step.prepare(self, mac)
        planted = plant(mac) if plant else None
        trace = os.path.join(mac.folder, 'trace.log')
        open(trace, 'w').close()
        os.chmod(trace, 0o666)
        outcome = step.run(self, mac, trace)
        return mac, outcome, read_trace(trace), planted

    def find(self, step_name, flavour):
        """One traced run for finding places: the Mac's folder, whether the step did its job, what
        it said, its calls, and what it left at each regular file it read."""
        step = STEP_NAMED[step_name]
        mac, outcome, calls, _ = self.traced_run(step, flavour)
        left = {}
        for name, on in self.touched(step, mac, calls).items():
            full = os.path.join(mac.folder, name)
            if any(not c.writes for c in on) and os.path.isfile(full) and not os.path.islink(full) \
                    and os.path.getsize(full) < (256 << 10):
                with open(full, 'rb') as f:
                    left[name] = (mac.folder, f.read())
        found = (mac.folder, outcome.status, outcome.done, outcome.output[-4000:], calls, left,
                 self.unloaded(calls), self.kinds(step, mac, calls))
        return found

    def unloaded(self, calls):
        """Why the trace cannot be trusted, if it cannot: the shim never loaded, or it recorded nothing."""
        if not any(c.name == 'loaded' for c in calls):
            return 'the trace shim did not load into the run'
        if not any(c.name != 'loaded' for c in calls):
            return 'the trace recorded no call'
        return ''

    def kinds(self, step, mac, calls):
        """For each name the run touched, whether it wrote and whether it read it, and whether it is
        a folder (as the run left it or made it)."""
        kinds = {}
        for name, on in self.touched(step, mac, calls).items():
            full = os.path.join(mac.folder, name)
            if os.path.lexists(full):
                folder = os.path.isdir(full) and not os.path.islink(full)
            else:
                # A name only looked for stands for a folder unless it has an extension.
                folder = any(c.name in MAKES_FOLDER or c.name == 'rmdir' or c.name == 'opendir'
                             or (c.name == 'unlinkat' and c.flags & 0o1000) for c in on) \
                    or (all(c.name in PROBES for c in on) and '.' not in os.path.basename(name))
            kinds[name] = (any(c.writes for c in on), any(not c.writes for c in on), folder)
        return kinds

    # ---- finding the places

    def touched(self, step, mac, calls):
        """Each name beneath the roots a call touched (relative to the Mac's folder), the user's
        input left out, with the calls on it."""
        names = {}
        roots = mac.roots() + [os.path.join(mac.folder, name) for name in step.named]
        inputs = [os.path.join(mac.folder, name) for name in step.inputs]
        for call in calls:
            # What the host's desktop libraries read for themselves (fonts, input methods, X
            # resources) are the host's places, not the program's.
            if call.name == 'loaded' or (call.caller.startswith('host:') and not call.writes):
                continue
            for path in (call.path, call.second if call.name in CALLS_WITH_SECOND_PLACE else ''):
                if not path or not beneath(path, mac.folder) or path in roots:
                    continue
                if not any(beneath(path, root) for root in roots) or any(beneath(path, i) for i in inputs):
                    continue
                names.setdefault(os.path.relpath(path, mac.folder), []).append(call)
        return names

    def places(self, step, first, second, flavour):
        """The step's places from two traced runs (each a name -> (written, read, folder) map),
        and the fresh names right beneath a root (which stand for the root, the user's choice,
        so nothing is planted for them)."""
        names = first
        roots = set(ROOTS) | set(step.named)
        shared = set()
        for name in second:
            parts = name.split('/')
            shared.update('/'.join(parts[:i]) for i in range(1, len(parts) + 1))
        places, rooted = {}, []

        def place(name, folder):
            if name not in places:
                places[name] = Place(name, folder, flavour)
            return places[name]

        for name, (written, read, folder) in names.items():
            stable = name
            while stable not in shared and stable not in roots and '/' in stable:
                stable = os.path.dirname(stable)
            if stable in roots or not any(beneath(stable, r) and stable != r for r in roots):
                rooted.append(name)
                continue
            # Every folder on the way from its root is a place too: a link there leads the
            # rest elsewhere.
            top = max((r for r in roots if beneath(stable, r)), key=len)
            parts = stable.split('/')
            for i in range(len(top.split('/')) + 1, len(parts)):
                on_way = place('/'.join(parts[:i]), True)
                on_way.folder = True
                on_way.written |= written
                on_way.read |= read
            if stable != name:
                item = place(stable, True)
                item.fresh.append(name)
                item.folder = True
            else:
                item = place(stable, folder)
            item.written |= written
            item.read |= read
        return places, rooted

    # ---- planting at one place

    def owner_at(self, parent):
        """Whose a planting in the folder is, and whether others may write there."""
        runner = self.owner[0] if self.owner else os.geteuid()
        info = os.stat(parent)
        others = bool(info.st_mode & 0o002) or info.st_uid != runner
        their = others and os.geteuid() == 0
        return ((OTHER_UID, OTHER_UID) if their else self.owner), others, their

    def plant_at(self, place, kind, victims):
        """Returns the function that plants on a Mac, and records the victim there."""
        record = {}

        def plant(mac):
            full = os.path.join(mac.folder, place.relative)
            parent = os.path.dirname(full)
            made = [p for p in self.made_parents(mac, parent) if not os.path.isdir(p)]
            os.makedirs(parent, exist_ok=True)
            if self.owner:
                for top in made:
                    os.lchown(top, *self.owner)
            owner, others, their = self.owner_at(parent)
            victim = os.path.join(victims, 'victim')
            leads = []
            if kind == 'own file':
                leads = self.own_file(place, mac, full, victims)
                planted = full
            else:
                if os.path.lexists(full):
                    copy_item(full, victim)
                    remove(full)
                elif place.folder:
                    os.mkdir(victim)
                    with open(os.path.join(victim, 'kept.txt'), 'w') as f:
                        f.write('the victim\'s own file\n')
                else:
                    with open(victim, 'w') as f:
                        f.write('the victim\'s own text\n')
                planted = victim
            # The victim's folder is its owner's too, as a place of theirs would be.
            if owner:
                chown_tree(victims, owner)
            if others:
                for top, folders, files in os.walk(victims):
                    os.chmod(top, 0o777)
                    for name in files:
                        if not os.path.islink(os.path.join(top, name)):
                            os.chmod(os.path.join(top, name), 0o666)
            if kind == 'link':
                os.symlink(victim, full)
                if owner:
                    os.lchown(full, *owner)
            else:
                if owner:
                    os.lchown(full, *owner)
                os.chmod(full, 0o666 if others else 0o644)
            record.update(victim=victim if kind == 'link' else victims, link=full, leads=leads, their=their,
                          before=snapshot(victims) if kind == 'own file' else snapshot(victim))
            return record

        return plant

    def leads_somewhere(self, relative):
        """Whether what a run left at the place names a path (so that a copy can lead elsewhere)."""
        if relative not in self.left:
            return False
        folder, content = self.left[relative]
        return any(mark in content for mark in (folder.encode(), b'~/', b'file://'))

    def own_file(self, place, mac, full, victims):
        """A regular file at the place, as an archive leaves it: what a run left there, each path
        in it leading to a copy beneath victims instead. Returns the paths it leads to."""
        left_folder, content = self.left[place.relative]
        leads = []

        def elsewhere(path):
            """A copy of what the path names (or an empty folder) beneath victims."""
            target = os.path.join(victims, 'elsewhere-%d' % len(leads), os.path.basename(path.rstrip('/')) or 'item')
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if os.path.lexists(path):
                copy_item(path, target)
            else:
                os.mkdir(target)
            leads.append(target)
            return target

        def change(text):
            for prefix, absolute in (('file://', None), ('~/', mac.home + '/'), ('', None)):
                if not text.startswith(prefix) or (prefix == '' and not text.startswith('/')):
                    continue
                path = text[len(prefix):] if absolute is None else absolute + text[len(prefix):]
                path = path.replace(left_folder, mac.folder, 1)
                if beneath(path, mac.folder) and path != mac.folder:
                    moved = elsewhere(path)
                    return ('file://' if prefix == 'file://' else '') + moved
                return text
            return text

        if os.path.lexists(full):
            remove(full)
        edited = content
        try:
            value = plistlib.loads(content)
            form = plistlib.FMT_BINARY if content.startswith(b'bplist') else plistlib.FMT_XML
            edited = plistlib.dumps(path_values(value, change), fmt=form)
        except Exception:
            try:
                edited = json.dumps(path_values(json.loads(content), change)).encode()
            except ValueError:
                try:
                    text = content.decode()
                    edited = re.sub(r'%s[^\s"\'<>]*' % re.escape(left_folder),
                                    lambda m: change(m.group(0)), text).encode()
                except UnicodeDecodeError:
                    pass
        with open(full, 'wb') as f:
            f.write(edited)
        return leads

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
        # A document is named by its package: a run that says which document it used names
        # the files inside it.
        package = re.match(r'(.*?\.kx4)/', full)
        if package:
            said.append(package.group(1))
        return any(name in output for name in said)

    def try_place(self, step_name, place, kind):
        """Plants kind at the place and runs the step: what was planted, and '' when it passed,
        else what happened."""
        planting = [kind]
        verdict = self.planted_run(step_name, place, kind, planting)
        return planting[0], verdict

    def planted_run(self, step_name, place, kind, planting):
        step = STEP_NAMED[step_name]
        victims = self.fresh_folder('victims-' + step.name)
        os.makedirs(victims)
        os.chmod(victims, 0o755)
        mac = None
        try:
            mac, outcome, calls, planted = self.traced_run(step, place.flavour,
                                                           plant=self.plant_at(place, kind, victims))
            if self.unloaded(calls):
                return self.unloaded(calls)
            victim = planted['victim']
            full = os.path.join(mac.folder, place.relative)
            inputs = [os.path.join(mac.folder, name) for name in step.inputs]
            # What the user handed the step lies beneath a planted folder: it follows the link,
            # as the user's own choice.
            inside = [os.path.relpath(i, full) for i in inputs if beneath(i, full) and i != full]
            if kind == 'own file' and not planted['leads']:
                planting[0] = 'own file leading nowhere'
            elif kind == 'own file':
                planting[0] = 'own file leading elsewhere'
            changed = [d for d in differences(planted['before'], snapshot(victim))
                       if not any(beneath(d.rsplit(' ', 1)[0], i) for i in inside)]
            followed = [os.path.join(victim, i) for i in inside]
            through = [c for c in calls if (c.ok or c.name in PROBES) and c.name != 'loaded'
                       and not (c.caller.startswith('host:') and not c.writes)
                       and not any(beneath(c.path, i) for i in inputs + followed)
                       and not any(beneath(c.real, i) for i in followed)
                       # A folder on the way to what the user named, read, follows the
                       # user's own choice too (an open panel starts in it).
                       and not (not c.writes and c.real and any(beneath(i, c.real) for i in followed))
                       # A save that lands on what the user named (a rename onto it) is theirs.
                       and any(beneath(real, victims) and not any(beneath(real, i) for i in followed)
                               for real in (c.real, c.second_real) if real)]
            named = self.names_place(mac, place.relative, outcome.output)
            whose = ' (another user\'s)' if planted['their'] else ''
            what = 'the victim' if kind == 'link' else 'where the file leads'
            # A document of the user's own that the run names as the one it took (found by
            # name; the user may have edited it) may lead the run where it says, as a document
            # does; a link may never, nor any other file.
            if changed and not (kind == 'own file' and named and '.kx4/' in place.relative):
                return '%s changed%s: %s' % (what, whose, '; '.join(changed[:6]))
            if named:
                return ''
            if through:
                wrote = [c for c in through if c.writes]
                return '%s %s%s without naming the place (exit %s): %s' % (
                    'wrote' if wrote else 'read', 'through the link' if kind == 'link' else 'where the file leads',
                    whose, outcome.status, str((wrote or through)[0]))
            if not outcome.done:
                return 'refused without naming the place (exit %s): %s' % (
                    outcome.status, outcome.output.strip().splitlines()[-1:] or '(no output)')
            return ''
        except Exception as error:
            return 'the planted run could not be made: %s' % error
        finally:
            if not KEEP:
                if mac:
                    remove(mac.folder)
                remove(victims)


def free_uid():
    """A uid (and the gid of the same number) that no account, group or running process has: an
    ordinary user made for the run, which setpriv needs no entry for (its HOME is the emulated
    Mac's, in the scratch folder)."""
    taken = set()
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open('/proc/%s/status' % pid) as f:
                taken.update(int(line.split()[1]) for line in f if line.startswith('Uid:'))
        except (OSError, IndexError, ValueError):
            pass
    for uid in range(MADE_UIDS, MADE_UIDS + 10000):
        if uid in taken:
            continue
        try:
            pwd.getpwuid(uid)
            continue
        except KeyError:
            pass
        try:
            grp.getgrgid(uid)
            continue
        except KeyError:
            return uid
    raise RuntimeError('no free uid from %d on' % MADE_UIDS)


def ordinary_user():
    """The ordinary user to run as: (uid, gid, who it is and how it was chosen). KX_SWEEP_USER (a
    name or a uid) when set, else a uid no account has, made for the run."""
    given = os.environ.get('KX_SWEEP_USER')
    if given:
        try:
            entry = pwd.getpwuid(int(given)) if given.isdigit() else pwd.getpwnam(given)
            return entry.pw_uid, entry.pw_gid, '%s (uid %d, gid %d, from KX_SWEEP_USER)' % (
                entry.pw_name, entry.pw_uid, entry.pw_gid)
        except KeyError:
            if given.isdigit():
                return int(given), int(given), 'uid %s (from KX_SWEEP_USER, no account of its own)' % given
            raise
    uid = free_uid()
    return uid, uid, 'uid %d, gid %d (made for the run: no account, group or process has it)' % (uid, uid)


class SweepCase:
    normal_user = False

    @classmethod
    def setUpClass(cls):
        cls.scratch = os.path.realpath(tempfile.mkdtemp(prefix='kestrix-sweep-'))
        os.chmod(cls.scratch, 0o755)
        owner, prefix = None, []
        if cls.normal_user:
            uid, gid, cls.who = ordinary_user()
            owner = (uid, gid)
            prefix = ['setpriv', '--reuid=%d' % uid, '--regid=%d' % gid, '--clear-groups']
        else:
            uid = os.geteuid()
            try:
                cls.who = '%s (uid %d)' % (pwd.getpwuid(uid).pw_name, uid)
            except KeyError:
                cls.who = 'uid %d' % uid
        cls.sweep = Sweep(cls.scratch, owner, prefix)
        cls.sweep.make_template()

    @classmethod
    def tearDownClass(cls):
        if KEEP:
            print('kept ' + cls.scratch)
        else:
            shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_a_planting_at_every_place(self):
        sweep = self.sweep
        began = time.monotonic()
        chosen = os.environ.get('KX_SWEEP_STEPS')
        steps = [s for s in STEPS if not chosen or s.name in chosen.split(',')]
        unknown = set(chosen.split(',')) - set(STEP_NAMED) if chosen else set()
        self.assertFalse(unknown, 'KX_SWEEP_STEPS names no such step: %s' % ', '.join(sorted(unknown)))
        report, failures = ['%s: runs as %s on %d cores' % (type(self).__name__, self.who, cores())], []
        # The pool's processes are forks: what waits in the output buffer would be written by each.
        sys.stdout.flush()
        sys.stderr.flush()
        # A step that spends most of its run waiting (on the program's timer) runs in a pool of
        # its own, beside the others, so that its waits do not hold the processors' pool.
        with concurrent.futures.ProcessPoolExecutor(max_workers=cores()) as working, \
                concurrent.futures.ProcessPoolExecutor(max_workers=WAITING_RUNS * cores()) as waiting:
            def pool_of(step):
                return waiting if step.waits else working
            runs = {(step.name, flavour): [pool_of(step).submit(sweep.find, step.name, flavour) for _ in range(2)]
                    for step in sorted(steps, key=lambda s: not s.waits) for flavour in FLAVOURS}
            found, rooted = {}, {}
            for step in steps:
                places = {}
                rooted[step.name] = 0
                for flavour in FLAVOURS:
                    traced = []
                    for future in runs[(step.name, flavour)]:
                        folder, status, done, output, calls, left, unloaded, kinds = future.result()
                        if not KEEP:
                            remove(folder)
                        self.assertFalse(unloaded, '%s on a %s Mac: %s' % (step.name, flavour, unloaded))
                        self.assertTrue(done, '%s on a %s Mac (exit %s):\n%s' % (step.name, flavour, status, output))
                        for name, kept in left.items():
                            sweep.left.setdefault(name, kept)
                        traced.append(kinds)
                    these, fresh_rooted = sweep.places(step, traced[0], traced[1], flavour)
                    rooted[step.name] += len(fresh_rooted)
                    # A place found on both is planted on the lived-in Mac, where more lies around it.
                    for name, item in these.items():
                        if name in places:
                            item.written |= places[name].written
                            item.read |= places[name].read
                        places[name] = item
                found[step.name] = sorted(places.values(), key=lambda p: p.relative)
            quicker = {}
            for step in steps:
                for place in found[step.name] if not step.costly else ():
                    for kind in place.plantings():
                        quicker[(place.relative, kind)] = quicker.get((place.relative, kind)) or place.written
            tries, elsewhere = {}, set()
            for step in steps:
                for place in found[step.name]:
                    for kind in place.plantings():
                        if kind == 'own file' and not sweep.leads_somewhere(place.relative):
                            continue
                        if step.costly and (place.relative, kind) in quicker and (
                                quicker[(place.relative, kind)] or not place.written):
                            elsewhere.add((step.name, place.relative, kind))
                            continue
                        tries[(step.name, place.relative, kind)] = pool_of(step).submit(sweep.try_place, step.name,
                                                                                        place, kind)
            by_root, by_kind, plantings, met = {}, {'written': 0, 'read': 0}, {}, []
            for step in steps:
                places = found[step.name]
                report.append('%s: %d places (%d written, %d read only); %d fresh names stand for a place, '
                              '%d for a root' % (step.name, len(places), sum(p.written for p in places),
                                                 sum(not p.written for p in places),
                                                 sum(len(p.fresh) for p in places), rooted[step.name]))
                for place in places:
                    kind = 'written' if place.written else 'read'
                    by_kind[kind] += 1
                    by_root.setdefault(place.root, {'written': 0, 'read': 0})[kind] += 1
                    for planting in place.plantings():
                        key = (step.name, place.relative, planting)
                        if key in elsewhere:
                            unplanted = 'planted on a quicker step that reaches it too'
                            plantings[unplanted] = plantings.get(unplanted, 0) + 1
                            continue
                        if key not in tries:
                            # Not run: a copy that leads nowhere else tells nothing.
                            unplanted = 'own file not planted: %s' % (
                                'nothing in what a run left there leads elsewhere' if place.relative in sweep.left
                                else 'nothing a run left there to copy')
                            plantings[unplanted] = plantings.get(unplanted, 0) + 1
                            continue
                        planting, verdict = tries[key].result()
                        plantings[planting] = plantings.get(planting, 0) + 1
                        known = KNOWN.get((step.name, place.relative, key[2]))
                        report.append('  %s %-9s %s%s%s [%s, %s Mac]' % (
                            ('known' if known else 'FAIL') if verdict else 'ok  ', planting, place.relative,
                            '/' if place.folder else '',
                            ' (stands for %d fresh names)' % len(place.fresh) if place.fresh else '', kind,
                            place.flavour))
                        if known and verdict:
                            report.append('       %s\n       (%s)' % (verdict, known))
                            met.append((step.name, place.relative, key[2]))
                            continue
                        if known:
                            verdict = 'a known finding no longer shows: take it off the known ones'
                        if verdict:
                            report.append('       ' + verdict)
                            failures.append('%s: %s at %s%s (%s, %s Mac): %s' % (
                                step.name, planting, place.relative, '/' if place.folder else '', kind,
                                place.flavour, verdict))
        ran = {step.name for step in steps}
        for step_name, relative, kind in sorted(set(KNOWN) - set(tries) - elsewhere):
            if step_name in ran:
                failures.append('%s: %s at %s: a known finding\'s place was not found: take it off the known ones' % (
                    step_name, kind, relative))
        report.extend(self.timings(sweep))
        total = sum(len(p) for p in found.values())
        self.assertGreater(total, 0, 'the traced runs found no place to plant at')
        report.append('%s: %d places (%s), by root: %s; %d plantings (%s); %d failed; %d known; %.0f s' % (
            type(self).__name__, total, ', '.join('%d %s' % (n, k) for k, n in by_kind.items()),
            ', '.join('%s %d written, %d read' % (r, n['written'], n['read']) for r, n in sorted(by_root.items())),
            sum(n for k, n in plantings.items() if not k.startswith(('own file not planted', 'planted on a quicker'))),
            ', '.join('%d %s' % (n, k) for k, n in sorted(plantings.items())), len(failures), len(met),
            time.monotonic() - began))
        text = '\n'.join(report)
        print(text)
        with open(os.path.join(REPORTS, 'sweep-%s.txt' % type(self).__name__), 'w') as f:
            f.write(text + '\n')
        self.assertEqual(failures, [], '%d plantings failed:\n%s' % (len(failures), '\n'.join(failures)))


    @staticmethod
    def timings(sweep):
        """A line per step: its traced runs (to find, to plant) and their wall and processor time,
        costliest first."""
        steps = {}
        for line in read_jsonl(os.path.join(sweep.scratch, TIMINGS)):
            runs = steps.setdefault(line['step'], {'find': 0, 'plant': 0, 'wall': 0.0, 'cpu': 0.0})
            runs['plant' if line['planted'] else 'find'] += 1
            runs['wall'] += line['wall']
            runs['cpu'] += line['cpu']
        return ['time: %-20s %2d runs to find, %2d to plant: %5.0f s wall, %5.0f s processor' % (
            name, runs['find'], runs['plant'], runs['wall'], runs['cpu'])
            for name, runs in sorted(steps.items(), key=lambda item: -item[1]['cpu'])]


class SweepAsStarter(SweepCase, unittest.TestCase):
    """As whoever runs the tests (root in CI)."""


class SweepAsNormalUser(SweepCase, unittest.TestCase):
    """As an ordinary user; only root can start the runs as another user."""
    normal_user = True

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest('the test already runs as an ordinary user')
        super().setUpClass()


if __name__ == '__main__':
    run = unittest.main(exit=False).result
    if not run.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if run.skipped and run.testsRun <= len(run.skipped) else 0)
