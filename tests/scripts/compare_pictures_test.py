"""scripts/compare-pictures.py: a change of colour alone, of size, or a
picture in one folder only is a difference; the same pixels written with
other PNG bytes are not, and a picture listed as unstable is left out."""
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from PIL import Image

SCRIPT = Path(os.environ['KX_SOURCE_DIR']) / 'scripts' / 'compare-pictures.py'


def picture(path, size=(8, 6), colour=(200, 100, 50, 255), pixel=None):
    image = Image.new('RGBA', size, colour)
    if pixel:
        image.putpixel(*pixel)
    image.save(path)


class ComparePicturesTest(unittest.TestCase):
    def compare(self, make_before, make_after):
        with tempfile.TemporaryDirectory() as scratch:
            before, after = Path(scratch, 'before'), Path(scratch, 'after')
            before.mkdir()
            after.mkdir()
            make_before(before)
            make_after(after)
            done = subprocess.run([sys.executable, str(SCRIPT), str(before), str(after)],
                                  capture_output=True, text=True)
            return done.returncode, done.stdout

    def test_cases(self):
        cases = [
            ('same pixels, other compression',
             lambda d: picture(d / 'a.png'),
             lambda d: Image.new('RGBA', (8, 6), (200, 100, 50, 255)).save(d / 'a.png', compress_level=1),
             0, '1 pictures identical'),
            ('one opaque pixel of another colour',
             lambda d: picture(d / 'a.png'),
             lambda d: picture(d / 'a.png', pixel=((3, 2), (200, 101, 50, 255))),
             1, 'a.png: pixels differ in (3, 2, 4, 3)'),
            ('another size',
             lambda d: picture(d / 'a.png'),
             lambda d: picture(d / 'a.png', size=(8, 7)),
             1, 'a.png: 8x6 against 8x7'),
            ('a picture in one folder only',
             lambda d: (picture(d / 'a.png'), picture(d / 'b.png')),
             lambda d: picture(d / 'a.png'),
             1, 'b.png: only in'),
            ('no pictures at all', lambda d: None, lambda d: None, 1, '0 pictures identical'),
            ('a picture the first folder lists as unstable',
             lambda d: (picture(d / 'b.png'), (d / 'tests').mkdir(), picture(d / 'tests' / 'a.png'),
                        (d / 'tests' / 'unstable.txt').write_text('a.png\n')),
             lambda d: (picture(d / 'b.png'), (d / 'tests').mkdir(), picture(d / 'tests' / 'a.png', size=(3, 3))),
             0, '1 pictures identical, 0 differ or are missing, 1 left out'),
        ]
        for name, before, after, code, said in cases:
            with self.subTest(name):
                returncode, out = self.compare(before, after)
                self.assertEqual(returncode, code, out)
                self.assertIn(said, out)


if __name__ == '__main__':
    unittest.main()
