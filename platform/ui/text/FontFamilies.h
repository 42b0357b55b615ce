// The families the program names that belong to the system it was made for
// (Menlo, Monaco, SF Mono, Courier, Helvetica, Helvetica Neue, Lucida Grande)
// and that no machine here has. Each is drawn in a stand-in that
// scripts/setup installs, the fixed-pitch ones in a fixed-pitch font. The stand-in is chosen here,
// not by fontconfig: what fontconfig offers for a name it lacks changes with
// every font package on the machine (with some, Menlo becomes DejaVu Sans).
//
// A font or text format of such a family lists the stand-in first, so Qt
// finds it at once, whatever substitutes are installed, and the program's own
// name after it; familyName() reads that name back for whatever shows or
// stores it (the RTF font table), so documents keep "Menlo".
#pragma once

#include <QString>
#include <QStringList>

#include <span>

class QFont;

namespace kx::ui::text {

// The stand-in of one of those families (letter case ignored); empty for
// every other name.
QString standInFamily(const QString& family);
// Whether the family is one of the fixed-pitch ones.
bool isFixedPitchFamily(const QString& family);
// The family that stands in for every fixed-pitch one, where the program
// asks for "the fixed-pitch font" rather than a family.
QString fixedPitchStandIn();

// The families a font of `family` lists: its stand-in and then the family,
// or the family alone.
QStringList drawnFamilies(const QString& family);
// The family such a list was made for: the program's name after its
// stand-in, else the first.
QString familyName(const QStringList& families);
QString familyName(const QFont& font);

// Each family with its stand-in, for the look that has every family fall
// back to its own fonts.
struct StandIn {
    const char* family;
    const char* standIn;
    bool fixedPitch;
};
std::span<const StandIn> standIns();

} // namespace kx::ui::text
