/*
 * Builds font objects from a size and weight, a name, or a theme role, and installs the messages
 * that ask for them. Each factory settles the size first, then sets a whole pixel size on the
 * QFont while the object keeps the exact size. The weight table ties numbers to names in both
 * directions, so a name made by system() can be given back to named(). Fonts made for messages are
 * handed to the autorelease pool.
 */
#include "platform/ui/appkit/NSFont.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/text/FontFamilies.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

struct Weight {
    const char* name;
    double value;
};

// The platform's weight constants; the Qt weight that draws each is the
// framework's for its name (fontWeightNamed).
constexpr Weight kWeights[] = {
    {"UltraLight", -0.8}, {"Thin", -0.6},  {"Light", -0.4}, {"Regular", 0.0}, {"Medium", 0.23},
    {"Semibold", 0.3},    {"Bold", 0.4},   {"Heavy", 0.56}, {"Black", 0.62},
};

// Starts from "Regular" and moves only to a strictly closer entry. 0.25 gives "Medium" (0.02 away,
// against 0.05 for "Semibold"); -0.2 lies midway between "Light" and "Regular" and stays
// "Regular", as does a NaN, for which no comparison holds. Index 3 must remain "Regular" if the
// table changes.
const Weight& nearest(double weight)
{
    const Weight* best = &kWeights[3];
    for (const Weight& w : kWeights)
        if (std::abs(w.value - weight) < std::abs(best->value - weight))
            best = &w;
    return *best;
}

// Zero, a negative size and NaN all fail the test and give the standard size. A message argument
// that is absent reads as 0 and so ends here too.
double sizeOr(double size, double standard)
{
    return size > 0 ? size : standard;
}

// A point is a logical pixel here, as for every other font of the look
// (Look.h): a font set in Qt's points would draw a third larger than the
// labels beside it.
QFont sized(const QString& family, double size)
{
    QFont font(family);
    // Qt refuses a pixel size of 0 or less, so 0.3, which rounds to 0, is raised to 1. 12.5 rounds
    // to 13.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

QVariant autoreleased(kx::ns::Ref<NSFont> font)
{
    if (!font)
        return {};
    // The pointer is taken before leak() empties the reference. The pool then owns that reference,
    // and the returned value holds one of its own.
    NSFont* raw = font.get();
    kx::ns::autorelease(font.leak());
    return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(raw));
}

NSFont* fontReceiver()
{
    return dynamic_cast<NSFont*>(kx::ns::currentReceiverObject());
}

} // namespace

NSFont::NSFont(QString name, QFont font, double pointSize)
    : NativeObject(objectClass()), m_name(std::move(name)), m_font(std::move(font)), m_pointSize(pointSize)
{
}

const kx::ns::Class* NSFont::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSFont"), kx::ns::Class::NSObject());
    return cls;
}

QString NSFont::weightName(double weight)
{
    return QLatin1String(nearest(weight).name);
}

QString NSFont::fixedPitchFamily()
{
    // The program's own choice, not fontconfig's "monospace", which follows
    // whichever font packages the machine has.
    return text::fixedPitchStandIn();
}

kx::ns::Ref<NSFont> NSFont::system(double size, double weight, bool monospacedDigits)
{
    // The weight is snapped to a table entry first, so the QFont and the name agree. A size of 0
    // with weight 0.4 gives 13 points and a name ending in "-Bold".
    const Weight& w = nearest(weight);
    const QString family = monospacedDigits ? fixedPitchFamily() : QString::fromLatin1(Theme::kFontFamily);
    const double points = sizeOr(size, kSystemSize);
    QFont font = sized(family, points);
    font.setWeight(kx::ui::fontWeightNamed(QLatin1String(w.name)).value_or(QFont::Normal));
    return kx::ns::Ref<NSFont>::adopt(new NSFont(family + u'-' + QLatin1String(w.name), font, points));
}

