"""The layer check fails on each kind of wrong arrow and passes a sound tree."""
import contextlib
import io
import json
import os
import tempfile
import unittest

import check_layers
import floors
from floors import Floor

CORE = {'Core'}
SCREEN = {'Core', 'Gui', 'Widgets'}

# low <- mid <- top, each its own floor, with a program on top; beside the top
# a tree kept apart from it, and a GUI library on the lowest floor.
FLOORS = [
    Floor(0, 'lib/low', ('lib/low',), CORE),
    Floor(0, 'lib/paint', ('lib/paint',), SCREEN),
    Floor(1, 'lib/mid', ('lib/mid',), CORE),
    Floor(2, 'lib/top', ('lib/top', 'lib/tool'), SCREEN),
    Floor(2, 'lib/side', ('lib/side',), CORE),
]
APART = [('lib/side', 'lib/top')]

SOUND = {
    'targets': [
        {'name': 'low', 'type': 'STATIC_LIBRARY', 'folder': 'lib/low', 'sources': ['lib/low/Low.cpp'],
         'links': [], 'qt': ['Core']},
        {'name': 'paint', 'type': 'STATIC_LIBRARY', 'folder': 'lib/paint', 'sources': ['lib/paint/Paint.cpp'],
         'links': ['low'], 'qt': ['Widgets']},
        {'name': 'mid', 'type': 'STATIC_LIBRARY', 'folder': 'lib/mid', 'sources': ['lib/mid/Mid.cpp'],
         'links': ['low'], 'qt': []},
        {'name': 'top', 'type': 'STATIC_LIBRARY', 'folder': 'lib/top', 'sources': ['lib/top/Top.cpp'],
         'links': ['mid', 'paint'], 'qt': ['Widgets']},
        {'name': 'prog', 'type': 'EXECUTABLE', 'folder': 'lib/top', 'sources': ['lib/top/main.cpp'],
         'links': ['top'], 'qt': []},
        {'name': 'side', 'type': 'STATIC_LIBRARY', 'folder': 'lib/side', 'sources': ['lib/side/Side.cpp'],
         'links': ['mid'], 'qt': ['Core']},
    ],
    'files': {
        # Qt's include folder: which module a bare include names.
        'qt/QtCore/QString': '', 'qt/QtWidgets/QWidget': '', 'qt/QtGui/QImage': '',
        'lib/low/Low.h': '#pragma once\n#include <QString>\n#include <QtCore/QStringList>\n',
        'lib/low/Low.cpp': '#include "lib/low/Low.h"\n#include <memory>\n',
        'lib/paint/Paint.cpp': '#include <lib/low/Low.h>\n#include <QWidget>\n',
        'lib/mid/Mid.h': '#pragma once\n#include "lib/low/Low.h"\n',
        'lib/mid/Mid.cpp': '#include "lib/mid/Mid.h"\n#include "generated/Missing.h"\n#include "Beside.h"\n',
        'lib/mid/Beside.h': '#pragma once\n',
        # Reaches the lowest library only through the middle one.
        'lib/top/Top.cpp': '#include "lib/low/Low.h"\n#include <lib/mid/Mid.h>\n#include <QImage>\n',
        'lib/top/main.cpp': '#include "lib/top/Top.h"\n',
        'lib/top/Top.h': '#pragma once\n',
        'lib/side/Side.cpp': '#include "lib/mid/Mid.h"\n',
    },
}


def variant(files=None, links=None, targets=None, qt=None):
    tree = json.loads(json.dumps(SOUND))
    tree['files'].update(files or {})
    for t in tree['targets']:
        if links and t['name'] in links:
            t['links'] = links[t['name']]
        if qt and t['name'] in qt:
            t['qt'] = qt[t['name']]
    if targets is not None:
        tree['targets'] = targets(tree['targets'])
    return tree


def run(tree, table=(FLOORS, APART)):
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
            code = check_layers.main(['--root', root, '--map', map_path, '--qt-headers', os.path.join(root, 'qt'),
                                      'lib'], floors=table[0], apart=table[1])
        return code, out.getvalue()


def program(name, folder, links):
    return lambda ts: ts + [{'name': name, 'type': 'EXECUTABLE', 'folder': folder,
                             'sources': [f'{folder}/main.cpp'], 'links': links, 'qt': []}]


