"""Property lists this test makes itself, seeded, through every reader and writer of the
programs with no edit; each result read by python's plistlib and compared value for value.

The lists hold every type: strings drawn from every Unicode plane and every control
character (CR, CR LF, NUL, U+FFFE, U+FFFF, lone surrogates), integers over the whole signed
and unsigned 64-bit range, reals by their bits (-0.0, subnormals, the infinities, NaN with
and without a payload), dates of the years 1 to 9999 with fractions, data, Booleans, arrays
and dictionaries with any key, nested. The input files are written here byte by byte (in
XML only what XML carries), so plistlib's own writer narrows nothing.

The roads: the library's read and write (each list into both formats), the property-list
editor's model opened with every row shown and saved in the file's format, a document
opened and saved (the lists as settings it does not know), and the wrap's Info.plist
update (`kxhelper -deploy` on a Sample.app whose Info.plist carries the lists, on an
emulated Mac). A value the output's format cannot hold must be refused with its reason and
no file written; any other value must come back the same, reals and dates by their bits.

A failing case is shrunk and printed with its seed. KX_PLIST_SEED picks another seed;
KX_PLIST_SCALE multiplies the counts.
"""
import base64
import datetime
import math
import os
import plistlib
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ['KX_SOURCE_DIR']
BUILD = os.environ['KX_BUILD_DIR']
ROADS = os.environ['KX_ROADS']
HELPER = os.environ['KX_HELPER']
WRAP_SETUP = os.environ['KX_WRAP_SETUP']
SEED = int(os.environ.get('KX_PLIST_SEED', '20261231'))
SCALE = float(os.environ.get('KX_PLIST_SCALE', '1'))
TOOLBOX = os.path.join(BUILD, 'toolbox')
CERTS = os.path.join(BUILD, 'fixtures', 'certs')

LIBRARY_LISTS = max(1, int(3000 * SCALE))
EDITOR_LISTS = max(1, int(600 * SCALE))
DOCUMENT_LISTS = max(1, int(150 * SCALE))
DEPLOY_RUNS = max(1, int(12 * SCALE))
LISTS_PER_DEPLOY = 5

# Values: ('s', text) ('i', integer) ('r', bits) ('d', bits of seconds from 2001)
# ('b', bytes) ('t', bool) ('a', [values]) ('k', [(key, value)]).
EPOCH = datetime.datetime(2001, 1, 1)
FIRST_DATE = -63113904000.0   # 0001-01-01T00:00:00Z
LAST_DATE = 252423993599.0    # 9999-12-31T23:59:59Z
QUIET_NAN = 0x7FF8000000000000
SIGN = 1 << 63


def double(bits):
    return struct.unpack('>d', struct.pack('>Q', bits))[0]


def bits_of(value):
    return struct.unpack('>Q', struct.pack('>d', value))[0]


def xml_char(c):
    o = ord(c)
    return o in (9, 10, 13) or 0x20 <= o <= 0xD7FF or 0xE000 <= o <= 0xFFFD or 0x10000 <= o <= 0x10FFFF


def is_surrogate(c):
    return 0xD800 <= ord(c) <= 0xDFFF


# ---- making values ----------------------------------------------------------------------