kx::ns::Ref<NSFont> NSFont::boldSystem(double size)
{
    // 0.4 is the table's value for "Bold".
    return system(size, 0.4);
}

kx::ns::Ref<NSFont> NSFont::named(const QString& name, double size)
{
    // "<family>-<Weight>" names the system families at a weight.
    const qsizetype dash = name.lastIndexOf(u'-');
    // The last dash is used, so a family name may contain dashes itself. Without a dash the index
    // is -1, and a leading dash leaves no family; both go on to the installed families.
    if (dash > 0) {
        const QString family = name.left(dash);
        const QString weight = name.mid(dash + 1);
        for (const Weight& w : kWeights) {
            if (weight != QLatin1String(w.name))
                continue;
            // The system names are resolved before the font database is asked, so they work even
            // if the database does not list the family. Passing the table's own value makes
            // nearest() pick the same entry again, and the font gets the name it was asked for by.
            if (family == QLatin1String(Theme::kFontFamily))
                return system(size, w.value);
            if (family == fixedPitchFamily())
                return system(size, w.value, true);
        }
    }
    // The family is matched without regard to case, but the font keeps the caller's spelling as
    // its name. A dashed name that matched no system font is looked up here whole.
    if (!QFontDatabase::families().contains(name, Qt::CaseInsensitive))
        return nullptr;
    const double points = sizeOr(size, kSystemSize);
    return kx::ns::Ref<NSFont>::adopt(new NSFont(name, sized(name, points), points));
}

namespace {

struct RoleFont {
    const char* selector;
    FontRole role;
    const char* name;
};

// The role fonts' class messages, and the names their fonts keep.
constexpr RoleFont kRoleFonts[] = {
    {"controlContentFontOfSize:", FontRole::ControlContent, "controlContentFont"},
    {"labelFontOfSize:", FontRole::Label, "labelFont"},
    {"menuFontOfSize:", FontRole::Menu, "menuFont"},
    {"menuBarFontOfSize:", FontRole::MenuBar, "menuBarFont"},
    {"messageFontOfSize:", FontRole::Message, "messageFont"},
    {"paletteFontOfSize:", FontRole::Palette, "paletteFont"},
    {"titleBarFontOfSize:", FontRole::TitleBar, "titleBarFont"},
    {"toolTipsFontOfSize:", FontRole::ToolTips, "toolTipsFont"},
};

// The style names roleName() tries when no role font matches. A style missing here has no name to
// answer, even if the theme knows it.
constexpr const char* kTextStyles[] = {
    "NSFontTextStyleLargeTitle", "NSFontTextStyleTitle1",      "NSFontTextStyleTitle2", "NSFontTextStyleTitle3",
    "NSFontTextStyleHeadline",   "NSFontTextStyleSubheadline", "NSFontTextStyleBody",   "NSFontTextStyleCallout",
    "NSFontTextStyleFootnote",   "NSFontTextStyleCaption1",    "NSFontTextStyleCaption2",
};

} // namespace

// Searches the role fonts first, so a role that were also a text style would answer its role font
// name. A role in neither table gives an empty string.
QString NSFont::roleName(FontRole role)
{
    for (const RoleFont& font : kRoleFonts) {
        if (font.role == role)
            return QLatin1String(font.name);
    }
    for (const char* style : kTextStyles) {
        if (Theme::textStyleNamed(QLatin1String(style)) == role)
            return QLatin1String(style);
    }
    return {};
}

