"""The suite's harness: ctest reports each suite of a test program as its
cases ended. A suite with a case that fails is failed, even when the
failure quotes a run of itself that skipped (a run again, or as nobody), or
follows a case that skipped; one all of whose cases skip is skipped, after
much output too, and one of rows as well; one whose cases pass or skip
passed; a disabled suite is not run, nor one of disabled cases only; one a
case ends with status 0 (exit, _exit) before the cases after it ran, one in
which a forked child falls back into the runner, and one whose program ends
badly after all its cases skipped, failed; one that hangs is ended at its
time, failed, and leaves no process behind; one that makes a link leading
outside its own folder (a sibling folder whose name begins as its own is
outside too), even through a tool, failed; one that captures its
output keeps it in its own temporary folder; the run fails."""
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HARNESS = Path(os.environ['KX_SOURCE_DIR']) / 'tests' / 'scripts' / 'harness'


def running(pid):
    try:
        state = Path(f'/proc/{pid}/stat').read_text().rsplit(')', 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return False
    return state != 'Z'


def still_running(pid, grace=10):
    """Whether `pid` runs on `grace` seconds after its suite ended: a process
    killed at its time-out can take a moment on a loaded machine to be gone,
    where one left to run out its sleep (two minutes) is still there."""
    deadline = time.monotonic() + grace
    while running(pid):
        if time.monotonic() >= deadline:
            return True
        time.sleep(0.1)
    return False


class HarnessTest(unittest.TestCase):
    def test_each_case_is_reported_as_it_ended(self):
        with tempfile.TemporaryDirectory() as scratch:
            # The run as nobody starts in this folder.
            os.chmod(scratch, 0o755)
            configured = subprocess.run(
                [os.environ['KX_CMAKE'], '-S', str(HARNESS), '-B', scratch,
                 '-DKX_SOURCE_DIR=' + os.environ['KX_SOURCE_DIR'], '-DKX_PROBE=' + os.environ['KX_PROBE'],
                 '-DKX_LINK_SHIM=' + os.environ['KX_LINK_SHIM']],
                capture_output=True, text=True)
            self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
            run = subprocess.run([os.environ['KX_CTEST'], '--test-dir', scratch, '-j4', '--output-on-failure'],
                                 capture_output=True, text=True)
            hung = list(Path(scratch, 't').glob('*/hung.pid'))
            self.assertEqual(len(hung), 1, run.stdout)
            pid = int(hung[0].read_text())
        # Ended with its suite, not left to run out its sleep (a zombie no
        # one reaped yet has ended too).
        self.assertFalse(still_running(pid), run.stdout)
        self.assertRegex(run.stdout, r'ProbeHangs \.*\s*\*\*\*Timeout')
        self.assertRegex(run.stdout, r'/outside -> /etc -> /etc\n')
        self.assertNotIn('/inside ->', run.stdout)
        reported = dict(re.findall(r'Test +#\d+: (\S+) \.*\s*(?:\*\*\*)?(Not Run \(Disabled\)|\w+)', run.stdout))
        expected = {
            'ProbeAgainPasses': 'Passed',
            'ProbeAgainSkips': 'Failed',
            'ProbeAsNobody': 'Failed' if os.geteuid() == 0 else 'Skipped',
            'ProbeQuoting': 'Failed',
            'ProbeSkips': 'Skipped',
            'ProbePassesAndSkips': 'Passed',
            'ProbeFailsAmongSkips': 'Failed',
            'ProbeDisabled': 'Not Run (Disabled)',
            'ProbeEndsWithExit': 'Failed',
            'ProbeEndsWithQuickExit': 'Failed',
            'ProbeForkedChild': 'Failed',
            'ProbeSkipsThenEndsBadly': 'Failed',
            'ProbeChild': 'Not Run (Disabled)',
            'Rows/ProbeRows': 'Skipped',
            'ProbeHangs': 'Timeout',
            'ProbeLinksInside': 'Passed',
            'ProbeLinksOutside': 'Failed',
            'ProbeCaptures': 'Passed',
        }
        self.assertEqual(reported, expected, run.stdout)
        self.assertNotEqual(run.returncode, 0, run.stdout)

    def test_the_link_check_tells_its_folder_from_a_sibling_of_the_same_beginning(self):
        # A folder whose name begins with the suite's folder's name is not
        # inside it: a link there leads outside as much as one to /etc.
        with tempfile.TemporaryDirectory() as scratch:
            suite = Path(scratch, 'suite')
            for folder in (suite, Path(scratch, 'suite-victim'), Path(scratch, 'suitex')):
                folder.mkdir()
            log = Path(scratch, 'links.log')
            log.touch()
            cases = [('suite/a', str(suite / 'b'), False), ('suite/c', str(suite), False),
                     ('suite/d', 'b/../e', False), ('suite/f', str(Path(scratch, 'suite-victim', 'g')), True),
                     ('suite/h', '../suitex', True), ('suite/i', str(Path(scratch, 'suite-victim')), True)]
            for link, target, outside in cases:
                with self.subTest(link=link, target=target):
                    before = log.read_text()
                    made = subprocess.run(
                        [sys.executable, '-c', 'import os, sys; os.symlink(sys.argv[1], sys.argv[2])', target,
                         str(Path(scratch, link))],
                        env={**os.environ, 'LD_PRELOAD': os.environ['KX_LINK_SHIM'],
                             'KXTEST_LINK_ROOTS': str(suite), 'KXTEST_LINK_LOG': str(log)},
                        capture_output=True, text=True)
                    self.assertEqual(made.returncode, 0, made.stderr)
                    noted = log.read_text()[len(before):]
                    self.assertEqual(bool(noted), outside, noted)
                    if outside:
                        self.assertIn('\t' + target + '\t', noted)


if __name__ == '__main__':
    unittest.main()