class Maker:
    """Seeded values; `xml` keeps to what an XML file can carry (the input's format)."""

    def __init__(self, rnd, xml, refusable):
        self.rnd, self.xml, self.refusable = rnd, xml, refusable

    def char(self):
        r = self.rnd
        kind = r.randrange(12)
        if kind < 3:
            return chr(r.randrange(0x20, 0x7F))
        if kind == 3:
            return r.choice(['\r', '\r\n', '\n', '\t', '&', '<', '>', ']]>', '"', "'", '\u00a0', '\ufeff'])
        if kind == 4 and not self.xml:
            return chr(r.choice([c for c in range(1, 32) if c not in (9, 10, 13)] + [0x7F]))
        if kind == 5:
            return chr(r.randrange(0x80, 0x800))
        if kind == 6:
            c = r.randrange(0x800, 0x10000)
            if 0xD800 <= c <= 0xDFFF:
                c -= 0x800
            if c in (0xFFFE, 0xFFFF) and self.xml:
                c = 0xFFFD
            return chr(c)
        if kind == 7 and not self.xml:
            return r.choice(['\ufffe', '\uffff'])
        if kind == 8:
            # Every plane: 1 to 16.
            plane = r.randrange(1, 17)
            c = (plane << 16) | r.randrange(0, 0xFFFE)
            return chr(c)
        if kind == 9 and self.refusable and not self.xml and r.random() < 0.15:
            return r.choice(['\x00', chr(r.randrange(0xD800, 0xDC00)), chr(r.randrange(0xDC00, 0xE000))])
        return chr(r.randrange(0x20, 0x7F))

    def text(self, longest=8):
        text = ''.join(self.char() for _ in range(self.rnd.randrange(longest + 1)))
        # Two halves side by side would be one character in UTF-16: kept apart, each stays lone.
        out = []
        for c in text:
            if out and 0xD800 <= ord(out[-1]) <= 0xDBFF and 0xDC00 <= ord(c) <= 0xDFFF:
                out.append('x')
            out.append(c)
        return ''.join(out)

    def integer(self):
        r = self.rnd
        return r.choice([0, 1, -1, 2**63 - 1, -2**63, 2**63, 2**64 - 1, 2**32, -2**31 - 1,
                         r.randrange(-2**63, 2**63), r.randrange(2**63, 2**64), r.randrange(-300, 300),
                         r.randrange(-2**53 - 10, 2**53 + 10)])

    def real(self):
        r = self.rnd
        special = [0x0, SIGN, 0x1, 0x000FFFFFFFFFFFFF, SIGN | 0x1, 0x7FF0000000000000, 0xFFF0000000000000,
                   QUIET_NAN, QUIET_NAN | SIGN, 0x7FEFFFFFFFFFFFFF, 0x0010000000000000, 0x3FB999999999999A]
        if not self.xml:
            special += [QUIET_NAN | r.randrange(1, 1 << 51), 0x7FF0000000000000 | r.randrange(1, 1 << 51)]
        kind = r.randrange(4)
        if kind == 0:
            return r.choice(special)
        if kind == 1:
            return r.randrange(0, 1 << 52) | (r.randrange(2) << 63)   # subnormal or zero
        while True:
            bits = r.getrandbits(64)
            if (bits >> 52) & 0x7FF != 0x7FF:
                return bits

    def date(self):
        r = self.rnd
        kind = r.randrange(5)
        if kind == 0:
            seconds = r.choice([FIRST_DATE, LAST_DATE, 0.0, -2**31 - 1.0, 2**31 + 0.0, -3187296000.0, 3124137600.0])
        else:
            seconds = float(r.randrange(int(FIRST_DATE), int(LAST_DATE) + 1))
        if not self.xml and r.random() < 0.6:
            fraction = r.choice([0.5, 0.25, 0.001, 0.999999, r.random()])
            if seconds + fraction <= LAST_DATE + 0.999:
                seconds += fraction
        return bits_of(seconds)

    def value(self, depth=0):
        r = self.rnd
        kind = r.randrange(9 if depth < 4 else 7)
        if kind == 0:
            return ('s', self.text())
        if kind == 1:
            return ('i', self.integer())
        if kind == 2:
            return ('r', self.real())
        if kind == 3:
            return ('d', self.date())
        if kind == 4:
            return ('b', bytes(r.getrandbits(8) for _ in range(r.choice([0, 1, 3, 50, 70]))))
        if kind == 5:
            return ('t', r.random() < 0.5)
        if kind == 6:
            return ('s', self.text(2))
        if kind == 7:
            return ('a', [self.value(depth + 1) for _ in range(r.randrange(5))])
        return self.dictionary(depth + 1)

    def dictionary(self, depth=0, size=None):
        entries, seen = [], set()
        for _ in range(self.rnd.randrange(6) if size is None else size):
            key = self.text(6)
            if key not in seen:
                seen.add(key)
                entries.append((key, self.value(depth)))
        return ('k', entries)

    def root(self, dictionary):
        return self.dictionary() if dictionary or self.rnd.random() < 0.5 else self.value()


def count_values(value):
    if value[0] == 'a':
        return 1 + sum(count_values(v) for v in value[1])
    if value[0] == 'k':
        return 1 + sum(1 + count_values(v) for _, v in value[1])
    return 1


# ---- writing the inputs -----------------------------------------------------------------

def xml_date(bits):
    moment = EPOCH + datetime.timedelta(seconds=double(bits))
    return '%04d-%02d-%02dT%02d:%02d:%02dZ' % (moment.year, moment.month, moment.day, moment.hour,
                                               moment.minute, moment.second)


def xml_real(bits):
    value = double(bits)
    if math.isnan(value):
        return '-nan' if bits & SIGN else 'nan'
    if math.isinf(value):
        return '+infinity' if value > 0 else '-infinity'
    return repr(value)


def xml_text(text):
    return (text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;').replace('\r', '&#13;')
            .encode('utf-8'))