class LayerCheckTest(unittest.TestCase):
    def test_sound_tree_passes(self):
        code, out = run(SOUND)
        self.assertEqual(code, 0, out)
        self.assertIn('0 layer problems', out)

    def test_each_wrong_arrow_fails(self):
        cases = [
            # A lower library's source includes a higher one's header.
            ('upward include', variant(files={'lib/low/Low.cpp': '#include "lib/mid/Mid.h"\n'}),
             'lib/low/Low.cpp (low) includes lib/mid/Mid.h of mid, which stands on lib/mid, a floor above lib/low'),
            # A header alone carries the wrong arrow.
            ('upward include in a header', variant(files={'lib/low/Low.h': '#include "lib/top/Top.h"\n'}),
             'lib/low/Low.h (low) includes lib/top/Top.h of top'),
            # Angle brackets name a header of the tree just as well.
            ('upward include in angle brackets', variant(files={'lib/mid/Mid.cpp': '#include <lib/top/Top.h>\n'}),
             'lib/mid/Mid.cpp (mid) includes lib/top/Top.h of top, which stands on lib/top, a floor above lib/mid'),
            # Two libraries that link each other.
            ('link cycle', variant(links={'low': ['mid']}), 'links go round: '),
            ('upward link', variant(links={'low': ['top']}),
             'low links top, which stands on lib/top, a floor above lib/low'),
            # Side by side on one level, but kept apart: neither way.
            ('link to a tree kept apart', variant(links={'side': ['top']}),
             'side links top, which stands on lib/top, kept apart from lib/side'),
            ('include from a tree kept apart', variant(files={'lib/top/Top.cpp': '#include "lib/side/Side.h"\n',
                                                              'lib/side/Side.h': '#pragma once\n'}),
             'lib/top/Top.cpp (top) includes lib/side/Side.h of side, which stands on lib/side, kept apart from lib/top'),
            # The same folder's program includes a library it does not link.
            ('program beside a library', variant(
                targets=program('tool', 'lib/tool', ['low']),
                files={'lib/tool/main.cpp': '#include "lib/mid/Mid.h"\n'}),
             'lib/tool/main.cpp (tool) includes lib/mid/Mid.h of mid, which tool does not link'),
            # A source in a folder that no library builds.
            ('folder of no library', variant(files={'lib/stray/Stray.h': '#pragma once\n'}),
             'lib/stray/Stray.h: no library of the build owns its folder'),
            # A library whose folder the table does not name.
            ('library on no floor', variant(
                targets=program('stray', 'lib/stray', ['low']),
                files={'lib/stray/main.cpp': '#include "lib/low/Low.h"\n'}),
             'stray (lib/stray) stands on no floor of the table'),
            # Qt modules a floor may not link: directly, through a library
            # of a lower floor that may, or by including their headers.
            ('Qt module linked', variant(qt={'mid': ['Widgets']}),
             'mid links QtWidgets, which lib/mid may not link'),
            ('Qt module linked through a library', variant(links={'mid': ['low', 'paint']}),
             'mid reaches QtWidgets through paint, which lib/mid may not link'),
            ('Qt header included', variant(files={'lib/low/Low.cpp': '#include <QWidget>\n'}),
             'lib/low/Low.cpp (low) includes <QWidget> of QtWidgets, which lib/low may not link'),
            ('Qt header included by its module', variant(files={'lib/mid/Mid.h': '#include <QtGui/QImage>\n'}),
             'lib/mid/Mid.h (mid) includes <QtGui/QImage> of QtGui, which lib/mid may not link'),
        ]
        for name, tree, expected in cases:
            with self.subTest(name):
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_a_folder_on_two_floors_is_a_fault_of_the_table(self):
        table = (FLOORS + [Floor(1, 'again', ('lib/*',), CORE)], APART)
        with self.assertRaisesRegex(ValueError, 'stands on two floors of the table'):
            run(SOUND, table)


class DeclaredTableTest(unittest.TestCase):
    """The house's own table: the folders a reader would ask about."""

    def test_folders_stand_where_the_house_map_says(self):
        table = check_layers.Floors(floors.FLOORS, floors.APART)
        cases = [
            ('platform/tools/archive', 'platform'),
            ('platform/ui/text', 'platform/ui'),
            ('shared/kit', 'shared'),
            ('shared/protocol', 'shared'),
            ('shared/bridge/gui', 'shared GUI halves'),
            ('helper/scan', 'helper'),
            ('app/submission/accounts', 'app/core, app/submission'),
            ('app/progress/jobs', 'app/progress/jobs'),
            ('app/progress/rows', 'app/progress'),
            ('app/core/update', 'app/core/update'),
            ('app/tools/icons', 'app/tools/help, app/tools/icons'),
            ('app/pages/base', 'app/pages'),
            ('app/document/window', 'app/document, app/tools'),
            ('app/core/channels', 'app/core, app/submission'),
            ('shared/bundle/gui', 'shared GUI halves'),
            ('app/shell/program', 'app/shell'),
        ]
        for folder, name in cases:
            with self.subTest(folder):
                self.assertEqual(table.of(folder).name, name)
        self.assertIsNone(table.of('tests/layers'))
        # The helper and the GUI are blind to each other both ways.
        self.assertIn('kept apart', table.why_not('helper', 'app/core/kit'))
        self.assertIn('kept apart', table.why_not('app/shell', 'helper/run'))
        self.assertIsNone(table.why_not('app/progress/jobs', 'app/submission/accounts'))
        # The pages stand below the document window that builds them: the
        # window sees them, they never see it.
        self.assertIsNone(table.why_not('app/document/window', 'app/pages/base'))
        for folder in ('app/document/window', 'app/document/runs', 'app/document/preflight'):
            with self.subTest(folder):
                self.assertIn('a floor above', table.why_not('app/pages/bundlemods', folder))
        # What the pages take of a window stands below them.
        for folder in ('app/core/channels', 'app/progress/rows', 'shared/bundle/gui', 'app/tools/icons'):
            with self.subTest(folder):
                self.assertIsNone(table.why_not('app/pages/base', folder))
        self.assertNotIn('Widgets', table.of('shared/kit').qt)
        self.assertNotIn('Gui', table.of('helper').qt)
        self.assertIn('Widgets', table.of('app/progress/rows').qt)
        # The job queue and the updater's engine draw nothing.
        self.assertNotIn('Gui', table.of('app/progress/jobs').qt)
        self.assertNotIn('Gui', table.of('app/core/update').qt)


if __name__ == '__main__':
    unittest.main()
