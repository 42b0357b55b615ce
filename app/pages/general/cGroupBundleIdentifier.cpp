#include "app/pages/general/cGroupBundleIdentifier.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/placedControl.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"

#include "platform/ui/controls/Label.h"

using pageBinding::Rule;
using pageBinding::Target;

using pageLayout::placed;

namespace {


bool isIdentifierCharacter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-');
}

} // namespace

cGroupBundleIdentifier::cGroupBundleIdentifier()
{
    layOut();
    // The key is the field's tag, for the fill and the write alike. The
    // overrides' own hooks mark the document. While the page is filled the
    // text change only re-checks the identifier.
    bind(mbundleIdentifier, {.target = Target::infoPlist(mbundleIdentifier->tag), .rule = Rule::text(),
                             .handler = QStringLiteral("bundleIdentifier_TextChange"),
                             .shown = [this] { updateRequiredFields(true); }});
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
    kx::ui::Control& box = *mminimumOS;

    // Controls lie in the page's coordinates, inside the box. The marker is
    // made first so the field is drawn over it.
    mreqIcon = placed<requiredIcon>(box, "reqIcon", 529, 55, 20, 20, 0);
    mreqIcon->setLocks(false, true, true, false);
    mreqIcon->setHelpTag(QStringLiteral("This field cannot be blank"));
    mreqIcon->visible(true);

    mbundleIdentifier = placed<textFieldWithTag>(box, "bundleIdentifier", 154, 55, 363, 22);
    mbundleIdentifier->setLocks(true, true, true, false);
    mbundleIdentifier->tag = QStringLiteral("CFBundleIdentifier");
    mbundleIdentifier->setAllowSpellChecking(false);
    mbundleIdentifier->setHint(QStringLiteral("i.e. \"com.yoursite.appName\""));
    mbundleIdentifier->setHelpTag(
        QStringLiteral("Make sure this field contains a valid macOS bundle identifier.\n\n"
                       "A bundle ID uniquely identifies a single app throughout the system. The bundle ID string must "
                       "contain only alphanumeric characters (A-Z, a-z, and 0-9), hyphens (-), and periods (.). The "
                       "string should be in reverse-DNS format. Bundle IDs are case sensitive.\n\n"
                       "i.e. com.tarnwell.kestrix-4"));

    mtLabel = placed<kx::ui::Label>(box, "tLabel", 40, 56, 102, 20, 0);
    mtLabel->setText(QStringLiteral("Identifier"));

    mfieldInfo = placed<kx::ui::Label>(*this, "fieldInfo", 86, 80, 452, 26);
    mfieldInfo->setLocks(true, true, true, false);
    mfieldInfo->setMultiline(true);
    mfieldInfo->setSelectable(false);
    mfieldInfo->setText(QStringLiteral("\u26A0\uFE0F The bundle identifier will be replaced with the above, unless it is blank."));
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
