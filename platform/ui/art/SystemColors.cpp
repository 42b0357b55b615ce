/*
 * Answers a colour name and a look with a concrete colour, working from constant tables and
 * keeping no state, so a result depends on the arguments alone. A single name is searched first
 * among the fixed colours, then among the names that follow the accent, whose colours are mixed
 * from the accent at call time. The framework colours and the Qt palette are built on top of that
 * lookup by name. Where they need an opaque result, they lay translucent colours on the background
 * they belong to. Names used internally must therefore stay in the tables, because their lookups
 * are dereferenced unchecked.
 */
#include "platform/ui/art/SystemColors.h"

#include "platform/ui/art/QtColor.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace kx::ui {

namespace {

// A colour as written below: 0xRRGGBB and an opacity from 0 to 1.
struct Shade {
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    quint32 rgb;
    // A table entry that gives only the RGB value is fully opaque through this default.
    double opacity = 1.0;
};

// kx::Color holds transparency, not alpha: 0 is opaque and 255 is clear. An opacity of 0.86 gives
// an alpha of 219 (219.3 rounded) and so a transparency of 36.
kx::Color make(Shade shade)
{
    const int alpha = int(std::lround(std::clamp(shade.opacity, 0.0, 1.0) * 255));
    // The casts keep the low byte of each shift: for 0xEE4539 they yield 0xEE, 0x45 and 0x39.
    return {quint8(shade.rgb >> 16), quint8(shade.rgb >> 8), quint8(shade.rgb), quint8(255 - alpha)};
}

// One named colour. The two normal shades are required; each contrast shade is optional by itself,
// so a row may have one, both or neither.
struct Entry {
    const char* name;
    Shade light;
    Shade dark;
    // With increased contrast; none: the same as without.
    std::optional<Shade> lightContrast = std::nullopt;
    // The defaults here let rows stop after the dark shade, as "textColor" does.
    std::optional<Shade> darkContrast = std::nullopt;
};

// Named colours that do not follow the accent colour.
const Entry kFixed[] = {
    {"labelColor", {0x000000, 0.86}, {0xFFFFFF, 0.86}, Shade{0x000000, 1.0}, Shade{0xFFFFFF, 1.0}},
    {"secondaryLabelColor", {0x000000, 0.52}, {0xFFFFFF, 0.56}, Shade{0x000000, 0.72}, Shade{0xFFFFFF, 0.74}},
    {"tertiaryLabelColor", {0x000000, 0.27}, {0xFFFFFF, 0.27}, Shade{0x000000, 0.48}, Shade{0xFFFFFF, 0.48}},
    {"quaternaryLabelColor", {0x000000, 0.11}, {0xFFFFFF, 0.11}, Shade{0x000000, 0.26}, Shade{0xFFFFFF, 0.26}},
    {"textColor", {0x000000}, {0xFFFFFF}},
    {"textBackgroundColor", {0xFFFFFF}, {0x1E1E1F}},
    {"selectedTextColor", {0x000000}, {0xFFFFFF}},
    {"placeholderTextColor", {0x000000, 0.26}, {0xFFFFFF, 0.26}, Shade{0x000000, 0.5}, Shade{0xFFFFFF, 0.5}},
    {"controlTextColor", {0x000000, 0.86}, {0xFFFFFF, 0.86}, Shade{0x000000, 1.0}, Shade{0xFFFFFF, 1.0}},
    {"disabledControlTextColor", {0x000000, 0.26}, {0xFFFFFF, 0.26}, Shade{0x000000, 0.45}, Shade{0xFFFFFF, 0.45}},
    {"selectedControlTextColor", {0x000000, 0.86}, {0xFFFFFF, 0.86}},
    {"alternateSelectedControlTextColor", {0xFFFFFF}, {0xFFFFFF}},
    {"selectedMenuItemTextColor", {0xFFFFFF}, {0xFFFFFF}},
    {"headerTextColor", {0x000000, 0.86}, {0xFFFFFF}},
    {"windowFrameTextColor", {0x000000, 0.86}, {0xFFFFFF, 0.86}},
    {"controlColor", {0xFFFFFF}, {0xFFFFFF, 0.25}},
    {"controlBackgroundColor", {0xFFFFFF}, {0x1E1E1F}},
    {"windowBackgroundColor", {0xEDEDED}, {0x313133}},
    {"underPageBackgroundColor", {0x979799, 0.9}, {0x28282A}},
    {"gridColor", {0xE4E4E6}, {0x1B1B1C}, Shade{0xA3A3A6}, Shade{0x77777A}},
    {"separatorColor", {0x000000, 0.1}, {0xFFFFFF, 0.1}, Shade{0x000000, 0.36}, Shade{0xFFFFFF, 0.36}},
    {"unemphasizedSelectedContentBackgroundColor", {0xDBDBDD}, {0x474749}, Shade{0xB9B9BC}, Shade{0x5F5F62}},
    {"secondarySelectedControlColor", {0xDBDBDD}, {0x474749}, Shade{0xB9B9BC}, Shade{0x5F5F62}},
    {"unemphasizedSelectedTextBackgroundColor", {0xDBDBDD}, {0x474749}},
    {"unemphasizedSelectedTextColor", {0x000000}, {0xFFFFFF}},
    {"linkColor", {0x0A66CC}, {0x4596FA}, Shade{0x0552A8}, Shade{0x70AEFF}},
    {"findHighlightColor", {0xFFE40F}, {0xFFE40F}},
    {"shadowColor", {0x000000}, {0x000000}},
    {"highlightColor", {0xFFFFFF}, {0xB5B5B8}},
    {"clearColor", {0x000000, 0.0}, {0x000000, 0.0}},
    {"blackColor", {0x000000}, {0x000000}},
    {"whiteColor", {0xFFFFFF}, {0xFFFFFF}},
    {"systemRedColor", {0xEE4539}, {0xFF5145}, Shade{0xC92A20}, Shade{0xFF7166}},
    {"systemOrangeColor", {0xF38F0C}, {0xFF9E1C}, Shade{0xC46E00}, Shade{0xFFB552}},
    {"systemYellowColor", {0xF4C402}, {0xFFD311}, Shade{0xA98700}, Shade{0xFFDF50}},
    {"systemGreenColor", {0x2EBD4E}, {0x34CB57}, Shade{0x1B8C35}, Shade{0x5EDB7A}},
    {"systemMintColor", {0x00BDB1}, {0x66D4CE}},
    {"systemTealColor", {0x49ADD6}, {0x5ABADF}, Shade{0x2A85AB}, Shade{0x86D1EE}},
    {"systemCyanColor", {0x55BEF0}, {0x65CCF5}},
    {"systemBlueColor", {0x0A77EE}, {0x1A85FF}, Shade{0x005CC2}, Shade{0x4FA3FF}},
    {"systemIndigoColor", {0x5953D4}, {0x6660E2}, Shade{0x3A34B0}, Shade{0x8A85F0}},
    {"systemPurpleColor", {0xA44CCE}, {0xB55DDC}, Shade{0x812DA8}, Shade{0xCB8AE8}},
    {"systemPinkColor", {0xF0345A}, {0xFF406A}, Shade{0xC61A3E}, Shade{0xFF6F8D}},
    {"systemBrownColor", {0xA1835D}, {0xAC8E69}, Shade{0x7B603F}, Shade{0xC5A984}},
    {"systemGrayColor", {0x8B8B90}, {0x97979C}, Shade{0x69696E}, Shade{0xB3B3B8}},
};

// AppleAccentColor −1 (graphite) to 6 (pink); the default is blue.
const Shade kAccentLight[] = {{0x8C8C91}, {0xDE433C}, {0xEF8A22}, {0xEFBC1F}, {0x5CB036}, {0x0A77EE}, {0x9953A3}, {0xE45B8B}};
// Indexed together with the light table, at accent number plus one. Both tables need the same
// eight colours in the same order, or a change of appearance would also change the hue.
const Shade kAccentDark[] = {{0x9A9AA0}, {0xEE534C}, {0xF69A38}, {0xF6CA33}, {0x6CC047}, {0x1A85FF}, {0xA864B2}, {0xEF6B99}};

// Names that follow the accent colour.
const char* const kAccented[] = {
    "controlAccentColor",
    "selectedContentBackgroundColor",
    "alternateSelectedControlColor",
    "selectedMenuItemColor",
    "keyboardFocusIndicatorColor",
    "selectedTextBackgroundColor",
    "selectedControlColor",
};

// These names stand for a pair of row colours, so colors() answers them and color() does not. Both
// get the same pair; a name added here would get it too.
const char* const kLists[] = {"alternatingContentBackgroundColors", "controlAlternatingRowBackgroundColors"};

// `over` laid on the opaque `under`.
QColor composite(const kx::Color& over, const QColor& under)
{
    // Share of the upper colour. Black with transparency 36 has a share of 219/255, so on white
    // each channel becomes 255 × 36/255 = 36. The result is opaque, whatever the transparency of
    // the upper colour was.
    const double a = (255 - over.transparency) / 255.0;
    return QColor(int(std::lround(over.red * a + under.red() * (1 - a))), int(std::lround(over.green * a + under.green() * (1 - a))),
                  int(std::lround(over.blue * a + under.blue() * (1 - a))));
}

// Moves from the first colour towards the second: a share of 0 gives the first, 1 the second. Only
// red, green and blue are mixed; the result is opaque.
QColor mix(const QColor& a, const QColor& b, double share)
{
    return QColor(int(std::lround(a.red() * (1 - share) + b.red() * share)), int(std::lround(a.green() * (1 - share) + b.green() * share)),
                  int(std::lround(a.blue() * (1 - share) + b.blue() * share)));
}

// Derives the colour for a name from kAccented. color() returns this result as it is, so a name
// added to that list also needs a branch here, or it answers none.
std::optional<kx::Color> accented(const QString& name, const SystemColors::Look& look)
{
    // The shade of the accent already depends on the appearance; the branches below only adjust it
    // further.
    const QColor accent = toQColor(SystemColors::accent(look.accent, look.dark));
    if (name == QLatin1String("controlAccentColor") || name == QLatin1String("selectedMenuItemColor"))
        return fromQColor(accent);
    if (name == QLatin1String("selectedContentBackgroundColor") || name == QLatin1String("alternateSelectedControlColor")) {
        // A little deeper than the accent, so white text on it stays readable.
        const double depth = look.increaseContrast ? 0.3 : look.dark ? 0.22 : 0.1;
        // The default light accent 0x0A77EE at a depth of 0.1 keeps nine tenths of each channel:
        // 10, 119, 238 become 9, 107, 214.
        return fromQColor(mix(accent, Qt::black, depth));
    }
    if (name == QLatin1String("keyboardFocusIndicatorColor")) {
        QColor ring = accent;
        // This is Qt's alpha, where 255 is opaque, the reverse of kx::Color's transparency. The
        // ring is about half opaque, and clearly stronger with increased contrast.
        ring.setAlpha(look.increaseContrast ? 230 : 128);
        return fromQColor(ring);
    }
    // Text selection is a pale tint on light and a subdued one on dark, so that text drawn on it
    // stays legible. The light look keeps 30 % of the accent, or 45 % with increased contrast; the
    // dark look keeps 45 % and takes the rest from the dark text background.
    if (name == QLatin1String("selectedTextBackgroundColor") || name == QLatin1String("selectedControlColor"))
        return fromQColor(look.dark ? mix(accent, QColor(0x1E, 0x1E, 0x1F), 0.55) : mix(accent, Qt::white, look.increaseContrast ? 0.55 : 0.7));
    return std::nullopt;
}

} // namespace

