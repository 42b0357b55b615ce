#include "app/pages/general/cGroupBundleIdentifier.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/pageRows.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"

#include "platform/ui/controls/Label.h"

using pageBinding::Rule;
using pageBinding::Target;

namespace {

// The Info.plist key the field edits, also its tag.
constexpr const char* kBundleIdentifierKey = "CFBundleIdentifier";

bool isIdentifierCharacter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-');
}

} // namespace

cGroupBundleIdentifier::cGroupBundleIdentifier()
{
    layOut();
}

void cGroupBundleIdentifier::layOut()
{
    pageFrame& made = makeFrame(generalFrames::design(QStringLiteral("cGroupBundleIdentifier")));
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    // The page is shown only while its key is set, so it never collapses:
    // its frame has no triangle, and the title keeps its place.
    mminimumOS = made.body();
    mminimumOS->setName(QStringLiteral("minimumOS"));

    using P = cGroupBundleIdentifier;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Controls lie in the page's coordinates, inside the box. The marker is
    // made first so the field is drawn over it.
    const pageRows::Rows<P> rows = {
        {.control = {.name = "reqIcon", .index = 0, .parent = "minimumOS", .left = 529, .top = 55, .width = 20, .height = 20,
                     .lockLeft = false, .lockRight = true,
                     .make = make<requiredIcon>(),
                     .handlers = [](P& p, Control& c) {
                         p.mreqIcon = &as<requiredIcon>(c);
                         p.mreqIcon->visible(true);
                     }},
         .help = "This field cannot be blank"},
        // The key is the field's tag, for the fill and the write alike. The
        // overrides' own hooks mark the document. While the page is filled
        // the text change only re-checks the identifier.
        pageRows::field({.name = "bundleIdentifier", .parent = "minimumOS", .left = 154, .top = 55, .width = 363,
                         .height = 22, .lockRight = true,
                         .handlers = [](P& p, Control&) {
                             p.mbundleIdentifier->tag = QString::fromLatin1(kBundleIdentifierKey);
                             p.mbundleIdentifier->setAllowSpellChecking(false);
                         }},
                        &P::mbundleIdentifier, "i.e. \"com.yoursite.appName\"",
                        "Make sure this field contains a valid macOS bundle identifier.\n\n"
                        "A bundle ID uniquely identifies a single app throughout the system. The bundle ID string must "
                        "contain only alphanumeric characters (A-Z, a-z, and 0-9), hyphens (-), and periods (.). The "
                        "string should be in reverse-DNS format. Bundle IDs are case sensitive.\n\n"
                        "i.e. com.tarnwell.kestrix-4")
            .bound({.target = Target::infoPlist(QString::fromLatin1(kBundleIdentifierKey)), .rule = Rule::text(),
                    .handler = QStringLiteral("bundleIdentifier_TextChange"), .shown = [this] { updateRequiredFields(true); }}),
        {.control = {.name = "tLabel", .index = 0, .parent = "minimumOS", .left = 40, .top = 56, .width = 102, .height = 20,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) { p.mtLabel = &as<kx::ui::Label>(c); }},
         .label = "Identifier"},
        {.control = {.name = "fieldInfo", .left = 86, .top = 80, .width = 452, .height = 26, .lockRight = true,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mfieldInfo = &as<kx::ui::Label>(c);
                         p.mfieldInfo->setMultiline(true);
                         p.mfieldInfo->setSelectable(false);
                     }},
         .label = "\u26A0\uFE0F The bundle identifier will be replaced with the above, unless it is blank."},
    };
    pageRows::build(*this, "cGroupBundleIdentifier", rows);
}

bool cGroupBundleIdentifier::isWellFormed(const QString& identifier)
{
    bool allowed = true;
    // Every character is looked at, also after a bad one.
    for (const QChar c : identifier) {
        if (!isIdentifierCharacter(c))
            allowed = false;
    }
    return identifier.split(QLatin1Char('.')).size() > 2 && allowed;
}

void cGroupBundleIdentifier::Event_pageOpen()
{
    identifier = QStringLiteral("bundleIdentifier");
}

void cGroupBundleIdentifier::Event_updateRequiredFields(bool animate)
{
    // Well-formed: the field covers the marker; otherwise it ends 12 points
    // before it. setFieldWidth animates only outside a fill.
    const int right = isWellFormed(mbundleIdentifier->text()) ? mreqIcon->left() + mreqIcon->width()
                                                               : mreqIcon->left() - 12;
    setFieldWidth(mbundleIdentifier, right - mbundleIdentifier->left());
    controlsHolder::Event_updateRequiredFields(animate);
}
