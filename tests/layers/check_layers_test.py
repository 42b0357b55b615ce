"""The layer check fails on each kind of wrong arrow and passes a sound tree."""
import contextlib
import io
import json
import os
import tempfile
import unittest

import check_layers

# low <- mid <- top, each a library of its own folder, and a program on top.
SOUND = {
    'targets': [
        {'name': 'low', 'type': 'STATIC_LIBRARY', 'sources': ['lib/low/Low.cpp'], 'links': []},
        {'name': 'mid', 'type': 'STATIC_LIBRARY', 'sources': ['lib/mid/Mid.cpp'], 'links': ['low']},
        {'name': 'top', 'type': 'STATIC_LIBRARY', 'sources': ['lib/top/Top.cpp'], 'links': ['mid']},
        {'name': 'prog', 'type': 'EXECUTABLE', 'sources': ['lib/top/main.cpp'], 'links': ['top']},
    ],
    'files': {
        'lib/low/Low.h': '#pragma once\n#include <QString>\n',
        'lib/low/Low.cpp': '#include "lib/low/Low.h"\n',
        'lib/mid/Mid.h': '#pragma once\n#include "lib/low/Low.h"\n',
        'lib/mid/Mid.cpp': '#include "lib/mid/Mid.h"\n#include "generated/Missing.h"\n',
        # Reaches the lowest library only through the middle one.
        'lib/top/Top.cpp': '#include "lib/low/Low.h"\n#include "lib/mid/Mid.h"\n',
        'lib/top/main.cpp': '#include "lib/top/Top.h"\n',
        'lib/top/Top.h': '#pragma once\n',
    },
}


def variant(files=None, links=None, targets=None):
    tree = json.loads(json.dumps(SOUND))
    tree['files'].update(files or {})
    for t in tree['targets']:
        if links and t['name'] in links:
            t['links'] = links[t['name']]
    if targets is not None:
        tree['targets'] = targets(tree['targets'])
    return tree


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree['files'].items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as f:
                f.write(text)
        map_path = os.path.join(root, 'map.json')
        with open(map_path, 'w') as f:
            json.dump(tree['targets'], f)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = check_layers.main(['--root', root, '--map', map_path, 'lib'])
        return code, out.getvalue()


class LayerCheckTest(unittest.TestCase):
    def test_sound_tree_passes(self):
        code, out = run(SOUND)
        self.assertEqual(code, 0, out)
        self.assertIn('0 layer problems', out)

    def test_each_wrong_arrow_fails(self):
        cases = [
            # A lower library's source includes a higher one's header.
            ('upward include', variant(files={'lib/low/Low.cpp': '#include "lib/mid/Mid.h"\n'}),
             'lib/low/Low.cpp (low) includes lib/mid/Mid.h of mid'),
            # A header alone carries the wrong arrow.
            ('upward include in a header', variant(files={'lib/low/Low.h': '#include "lib/top/Top.h"\n'}),
             'lib/low/Low.h (low) includes lib/top/Top.h of top'),
            # Two libraries that link each other.
            ('link cycle', variant(links={'low': ['mid']}), 'links go round: '),
            ('link to a later library', variant(links={'low': ['top']}), 'low links top, which is defined after it'),
            # The same folder's program includes a library it does not link.
            ('program beside a library', variant(
                targets=lambda ts: ts + [{'name': 'tool', 'type': 'EXECUTABLE', 'sources': ['lib/tool/main.cpp'],
                                          'links': ['low']}],
                files={'lib/tool/main.cpp': '#include "lib/mid/Mid.h"\n'}),
             'lib/tool/main.cpp (tool) includes lib/mid/Mid.h of mid'),
            # A source in a folder that no library builds.
            ('folder of no library', variant(files={'lib/stray/Stray.h': '#pragma once\n'}),
             'lib/stray/Stray.h: no library of the build owns its folder'),
        ]
        for name, tree, expected in cases:
            with self.subTest(name):
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == '__main__':
    unittest.main()
