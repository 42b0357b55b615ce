// The row "icnsfile": the icon file the Info.plist names (or the one the
// document adds in its place for the channel) must open as an image holding
// every size an application icon needs, at single and double resolution.
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/document/preflight/InfoPlistText.h"

#include "app/core/appkit/AppKitImages.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Runtime.h"

#include <QSizeF>
#include <QStringList>

#include <cmath>

namespace {

const QString kIconFunction = QStringLiteral("kx4CheckingThread.checkIcon");

const QStringList kRequiredSizes = {
    QStringLiteral("16@1x"), QStringLiteral("32@1x"), QStringLiteral("128@1x"), QStringLiteral("256@1x"),
    QStringLiteral("512@1x"), QStringLiteral("16@2x"), QStringLiteral("32@2x"), QStringLiteral("128@2x"),
    QStringLiteral("256@2x"), QStringLiteral("512@2x")};
// The sizes whose two resolutions the summary names as one entry.
const QStringList kMergeBases = {QStringLiteral("512"), QStringLiteral("256"), QStringLiteral("128"),
                                 QStringLiteral("32"),  QStringLiteral("18"),  QStringLiteral("16")};

// "512@2x": the width in points, then the whole pixels per point.
QString sizeKey(const kx::ns::Object* representation)
{
    const double points = kx::ns::sendMessage(representation, "size").toSizeF().width();
    const qint64 pixels = kx::ns::sendMessage(representation, "pixelsWide").toLongLong();
    const qint64 scale = points > 0 ? qint64(std::floor(double(pixels) / points)) : 0;
    return QString::number(points, 'g', 12) + QLatin1Char('@') + QString::number(scale) + QLatin1Char('x');
}

// The item's file, none when it cannot be formed.
kx::FileItem addedFile(const kxdBundleItem& item)
{
    try {
        return item.file();
    } catch (const kx::NilObjectException&) {
        return {};
    }
}

} // namespace

void kx4CheckingThread::checkIcon()
{
    if (!infoPlistText::dictionary(bundlePlist.get())) {
        addError(QStringLiteral("Unable to check icon as the plist is invalid"), QString(), FindingLevel::stop,
                 kIconFunction);
        return;
    }
    if (!bundlePlist->hasKey(QStringLiteral("CFBundleIconFile"))) {
        addError(QStringLiteral("Unable to check icon as Info.plist is missing \"CFBundleIconFile\"."), QString(),
                 FindingLevel::caution, kIconFunction);
        return;
    }
    const QString iconValue = infoPlistText::text(bundlePlist.get(), QStringLiteral("CFBundleIconFile"));
    if (infoPlistText::isBlank(iconValue)) {
        addError(QStringLiteral("Unable to check icon as \"CFBundleIconFile\" is blank"), QString(),
                 FindingLevel::caution, kIconFunction);
        return;
    }

    const QString iconName = Tarnkit::nameWithoutExtension(iconValue) + QStringLiteral(".icns");
    // Without a Resources folder there is no item: reported as missing.
    const kx::FileItem bundleIcon = resourcesFolder.isNull() ? kx::FileItem() : resourcesFolder.childIgnoringCase(iconName);
    const std::shared_ptr<kestrixDocument> checked = document();
    if (!checked)
        throw kx::NilObjectException(QStringLiteral("checkIcon: no document"));
    std::shared_ptr<kxdBundleItem> added;
    if (const std::shared_ptr<kxdBundleContents> contents = checked->bundleContents()) {
        added = contents->itemViaDisplayName(iconName);
        if (added && !Tarnkit::hasBitSet(added->channel(), checked->channel()))
            added = nullptr;
    }

    kx::FileItem iconFile;
    if (added) {
        iconFile = addedFile(*added);
        if (iconFile.isNull() || !iconFile.exists() || !iconFile.isReadable()) {
            addError(QStringLiteral("Unable to validate the icon file"), added->path(), FindingLevel::caution,
                     kIconFunction);
            return;
        }
        if (bundlePlist->hasKey(QStringLiteral("CFBundleIconName")) && !resourcesFolder.isNull()) {
            const kx::FileItem catalogue =
                kx::FileItem::resolvingAlias(resourcesFolder.childIgnoringCase(QStringLiteral("Assets.car")).nativePath());
            if (!catalogue.isNull() && catalogue.exists())
                addError(QStringLiteral("Icon may not display"),
                         QStringLiteral("There appears to be an icon in the \"Assets.car\" file also, which will "
                                        "override the icon set by Kestrix."),
                         FindingLevel::caution, kIconFunction);
        }
    } else {
        if (!validateFolderItem(bundleIcon, false, iconName, true, QStringLiteral("Contents/Resources")))
            return;
        iconFile = bundleIcon;
    }

    updateTitle(kIconFunction, QStringLiteral("Application Icon \"") + iconName + QLatin1Char('"')
                               + (added ? QStringLiteral(" (Added by Kestrix)") : QString()));

    // Our own reference: the image comes autoreleased, and the main loop
    // may drain it while this thread still reads it.
    const kx::ns::Ref<kx::ns::Object> image(AppKit::NSImage_withFolderItem(iconFile));
    if (!image) {
        addError(QStringLiteral("Unable to open the icon file \"") + iconName + QStringLiteral("\"."), QString(),
                 FindingLevel::stop, kIconFunction);
        return;
    }

    QStringList missing = kRequiredSizes;
    QStringList found;
    const kx::ns::Ref<kx::ns::Object> representations(
        kx::ns::objectFromValue(kx::ns::sendMessage(image.get(), "representations")));
    const auto elements = infoPlistText::elements(representations.get());
    for (const auto& representation : elements) {
        const QString key = sizeKey(representation.get());
        missing.removeAll(key);
        if (!found.contains(key))
            found.append(key);
    }

    if (!missing.isEmpty()) {
        addError(QStringLiteral("Missing size representations ") + missing.join(QStringLiteral(", ")),
                 QStringLiteral("There is an icon editor in Kestrix, which can help."), FindingLevel::note,
                 kIconFunction);
        const bool lacks512 = missing.contains(QStringLiteral("512@2x")) || missing.contains(QStringLiteral("512@1x"));
        if (lacks512 && checkForAppStoreIssues)
            addError(QStringLiteral("The ") + QChar(0xF8FF) + QStringLiteral(" App Store requires icon sizes of 512@1x and 512@2x"),
                     QStringLiteral("Please add these sizes before submitting."), FindingLevel::appStore,
                     kIconFunction);
    }

    for (const QString& base : kMergeBases) {
        const QString twice = base + QStringLiteral("@2x");
        const QString once = base + QStringLiteral("@1x");
        if (found.contains(twice) && found.contains(once)) {
            found.removeAll(twice);
            found.removeAll(once);
            found.append(base + QStringLiteral("@2x & 1x"));
        }
    }

    const QString count = QString::number(elements.size());
    const QString list = found.join(QStringLiteral(", "));
    if (hasError)
        log(kIconFunction, iconName + QStringLiteral(" has ") + count + QStringLiteral(" elements: ") + list);
    else
        addUIMessage(QStringLiteral("Filesize ") + Tarnkit::formatBytes(quint64(iconFile.length()))
                         + QStringLiteral(". Contains ") + count + QStringLiteral(" elements ") + list,
                     kIconFunction);
}