kx::Color SystemColors::accent(std::optional<int> number, bool dark)
{
    // Shifts -1…6 to the table index 0…7. Graphite (-1) is index 0 and pink (6) is index 7; no
    // number, or one out of range such as 9, falls to index 5, the blue that number 4 also
    // selects.
    const int index = number && *number >= -1 && *number <= 6 ? *number + 1 : 5;
    return make(dark ? kAccentDark[index] : kAccentLight[index]);
}

// Names match exactly, including case. The fixed table is searched first, so a name present in
// both tables would take its fixed colour.
std::optional<kx::Color> SystemColors::color(const QString& name, const Look& look)
{
    for (const Entry& entry : kFixed) {
        if (name != QLatin1String(entry.name))
            continue;
        // A row without a contrast shade for this appearance drops through to its normal one:
        // "systemMintColor" looks the same with and without increased contrast.
        if (look.increaseContrast) {
            if (look.dark && entry.darkContrast)
                return make(*entry.darkContrast);
            if (!look.dark && entry.lightContrast)
                return make(*entry.lightContrast);
        }
        return make(look.dark ? entry.dark : entry.light);
    }
    for (const char* accentName : kAccented) {
        if (name == QLatin1String(accentName))
            return accented(name, look);
    }
    return std::nullopt;
}