def to_xml(root):
    out = [b'<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
           b'"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<plist version="1.0">\n']

    def put(value):
        kind, v = value
        if kind == 's':
            out.append(b'<string>' + xml_text(v) + b'</string>\n')
        elif kind == 'i':
            out.append(b'<integer>%d</integer>\n' % v)
        elif kind == 'r':
            out.append(b'<real>' + xml_real(v).encode() + b'</real>\n')
        elif kind == 'd':
            out.append(b'<date>' + xml_date(v).encode() + b'</date>\n')
        elif kind == 'b':
            out.append(b'<data>' + base64.b64encode(v) + b'</data>\n')
        elif kind == 't':
            out.append(b'<true/>\n' if v else b'<false/>\n')
        elif kind == 'a':
            out.append(b'<array>\n')
            for element in v:
                put(element)
            out.append(b'</array>\n')
        else:
            out.append(b'<dict>\n')
            for key, element in v:
                out.append(b'<key>' + xml_text(key) + b'</key>\n')
                put(element)
            out.append(b'</dict>\n')
    put(root)
    out.append(b'</plist>\n')
    return b''.join(out)


def to_binary(root):
    objects = []

    def count_marker(high, count):
        if count < 15:
            return bytes([high | count])
        return bytes([high | 0xF]) + integer_bytes(count)

    def integer_bytes(n):
        if n < 0:
            return b'\x13' + struct.pack('>q', n)
        if n < 2**8:
            return b'\x10' + struct.pack('>B', n)
        if n < 2**16:
            return b'\x11' + struct.pack('>H', n)
        if n < 2**32:
            return b'\x12' + struct.pack('>I', n)
        if n < 2**63:
            return b'\x13' + struct.pack('>q', n)
        return b'\x14' + bytes(8) + struct.pack('>Q', n)

    def text_bytes(text):
        if all(ord(c) < 0x80 for c in text):
            return count_marker(0x50, len(text)) + text.encode('ascii')
        units = text.encode('utf-16-be', errors='surrogatepass')
        return count_marker(0x60, len(units) // 2) + units

    def add(value):
        index = len(objects)
        objects.append(None)
        kind, v = value
        if kind == 's':
            objects[index] = text_bytes(v)
        elif kind == 'i':
            objects[index] = integer_bytes(v)
        elif kind == 'r':
            objects[index] = b'\x23' + struct.pack('>Q', v)
        elif kind == 'd':
            objects[index] = b'\x33' + struct.pack('>Q', v)
        elif kind == 'b':
            objects[index] = count_marker(0x40, len(v)) + v
        elif kind == 't':
            objects[index] = b'\x09' if v else b'\x08'
        elif kind == 'a':
            objects[index] = ('a', [add(element) for element in v])
        else:
            keys = [add(('s', key)) for key, _ in v]
            objects[index] = ('k', keys + [add(element) for _, element in v])
        return index

    add(root)
    ref_size = 1 if len(objects) < 2**8 else 2 if len(objects) < 2**16 else 4
    body = bytearray(b'bplist00')
    offsets = []
    for item in objects:
        offsets.append(len(body))
        if isinstance(item, tuple):
            kind, refs = item
            count = len(refs) if kind == 'a' else len(refs) // 2
            body += count_marker(0xA0 if kind == 'a' else 0xD0, count)
            for ref in refs:
                body += ref.to_bytes(ref_size, 'big')
        else:
            body += item
    table = len(body)
    offset_size = 1 if table < 2**8 else 2 if table < 2**16 else 4
    for offset in offsets:
        body += offset.to_bytes(offset_size, 'big')
    body += struct.pack('>6xBBQQQ', offset_size, ref_size, len(objects), 0, table)
    return bytes(body)


def write_list(path, root, fmt):
    with open(path, 'wb') as f:
        f.write(to_xml(root) if fmt == 'xml' else to_binary(root))


# ---- what a format holds, and comparing ------------------------------------------------

def refusal(value, fmt):
    """Why `fmt` cannot hold `value`: the words one of which the reason must hold, or None.
    A value that fails in more than one way may be refused for any of them."""
    words = set()

    def visit(item):
        kind, v = item
        if kind == 's':
            if '\x00' in v:
                words.update(('U+0000', 'NUL'))
            if any(is_surrogate(c) for c in v):
                words.add('surrogate')
            if fmt == 'xml' and not all(xml_char(c) or is_surrogate(c) for c in v):
                words.add('U+')
        elif kind == 'r':
            if fmt == 'xml' and math.isnan(double(v)) and v & ~SIGN != QUIET_NAN:
                words.add('NaN')
        elif kind == 'd':
            seconds = double(v)
            if fmt == 'xml' and (seconds != math.floor(seconds) or not FIRST_DATE <= seconds <= LAST_DATE):
                words.add('date')
        elif kind == 'a':
            for element in v:
                visit(element)
        elif kind == 'k':
            for key, element in v:
                visit(('s', key))
                visit(element)
    visit(value)
    return tuple(sorted(words)) or None


def describe(value):
    kind, v = value
    if kind in ('r', 'd'):
        return '(%r, 0x%016x = %r)' % (kind, v, double(v))
    if kind == 'a':
        return "('a', [%s])" % ', '.join(describe(e) for e in v)
    if kind == 'k':
        return "('k', [%s])" % ', '.join('(%s, %s)' % (ascii(k), describe(e)) for k, e in v)
    return '(%r, %s)' % (kind, ascii(v))


def difference(expected, got, place='root'):
    """Where `got` (as plistlib read it) is not `expected`, or None."""
    kind, v = expected
    if kind == 's':
        ok = type(got) is str and got == v
    elif kind == 'i':
        ok = type(got) is int and got == v
    elif kind == 'r':
        ok = type(got) is float and bits_of(got) == v
    elif kind == 'd':
        ok = type(got) is datetime.datetime and got == EPOCH + datetime.timedelta(seconds=double(v))
    elif kind == 'b':
        ok = type(got) is bytes and got == v
    elif kind == 't':
        ok = type(got) is bool and got == v
    elif kind == 'a':
        if type(got) is not list or len(got) != len(v):
            return '%s: expected a list of %d, got %s' % (place, len(v), ascii(got)[:200])
        for i, (e, g) in enumerate(zip(v, got)):
            why = difference(e, g, '%s[%d]' % (place, i))
            if why:
                return why
        return None
    else:
        if type(got) is not dict or list(got.keys()) != [key for key, _ in v]:
            return '%s: expected the keys %s, got %s' % (place, ascii([k for k, _ in v]),
                                                         ascii(list(got.keys()) if type(got) is dict else got)[:300])
        for key, e in v:
            why = difference(e, got[key], '%s[%s]' % (place, ascii(key)))
            if why:
                return why
        return None
    if ok:
        return None
    shown = ('%s = 0x%016x' % (got, bits_of(got))) if type(got) is float else ascii(got)
    return '%s: expected %s, got %s %s' % (place, describe(expected), type(got).__name__, shown[:300])


def dates_of(value, found):
    kind, v = value
    if kind == 'd':
        found.add(v)
    elif kind == 'a':
        for e in v:
            dates_of(e, found)
    elif kind == 'k':
        for _, e in v:
            dates_of(e, found)
    return found


def raw_dates(data):
    """The bits of every date a binary file holds, through its offset table."""
    if not data.startswith(b'bplist00'):
        return None
    size, _, count, _, table = struct.unpack('>6xBBQQQ', data[-32:])
    found = set()
    for i in range(count):
        at = int.from_bytes(data[table + i * size: table + (i + 1) * size], 'big')
        if data[at] == 0x33:
            found.add(struct.unpack('>Q', data[at + 1: at + 9])[0])
    return found


def check_output(expected, data):
    """Where the output `data` differs from `expected`, or None."""
    try:
        got = plistlib.loads(data)
    except Exception as e:
        return 'plistlib cannot read the result: %s' % e
    why = difference(expected, got)
    if why:
        return why
    raw = raw_dates(data)
    if raw is not None and raw != dates_of(expected, set()):
        return 'the binary result holds the date bits %s, not %s' % (
            sorted('%016x' % b for b in raw), sorted('%016x' % b for b in dates_of(expected, set())))
    return None


def smaller(value):
    """Smaller values to try, largest steps first."""
    kind, v = value
    if kind == 'a':
        for e in v:
            yield e
        for i in range(len(v)):
            yield ('a', v[:i] + v[i + 1:])
        for i, e in enumerate(v):
            for s in smaller(e):
                yield ('a', v[:i] + [s] + v[i + 1:])
    elif kind == 'k':
        for _, e in v:
            yield e
        for i in range(len(v)):
            yield ('k', v[:i] + v[i + 1:])
        for i, (key, e) in enumerate(v):
            if len(key) > 1:
                yield ('k', v[:i] + [(key[:len(key) // 2], e)] + v[i + 1:])
                yield ('k', v[:i] + [(key[len(key) // 2:], e)] + v[i + 1:])
            for s in smaller(e):
                yield ('k', v[:i] + [(key, s)] + v[i + 1:])
    elif kind == 's' and len(v) > 1:
        yield ('s', v[:len(v) // 2])
        yield ('s', v[len(v) // 2:])
        for i in range(len(v)):
            yield ('s', v[:i] + v[i + 1:])


def shrink(value, fails, tries=400):
    """The smallest value found that still fails (`fails` gives its failure or None)."""
    failure = fails(value)
    progress = True
    while progress and tries > 0:
        progress = False
        for candidate in smaller(value):
            tries -= 1
            if tries <= 0:
                break
            why = fails(candidate)
            if why:
                value, failure, progress = candidate, why, True
                break
    return value, failure


# ---- the roads --------------------------------------------------------------------------

class Roads:
    """The driver program, kept running: one job a line in, one answer a line out."""

    def __init__(self, environment):
        self.process = subprocess.Popen([ROADS], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=environment)

    def run(self, *job):
        self.process.stdin.write(('\t'.join(job) + '\n').encode())
        self.process.stdin.flush()
        answer = self.process.stdout.readline().decode('utf-8', errors='replace')
        if not answer:
            raise RuntimeError('the driver ended at the job %s' % (job,))
        status, _, reason = answer.rstrip('\n').partition('\t')
        return None if status == 'ok' else reason

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)


def environment_for(home, root, tmp, runtime):
    environment = {name: value for name, value in os.environ.items()
                   if not name.startswith(('KX_', 'QT_', 'QTWEBENGINE_', 'LD_')) and name != 'DISPLAY'}
    environment.update(HOME=home, KX_ROOT=root, KX_TOOLBOX=TOOLBOX, KX_MACOS_VERSION='14.5', TMPDIR=tmp,
                       XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM='offscreen', KX_WORKSPACE_LAUNCH='0',
                       LC_ALL='C.UTF-8')
    return environment


class RoundTrip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix='kx-plist-roundtrip-')
        mac = os.path.join(cls.scratch, 'mac')
        cls.home, cls.root = os.path.join(mac, 'home'), os.path.join(mac, 'root')
        cls.tmp, cls.out = os.path.join(mac, 'tmp'), os.path.join(mac, 'Out')
        cls.runtime = os.path.join(mac, 'runtime')
        for name in ('home/Desktop', 'home/Documents', 'home/Library', 'root/Applications', 'root/Library',
                     'root/Users/Shared', 'root/System/Library/CoreServices', 'tmp', 'Out', 'runtime', 'work'):
            os.makedirs(os.path.join(mac, name), exist_ok=True)
        os.chmod(cls.tmp, 0o700)
        os.chmod(cls.runtime, 0o700)
        keychain = os.path.join(cls.root, 'System/Library/Keychains/TimestampAuthority.keychain')
        os.makedirs(keychain, mode=0o700)
        for name, mode in (('tsa.pem', 0o644), ('tsa.key', 0o600)):
            shutil.copyfile(os.path.join(CERTS, name), os.path.join(keychain, name))
            os.chmod(os.path.join(keychain, name), mode)
        os.symlink(os.path.join(BUILD, 'system-resources/CoreTypes.bundle'),
                   os.path.join(cls.root, 'System/Library/CoreServices/CoreTypes.bundle'))
        cls.environment = environment_for(cls.home, cls.root, cls.tmp, cls.runtime)
        cls.document = os.path.join(cls.home, 'Documents', 'Sample.kx4')
        subprocess.run([WRAP_SETUP, CERTS, cls.document, cls.out], env=cls.environment, check=True,
                       capture_output=True, timeout=120)
        cls.template_app = os.path.join(cls.scratch, 'template', 'Sample.app')
        subprocess.run([sys.executable, os.path.join(SOURCE, 'tests/fixtures/bundle/make-sample-app.py'),
                        '--macho', os.path.join(BUILD, 'fixtures/macho'),
                        '--icon', os.path.join(BUILD, 'fixtures/icons/Sample.icns'), '--out', cls.template_app],
                       check=True, capture_output=True, timeout=120)
        cls.roads = Roads(cls.environment)
        cls.files = os.path.join(cls.scratch, 'files')
        os.makedirs(cls.files)
        cls.counter = 0

    @classmethod
    def tearDownClass(cls):
        cls.roads.close()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def fresh(self, suffix):
        type(self).counter += 1
        return os.path.join(self.files, '%d%s' % (self.counter, suffix))

    def through_driver(self, road, value, in_fmt, out_fmt):
        """The failure of one list through the library or the editor, or None."""
        source, target = self.fresh('.in'), self.fresh('.out')
        write_list(source, value, in_fmt)
        reason = self.roads.run(road, source, target, out_fmt)
        try:
            return self.judge(value, in_fmt, out_fmt, reason, target)
        finally:
            for path in (source, target):
                if os.path.exists(path):
                    os.remove(path)

    def judge(self, value, in_fmt, out_fmt, reason, target):
        # Refused on reading or on writing, for any way it fails (a binary string with
        # U+0000 reads, and no writer holds it).
        why = tuple(sorted(set(refusal(value, in_fmt) or ()) | set(refusal(value, out_fmt) or ()))) or None
        if why:
            if reason is None:
                return 'written, though %s cannot hold it (expected a refusal naming one of %s)' % (out_fmt, why)
            if not any(word in reason for word in why):
                return 'refused for another reason than %s: %s' % (why, reason)
            if os.path.exists(target):
                return 'refused, yet a file was written'
            return None
        if reason is not None:
            return 'refused: ' + reason
        with open(target, 'rb') as f:
            return check_output(value, f.read())

    def report(self, road, seed, failures):
        if failures:
            lines = ['%d of the lists failed through %s (seed %d); the first, shrunk:' % (len(failures), road, seed)]
            lines += failures[:3]
            self.fail('\n'.join(lines))

    def lists(self, count, seed_offset, dictionary, refusable=True):
        rnd = random.Random(SEED * 1000 + seed_offset)
        made = []
        for n in range(count):
            fmt = 'xml' if n % 2 == 0 else 'binary'
            made.append((fmt, Maker(rnd, fmt == 'xml', refusable).root(dictionary)))
        return made

    def test_library_reads_and_writes_every_value(self):
        lists = self.lists(LIBRARY_LISTS, 1, dictionary=False)
        failures, values = [], 0
        for in_fmt, value in lists:
            values += count_values(value)
            for out_fmt in ('xml', 'binary'):
                if self.through_driver('library', value, in_fmt, out_fmt):
                    small, why = shrink(value, lambda v: self.through_driver('library', v, in_fmt, out_fmt))
                    failures.append('%s to %s: %s\n    %s' % (in_fmt, out_fmt, describe(small), why))
        print('library: %d lists, %d values, each written in both formats (seed %d)' % (len(lists), values, SEED))
        self.report('the library', SEED, failures)

    def test_editor_opens_and_saves_every_value(self):
        lists = self.lists(EDITOR_LISTS, 2, dictionary=True)
        failures, values = [], 0
        for fmt, value in lists:
            values += count_values(value)
            if self.through_driver('editor', value, fmt, fmt):
                small, why = shrink(value, lambda v: self.through_driver('editor', v, fmt, fmt) if v[0] == 'k' else None)
                failures.append('%s: %s\n    %s' % (fmt, describe(small), why))
        print('editor: %d lists, %d values (seed %d)' % (len(lists), values, SEED))
        self.report("the editor's open and save", SEED, failures)

    def through_document(self, value):
        """The failure of one list, as settings the document does not know, through its save."""
        package = self.fresh('.kx4')
        shutil.copytree(self.document, package, symlinks=True)
        settings = os.path.join(package, 'mainData.plist')
        with open(settings, 'rb') as f:
            known = plistlib.load(f)
        entries = [(key, from_plistlib(item)) for key, item in known.items()]
        generated = [('zz.generated.%s' % key, item) for key, item in value[1]]
        write_list(settings, ('k', entries + generated), 'xml')
        with open(settings, 'rb') as f:
            before = f.read()
        reason = self.roads.run('document', package)
        try:
            why = refusal(value, 'xml')
            if why or reason is not None:
                if not why:
                    return 'refused: ' + reason
                if reason is None:
                    return 'saved, though XML cannot hold it (expected a refusal naming one of %s)' % (why,)
                with open(settings, 'rb') as f:
                    return None if f.read() == before else 'refused, yet the settings file changed'
            with open(settings, 'rb') as f:
                saved = plistlib.load(f)
            got = {key[len('zz.generated.'):]: item for key, item in saved.items() if key.startswith('zz.generated.')}
            return difference(value, got)
        finally:
            shutil.rmtree(package)

    def test_document_save_keeps_every_value(self):
        rnd = random.Random(SEED * 1000 + 3)
        failures, values = [], 0
        for _ in range(DOCUMENT_LISTS):
            value = Maker(rnd, True, True).dictionary(size=rnd.randrange(1, 6))
            values += count_values(value)
            if self.through_document(value):
                small, why = shrink(value, lambda v: self.through_document(v) if v[0] == 'k' and v[1] else None, 60)
                failures.append('%s\n    %s' % (describe(small), why))
        print('document: %d lists, %d values (seed %d)' % (DOCUMENT_LISTS, values, SEED))
        self.report("a document's save", SEED, failures)

    def deploy(self, entries, fmt):
        """The wrap's Info.plist as plistlib reads it, or the run's failure."""
        app = os.path.join(self.home, 'Desktop', 'Sample.app')
        for folder in (app, os.path.join(self.out, 'Sample.app')):
            if os.path.lexists(folder):
                shutil.rmtree(folder)
        shutil.copytree(self.template_app, app, symlinks=True)
        info_path = os.path.join(app, 'Contents', 'Info.plist')
        with open(info_path, 'rb') as f:
            info = plistlib.load(f)
        own = [(key, from_plistlib(item)) for key, item in info.items()]
        if isinstance(entries, tuple):
            # A list of the test's own making, (codec, byte-order mark, text): the
            # app's own entries go in at "<!--own-->".
            codec, mark, text = entries
            with open(info_path, 'wb') as f:
                f.write(mark + text.replace('<!--own-->', own_xml(own)).encode(codec))
        else:
            write_list(info_path, ('k', own + entries), fmt)
        type(self).source_info = info_path
        done = subprocess.run([HELPER, app, '-doc', self.document, '-deploy', '-v'], env=self.environment,
                              cwd=os.path.join(self.scratch, 'mac', 'work'), capture_output=True, timeout=300,
                              text=True, errors='replace')
        type(self).last_output = done.stdout + done.stderr
        wrapped = os.path.join(self.out, 'Sample.app', 'Contents', 'Info.plist')
        if done.returncode != 0 or not os.path.isfile(wrapped):
            return None, 'the wrap failed (%d): %s' % (done.returncode, (done.stdout + done.stderr)[-1500:])
        with open(wrapped, 'rb') as f:
            return f.read(), None

    def through_wrap(self, value, fmt):
        """The failure of a list of entries (`value`, a dictionary) through the wrap, or None."""
        if value[0] != 'k':
            return None
        data, failure = self.deploy(value[1], fmt)
        if failure:
            return failure
        try:
            got = plistlib.loads(data)
        except Exception as e:
            return 'plistlib cannot read the result: %s' % e
        return difference(value, {key: item for key, item in got.items() if key.startswith('KXGenerated')})

    def test_wrap_keeps_every_value_of_the_info_plist(self):
        rnd = random.Random(SEED * 1000 + 4)
        failures, lists, values = [], 0, 0
        for run in range(DEPLOY_RUNS):
            fmt = 'xml' if run % 2 == 0 else 'binary'
            # The wrap writes XML: the lists hold what XML holds.
            maker = Maker(rnd, True, False)
            entries = []
            for n in range(LISTS_PER_DEPLOY):
                value = maker.dictionary(size=rnd.randrange(1, 5))
                entries.append(('KXGenerated%d' % n, value))
                values += count_values(value)
                lists += 1
            if self.through_wrap(('k', entries), fmt):
                # Each run is a whole wrap: a few tries only.
                small, why = shrink(('k', entries), lambda v: self.through_wrap(v, fmt), 30)
                failures.append('%s Info.plist, run %d: %s\n    %s' % (fmt, run, describe(small), why))
        # What XML cannot hold, in a binary Info.plist: the wrap, which writes XML, says why and
        # changes nothing of it.
        entries = [('KXGenerated0', ('k', [('bell', ('s', 'ring\x07')), ('when', ('d', bits_of(0.5)))]))]
        data, failure = self.deploy(entries, 'binary')
        self.assertIn('U+0007', self.last_output)
        if failure is None:
            self.assertIsNone(check_output(('k', entries), to_binary(('k', entries))))
            got = plistlib.loads(data)
            self.assertIsNone(difference(('k', entries), {key: item for key, item in got.items()
                                                          if key.startswith('KXGenerated')}))
        print('wrap: %d runs, %d lists, %d values (seed %d)' % (DEPLOY_RUNS, lists, values, SEED))
        self.report("the wrap's Info.plist update", SEED, failures)

    def test_lists_in_their_own_encodings_come_back_through_every_road(self):
        """A list in Latin-1, with a byte-order mark, or in UTF-16 reads as macOS reads it and
        comes back with every character, through the library, the editor and the wrap."""
        for name, codec, mark, declared, text in ENCODED:
            with self.subTest(name):
                value = ('k', [('KX\u00c9t\u00e9', ('s', text)), ('KXNumber', ('i', 7))])
                inner = own_xml(value[1])
                for road in ('library', 'editor'):
                    source, target = self.fresh('.plist'), self.fresh('.out')
                    with open(source, 'wb') as f:
                        f.write(encoded_list(codec, mark, declared, '', inner))
                    reason = self.roads.run(road, source, target, 'xml')
                    self.assertIsNone(reason, road)
                    with open(target, 'rb') as f:
                        self.assertIsNone(check_output(value, f.read()), road)
                data, failure = self.deploy((codec, mark, encoded_text(declared, '<!--own-->', inner)), 'xml')
                self.assertIsNone(failure)
                got = plistlib.loads(data)
                self.assertEqual(got.get('KX\u00c9t\u00e9'), text)
                self.assertEqual(got.get('KXNumber'), 7)

    def test_text_that_is_no_value_is_refused_naming_its_key_by_every_road(self):
        """What macOS refuses as a value, and a key with no value, stop every road naming the key
        (the wrap before any change), never read as the number or data they begin with."""
        for what, inner, words in REFUSED:
            with self.subTest(what):
                for road in ('library', 'editor'):
                    source, target = self.fresh('.plist'), self.fresh('.out')
                    with open(source, 'wb') as f:
                        f.write(encoded_list('utf-8', b'', 'UTF-8', '<key>KXFirst</key>\n<string>a</string>\n', inner))
                    reason = self.roads.run(road, source, target, 'xml')
                    self.assertIsNotNone(reason, road)
                    self.assertIn(words, reason, road)
                    self.assertIn(os.path.basename(source) + ', line ', reason, road)
                    self.assertFalse(os.path.exists(target), road)
                data, failure = self.deploy(('utf-8', b'', encoded_text('UTF-8', '<!--own-->', inner)), 'xml')
                self.assertIsNotNone(failure)
                self.assertIn(words, self.last_output)
                self.assertIn('Info.plist, line ', self.last_output)
                self.assertFalse(os.path.exists(os.path.join(self.out, 'Sample.app')))
                with open(self.source_info, 'rb') as f:
                    self.assertIn(inner.encode(), f.read(), 'the source Info.plist is as it was')


def own_xml(entries):
    """The entries of a dictionary as the lines inside its <dict> (XML, as text)."""
    whole = to_xml(('k', entries)).decode('utf-8')
    return whole[whole.index('<dict>\n') + len('<dict>\n'):whole.rindex('</dict>')]


# Lists macOS reads in an encoding of their own, each with a value of every
# kind of character that encoding holds: (name, codec for the bytes, mark,
# the declaration's name).
ENCODED = [
    ('Latin-1', 'latin-1', b'', 'ISO-8859-1', 'caf\u00e9 \u00fc\u00df'),
    ('UTF-8 with a byte-order mark', 'utf-8', b'\xef\xbb\xbf', 'UTF-8', 'caf\u00e9 \u4e2d \U0001f600'),
    ('UTF-16 with its mark', 'utf-16-le', b'\xff\xfe', 'UTF-16', 'caf\u00e9 \u4e2d \U0001f600'),
    ('UTF-16 big-endian with its mark', 'utf-16-be', b'\xfe\xff', 'UTF-16', 'caf\u00e9 \u4e2d'),
]

# Text macOS refuses as a value, or a key with no value: (what, the lines inside
# the <dict>, words the refusal must hold).
REFUSED = [
    ('12abc', '<key>KXWord</key>\n<integer>12abc</integer>\n', '"12abc" under KXWord is not an integer'),
    ('1.5 as an integer', '<key>KXWord</key>\n<integer>1.5</integer>\n', '"1.5" under KXWord is not an integer'),
    ('1,5', '<key>KXReal</key>\n<real>1,5</real>\n', '"1,5" under KXReal is not a real number'),
    ('abc as a real', '<key>KXReal</key>\n<real>abc</real>\n', '"abc" under KXReal is not a real number'),
    ('an empty real', '<key>KXReal</key>\n<real></real>\n', '"" under KXReal is not a real number'),
    ('unpadded data', '<key>KXData</key>\n<data>AAE</data>\n', '"AAE" under KXData is not data in Base64'),
    ('a lone key', '<key>KXLonely</key>\n', 'the key "KXLonely" has no value'),
]


def encoded_text(declared, own, inner):
    """The text of a whole XML list, its declaration naming `declared`."""
    return ('<?xml version="1.0" encoding="%s"?>\n<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<plist version="1.0">\n<dict>\n%s%s</dict>\n</plist>\n'
            % (declared, own, inner))


def encoded_list(codec, mark, declared, own, inner):
    """A whole XML list in `codec`, after `mark`."""
    return mark + encoded_text(declared, own, inner).encode(codec)


def from_plistlib(item):
    """A value plistlib read, in this test's form (for the files' own entries)."""
    if isinstance(item, bool):
        return ('t', item)
    if isinstance(item, int):
        return ('i', item)
    if isinstance(item, float):
        return ('r', bits_of(item))
    if isinstance(item, str):
        return ('s', item)
    if isinstance(item, bytes):
        return ('b', item)
    if isinstance(item, datetime.datetime):
        return ('d', bits_of((item - EPOCH).total_seconds()))
    if isinstance(item, list):
        return ('a', [from_plistlib(e) for e in item])
    return ('k', [(key, from_plistlib(e)) for key, e in item.items()])


if __name__ == '__main__':
    unittest.main()
