#include "app/tools/packagetools/packageToolsInstalledRow.h"

#include "app/controls/wrappers/FileRowParts.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/services/sharedStrings.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NSDictionary.h"
#include "shared/kit/PathTexts.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SecStaticCode.h"

#include "platform/foundation/Runtime.h"
#include "platform/system/StandardFolders.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuItem.h"

#include <QDateTime>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QWidget>

namespace {

// One measuring picture for every row, kept for the run.
kx::ui::Graphics& measuring()
{
    static const std::shared_ptr<kx::ui::Picture> picture = std::make_shared<kx::ui::Picture>(1, 1);
    return picture->Graphics();
}

int measuredWidth(const kx::ui::Label& label)
{
    kx::ui::Graphics& g = measuring();
    g.setFontName(label.fontName());
    g.setFontSize(label.fontSize());
    return int(g.TextWidth(label.text()) + 6);
}

QString infoText(const std::shared_ptr<Foundation::NSDictionary>& info, const QString& key)
{
    return info ? info->value(key).toString() : QString();
}

} // namespace

packageToolsInstalledRow::packageToolsInstalledRow()
{
    setFrame(0, 0, 600, 44);
    setLocks(true, true, true, false);
    setTransparent(true);
    setHasBackgroundColor(false);
    setAcceptFocus(false);

    using R = packageToolsInstalledRow;
    using kx::ui::table::keep;
    using kx::ui::table::label;
    using kx::ui::TextAlign;
    const kx::ui::table::Rows<R> rows = {
        followLinkButtonRow(&R::mshowInFinder, &R::showInFinder_Action),
        fileIconRow(&R::mfileIcon, &R::setIconImage, false, true),
        label<R>({.name = "appname", .left = 67, .top = 3, .width = 100, .height = 20}, {.align = TextAlign::Left},
                 keep(&R::mappname)),
        label<R>({.name = "filePath", .left = 67, .top = 20, .width = 513, .height = 20, .lockRight = true},
                 {.font = "SmallSystem", .align = TextAlign::Left}, keep(&R::mfilePath)),
        label<R>({.name = "appVersion", .left = 179, .top = 5, .width = 100, .height = 20},
                 {.font = "SmallSystem", .align = TextAlign::Left}, keep(&R::mappVersion)),
        label<R>({.name = "appSignature", .left = 480, .top = 4, .width = 100, .height = 20, .lockLeft = false, .lockRight = true},
                 {.font = "SmallSystem", .align = TextAlign::Right}, keep(&R::mappSignature)),
    };
    kx::ui::table::Builder<R>(*this, "packageToolsInstalledRow").buildAll(rows);
}

packageToolsInstalledRow::~packageToolsInstalledRow() = default;

void packageToolsInstalledRow::setIconImage()
{
    const kx::ns::Handle view = mfileIcon->handle();
    if (!view)
        return;
    kx::ns::Object* image = nullptr;
    if (mfile && mfile->exists())
        image = kx::ns::objectFromValue(
            kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFile:", {mfile->nativePath()}));
    kx::ns::sendMessage(view, "setImage:", {image ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(image)) : QVariant()});
}

