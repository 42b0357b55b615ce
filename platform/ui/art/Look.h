// The program's look: Qt's Fusion style with the theme's palette, and the
// system font sized in pixels (a point is a logical pixel here). The fonts
// come from the project's own copy of Liberation, registered with the
// application, so text measures and renders the same on every machine,
// offscreen included.
#pragma once

class QApplication;

namespace kx::ui {

// Registers the fonts (once), sets the style, the application font and the
// palette, reads the theme again and keeps the palette following it. The
// application object's constructor calls it; calling it again for the same
// QApplication only reads the theme again (a test's new home folder).
void installLook(QApplication& application);

// Registers the Liberation fonts and the mark font (the vendor's mark at
// U+F8FF, every family's first fallback) with the font database; answers
// whether the sans-serif family is available afterwards. Safe to call more
// than once.
bool registerFonts();

} // namespace kx::ui