std::optional<kx::Color> SystemColors::frameworkColor(const QString& name, const Look& look)
{
    // Opaque, as the framework's colours are: laid on the window's background.
    const QColor window = toQColor(*color(QStringLiteral("windowBackgroundColor"), look));
    // The name must be one that color() knows, since the optional is dereferenced without a test.
    auto solid = [&](const char* system) { return fromQColor(composite(*color(QString::fromLatin1(system), look), window)); };
    if (name == QLatin1String("TextColor"))
        return solid("textColor");
    // Takes the selection background, which follows the accent, and not the fixed entry
    // "highlightColor", which is a white or light grey.
    if (name == QLatin1String("HighlightColor"))
        return solid("selectedContentBackgroundColor");
    if (name == QLatin1String("FillColor"))
        return solid("windowBackgroundColor");
    if (name == QLatin1String("FrameColor"))
        return solid("separatorColor");
    if (name == QLatin1String("DisabledTextColor"))
        return solid("disabledControlTextColor");
    return std::nullopt;
}

// The first colour is the plain row, the second the alternate one.
QList<kx::Color> SystemColors::colors(const QString& name, const Look& look)
{
    for (const char* list : kLists) {
        if (name != QLatin1String(list))
            continue;
        // In the dark look the second colour is translucent white, meant to be laid on the first;
        // palette() does so for its alternate base. In the light look both are opaque.
        if (look.dark)
            return {make({0x1E1E1F}), make({0xFFFFFF, look.increaseContrast ? 0.1 : 0.05})};
        return {make({0xFFFFFF}), make({look.increaseContrast ? 0xE8E9EBu : 0xF4F5F5u})};
    }
    return {};
}