QString packageToolsInstalledRow::signingVerdict(const kx::FileItem& bundle)
{
    const std::unique_ptr<Security::SecStaticCode> code = Security::SecStaticCode::createWithPath(bundle);
    if (!code)
        return QStringLiteral("Unsigned");
    const std::optional<QList<kx::security::Certificate>> chain = code->certificates();
    if (!chain || chain->isEmpty())
        return QStringLiteral("Unsigned");
    Security::SecCertificate leaf(chain->first());
    const QString summary = leaf.subjectSummary();
    if (summary.contains(QLatin1String("Installer"), Qt::CaseInsensitive) || summary.contains(QLatin1String("iOS"), Qt::CaseInsensitive))
        return QStringLiteral("Invalid signing");
    if (leaf.issuedBy().compare(QLatin1String("Developer ID Certification Authority"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Website Deployment");
    if (leaf.codesignStatus() == 3)
        return QStringLiteral("Debugging Only");
    if (summary.compare(QLatin1String("Apple Mac OS Application Signing"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("\uF8FF App Store");
    return QStringLiteral("\uF8FF App Store Submission");
}

void packageToolsInstalledRow::file(const kx::FileItem& item)
{
    mfile = item;
    const bool present = !item.isNull() && item.exists();
    mappname->setText(present ? item.displayName() : QString());
    // The folder as the Finder names it: macOS form, the home folder as "~".
    mfilePath->setText(present ? Tarnkit::shortpath(kx::system::folders::macPath(item.parent().nativePath())) : QString());
    setIconImage();
    mappname->setWidth(measuredWidth(*mappname));
    mappVersion->setLeft(int(Tarnkit::right(*mappname) + 6));

    QString version;
    if (present) {
        QString error;
        const std::shared_ptr<Foundation::NSDictionary> info =
            Foundation::NSDictionary::createWithFile(kx::FileItem(item.nativePath() + QStringLiteral("/Contents/Info.plist")), error);
        version = infoText(info, QStringLiteral("CFBundleShortVersionString")) + QStringLiteral(" (") +
                  infoText(info, QStringLiteral("CFBundleVersion")) + QStringLiteral(")");
        if (const std::optional<kx::DateTime> created = item.creationDate()) {
            const QDateTime moment = QDateTime::fromMSecsSinceEpoch(created->msecsSinceEpoch());
            const QLocale locale = QLocale::system();
            version += QStringLiteral(" - ") + locale.toString(moment.date(), QLocale::ShortFormat) +
                       QStringLiteral(" at ") + locale.toString(moment.time(), QLocale::ShortFormat);
        }
    }
    mappVersion->setText(version);
    mappVersion->setWidth(measuredWidth(*mappVersion));

    mappSignature->setText(present ? signingVerdict(item) : QString());
    const int rightEdge = int(Tarnkit::right(*mappSignature));
    const int width = measuredWidth(*mappSignature);
    mappSignature->setWidth(width);
    mappSignature->setLeft(rightEdge - width);
}

void packageToolsInstalledRow::update()
{
    if (mfile)
        file(*mfile);
}

void packageToolsInstalledRow::showInFinder_Action()
{
    if (mfile)
        Tarnkit::showInFinder(*mfile);
}

bool packageToolsInstalledRow::Event_MouseDown(int, int)
{
    if (!kx::ui::InputState::isContextualClick())
        return false;
    const std::shared_ptr<kx::ui::MenuItem> root = kx::ui::MenuItem::create();
    root->append(sharedStrings::kCaptionShowInFinder(), QStringLiteral("sif"));
    root->append(QStringLiteral("-"));
    root->append(sharedStrings::kCaptionMoveToTrash(), QStringLiteral("mtt"));
    setHighlighted(true);
    QWidget* anchor = widget();
    QPoint at;
    if (anchor)
        at = anchor->mapFromGlobal(kx::ui::InputState::pointerPosition());
    kx::ui::MenuItem* chosen = kx::ui::ContextualMenu::popUp(*root, anchor, at);
    const QString tag = chosen ? chosen->Tag().toString() : QString();
    setHighlighted(false);
    if (!mfile)
        return false;
    if (tag == QLatin1String("sif")) {
        Tarnkit::showInFinder(*mfile);
    } else if (tag == QLatin1String("mtt")) {
        QString error;
        const kx::FileItem moved = Tarnkit::moveToTrash(*mfile, error);
        if (moved.isNull())
            Tarnkit::msgBoxError(QStringLiteral("Unable to Move \"") + mfile->displayName() + QStringLiteral("\" to the Trash"),
                                 error, QStringLiteral("packageToolsInstalledRow.MouseDown"));
    }
    return false;
}

void packageToolsInstalledRow::Event_updateColors()
{
    mfilePath->setTextColor(macOSThemeColors::labelSecondaryColor);
    mappVersion->setTextColor(mfilePath->textColor());
    mappSignature->setTextColor(mfilePath->textColor());
    TWStackViewItem::Event_updateColors();
}