kx::ns::Ref<NSFont> NSFont::ofRole(FontRole role, double size)
{
    const double points = sizeOr(size, Theme::fontSize(role));
    QFont font = Theme::font(role);
    // The theme's font is resized even when the role's own size is used. With 12.4 asked for, the
    // QFont gets 12 pixels and pointSize() still answers 12.4.
    font.setPixelSize(std::max(1, int(std::lround(points))));
    // The name knows two weights here: "Bold" from QFont::Bold upwards and "Regular" for
    // everything lighter.
    QString name = QString::fromLatin1(Theme::kFontFamily) + u'-' + weightName(font.weight() >= QFont::Bold ? 0.4 : 0.0);
    auto made = kx::ns::Ref<NSFont>::adopt(new NSFont(std::move(name), font, points));
    // Set after construction because the constructor takes no role; fonts from system() and
    // named() keep it empty.
    made->m_role = roleName(role);
    return made;
}

kx::ns::Ref<NSFont> NSFont::preferredForTextStyle(const QString& style)
{
    const std::optional<FontRole> role = Theme::textStyleNamed(style);
    // 0 selects the role's own size in ofRole().
    return role ? ofRole(*role, 0) : nullptr;
}

void installFontMessages()
{
    static const bool installed = [] {
        const kx::ns::Class* cls = NSFont::objectClass();
        const kx::ns::Class* meta = cls->metaclass();
        meta->addMethod("systemFontOfSize:", [](Handle, const QByteArray&, Args a) {
            return autoreleased(NSFont::system(a.value(0).toDouble()));
        }, "@@:d");
        meta->addMethod("boldSystemFontOfSize:", [](Handle, const QByteArray&, Args a) {
            return autoreleased(NSFont::boldSystem(a.value(0).toDouble()));
        }, "@@:d");
        meta->addMethod("systemFontOfSize:weight:", [](Handle, const QByteArray&, Args a) {
            return autoreleased(NSFont::system(a.value(0).toDouble(), a.value(1).toDouble()));
        }, "@@:dd");
        meta->addMethod("monospacedDigitSystemFontOfSize:weight:", [](Handle, const QByteArray&, Args a) {
            return autoreleased(NSFont::system(a.value(0).toDouble(), a.value(1).toDouble(), true));
        }, "@@:dd");
        meta->addMethod("fontWithName:size:", [](Handle, const QByteArray&, Args a) {
            return autoreleased(NSFont::named(a.value(0).toString(), a.value(1).toDouble()));
        }, "@@:@d");
        for (const RoleFont& font : kRoleFonts) {
            // The method captures a copy of the role, as one lambda serves every entry of the
            // table.
            const FontRole role = font.role;
            meta->addMethod(font.selector, [role](Handle, const QByteArray&, Args a) {
                return autoreleased(NSFont::ofRole(role, a.value(0).toDouble()));
            }, "@@:d");
        }
        // The options (symbolic traits, none so far) change nothing here.
        meta->addMethod("preferredFontForTextStyle:options:", [](Handle, const QByteArray&, Args a) {
            return autoreleased(NSFont::preferredForTextStyle(a.value(0).toString()));
        }, "@@:@@");
        meta->addMethod("systemFontSize", [](Handle, const QByteArray&, Args) { return QVariant(NSFont::kSystemSize); }, "d@:");
        meta->addMethod("smallSystemFontSize", [](Handle, const QByteArray&, Args) { return QVariant(NSFont::kSmallSystemSize); }, "d@:");
        meta->addMethod("labelFontSize", [](Handle, const QByteArray&, Args) { return QVariant(10.0); }, "d@:");
        // The instance messages answer nil when the receiver is not a font object.
        cls->addMethod("fontName", [](Handle, const QByteArray&, Args) -> QVariant {
            NSFont* font = fontReceiver();
            return font ? QVariant(font->fontName()) : QVariant();
        }, "@@:");
        cls->addMethod("familyName", [](Handle, const QByteArray&, Args) -> QVariant {
            NSFont* font = fontReceiver();
            return font ? QVariant(font->font().family()) : QVariant();
        }, "@@:");
        cls->addMethod("pointSize", [](Handle, const QByteArray&, Args) -> QVariant {
            NSFont* font = fontReceiver();
            return font ? QVariant(font->pointSize()) : QVariant();
        }, "d@:");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
