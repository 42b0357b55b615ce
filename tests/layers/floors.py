"""The floors of the house, lowest first: which folders may see which, and the
Qt modules each floor may link.

A library, program or source of a floor may link and include only what stands
on its own floor or below, and never what stands in a tree kept apart from its
own. A folder stands on the floor of the longest entry it lies under ("*" is
one folder of any name). The repository README's house map shows this table.
"""
from collections import namedtuple

# level: floors of one level stand side by side (they see each other unless
# kept apart below); a floor sees every floor of a lower level.
Floor = namedtuple('Floor', 'level name folders qt')

# Qt modules without a screen: the helper and everything it links get no more.
NO_SCREEN = frozenset({'Core', 'Concurrent', 'Network'})
# The GUI's: widgets, pictures, PDF pages and the HTML view.
SCREEN = NO_SCREEN | {'Gui', 'Widgets', 'Pdf', 'WebEngineCore', 'WebEngineWidgets'}

FLOORS = [
    # The framework's non-GUI classes, Foundation, the emulated system, the
    # Mach-O reader, signatures, and the stand-ins for the macOS tools with
    # their archive formats: programs and libraries that need no screen.
    Floor(0, 'platform', ('platform/core', 'platform/foundation', 'platform/system', 'platform/macho',
                          'platform/security', 'platform/tools'), NO_SCREEN),
    # The framework's windows and controls and its sub-libraries: styled text
    # (QtGui alone, so its reader is fuzzed without widgets, but a library of
    # the GUI's framework all the same), the HTML view, AppKit, preview.
    Floor(1, 'platform/ui', ('platform/ui',), SCREEN),
    # The core halves of the shared code, built into both programs: kit,
    # bridge, document, bundle, signing, and any further shared library.
    Floor(2, 'shared', ('shared/*',), NO_SCREEN),
    # Their GUI halves, which only the GUI links.
    Floor(3, 'shared GUI halves', ('shared/*/gui',), SCREEN),
    # The console helper, and beside it (blind to it) the GUI's lowest floor:
    # the AppKit bridge, kit, services and updater, and the submission
    # accounts (they link only shared/kit and platform; jobs and rows link them).
    Floor(4, 'helper', ('helper',), NO_SCREEN),
    Floor(4, 'app/core, app/submission', ('app/core', 'app/submission'), SCREEN),
    # The updater's feed, download and signature check draw nothing.
    Floor(4, 'app/core/update', ('app/core/update',), NO_SCREEN),
    Floor(5, 'app/controls', ('app/controls',), SCREEN),
    # The progress rows, and beside them the job queue, its records, the
    # archive makers and the notary client, which draw nothing.
    Floor(6, 'app/progress', ('app/progress',), SCREEN),
    Floor(6, 'app/progress/jobs', ('app/progress/jobs',), NO_SCREEN),
    # The readers the settings pages use (the help book's indexer, the icon
    # formats). They are defined early in the root CMakeLists only because
    # the fuzz tree builds them; they link shared, shared/bridge/gui and
    # platform/ui, and stand below the pages that link them.
    Floor(7, 'app/tools/help, app/tools/icons', ('app/tools/help', 'app/tools/icons'), SCREEN),
    # The settings pages: below the document window that builds them, so
    # what they need of a window (the channel names, the run host, the
    # bundle inventory) stands lower still and never in app/document.
    Floor(7, 'app/pages', ('app/pages',), SCREEN),
    # The submission windows (the account editor and selector, the
    # notarization history, the start view and the manual archive sheet)
    # stand above the grid, the progress rows and the records they use; the
    # submission accounts stay low, and the pages use the account views.
    Floor(7, 'app/submission windows', ('app/submission/accountviews', 'app/submission/history',
                                        'app/submission/start', 'app/submission/manual'), SCREEN),
    # The document window and the tool windows.
    Floor(8, 'app/document, app/tools', ('app/document', 'app/tools'), SCREEN),
    # The application object, the wiring list, the window registry, the program.
    Floor(9, 'app/shell', ('app/shell',), SCREEN),
]

# Trees that never see each other, whatever their floors: the two programs
# meet only through the helper's output lines and the shared code.
APART = [('helper', 'app')]