// Fixed names come first, then the accented ones, then the lists. A caller that walks the result
// has to ask colors() for the last group, as color() answers none for it.
QStringList SystemColors::names()
{
    QStringList names;
    for (const Entry& entry : kFixed)
        names << QString::fromLatin1(entry.name);
    for (const char* name : kAccented)
        names << QString::fromLatin1(name);
    for (const char* name : kLists)
        names << QString::fromLatin1(name);
    return names;
}

QPalette SystemColors::palette(const Look& look)
{
    // Only for names in the tables: an unknown one would dereference an empty optional.
    auto get = [&](const char* name) { return *color(QString::fromLatin1(name), look); };
    const QColor window = toQColor(get("windowBackgroundColor"));
    const QColor base = toQColor(get("textBackgroundColor"));
    // The label colours are translucent, so they are flattened on the window colour to give the
    // palette an opaque text colour.
    const QColor text = composite(get("labelColor"), window);
    const QColor disabledText = composite(get("disabledControlTextColor"), window);
    // The palette has its own opaque button colour, because the dark "controlColor" is translucent
    // white.
    const QColor button = look.dark ? QColor(0x4C, 0x4C, 0x4E) : QColor(Qt::white);
    const QColor highlight = toQColor(*color(QStringLiteral("selectedContentBackgroundColor"), look));
    const QList<kx::Color> rows = colors(QStringLiteral("alternatingContentBackgroundColors"), look);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    // The dark alternate row, white with an alpha of 13, turns the base 0x1E1E1F into 0x29292A.
    // The opaque light one simply replaces the base.
    palette.setColor(QPalette::AlternateBase, composite(rows.value(1), base));
    palette.setColor(QPalette::Text, toQColor(get("textColor")));
    palette.setColor(QPalette::Button, button);
    // Flattened on the button rather than the window, since that is what this text is drawn on;
    // the placeholder below is laid on the base for the same reason.
    palette.setColor(QPalette::ButtonText, composite(get("controlTextColor"), button));
    palette.setColor(QPalette::BrightText, toQColor(get("systemRedColor")));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, toQColor(get("linkColor")));
    palette.setColor(QPalette::LinkVisited, toQColor(get("systemPurpleColor")));
    palette.setColor(QPalette::PlaceholderText, composite(get("placeholderTextColor"), base));
    palette.setColor(QPalette::ToolTipBase, look.dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xFB, 0xFB, 0xF2));
    palette.setColor(QPalette::ToolTipText, look.dark ? QColor(Qt::white) : QColor(Qt::black));
    // Fusion draws bevels and frames from these.
    palette.setColor(QPalette::Light, button.lighter(look.dark ? 130 : 100));
    palette.setColor(QPalette::Midlight, mix(button, window, 0.5));
    // Qt's factors are percentages: darker(125) divides the brightness by 1.25 and darker(150) by
    // 1.5, so Dark stays deeper than Mid. On a dark window Mid goes lighter instead, as a darker
    // line would hardly show there.
    palette.setColor(QPalette::Mid, look.dark ? window.lighter(140) : window.darker(125));
    palette.setColor(QPalette::Dark, look.dark ? window.darker(160) : window.darker(150));
    palette.setColor(QPalette::Shadow, Qt::black);

    // Has to follow the calls above: setting a role without a group writes it for all groups and
    // would overwrite these disabled colours.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    // A selection in an inactive window turns grey and no longer follows the accent. Its text goes
    // back to the normal colour, because white would be hard to read on the light grey.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, toQColor(get("unemphasizedSelectedContentBackgroundColor")));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, toQColor(get("unemphasizedSelectedContentBackgroundColor")));
    return palette;
}

} // namespace kx::ui
