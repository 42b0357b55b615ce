#include "helper/edits/FrameworkVersionUpdate.h"

#include "helper/edits/EditSupport.h"
#include "helper/run/InfoPlistOptions.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableDictionary.h"

namespace kxhelper::edits {

namespace {
const QString kKey = QStringLiteral("RadoVersionUpdate");
const QString kFrameworkInfo =
    QStringLiteral("/Contents/Frameworks/RadoFramework.framework/Versions/A/Resources/Info.plist");
} // namespace

void RadoVersionUpdate(const EditRun& run)
{
    if (!run.appToProcess || run.appToProcess->type() != DocumentSourceApplication::appBundle)
        return;
    const QString path = run.appToProcess->file().nativePath() + kFrameworkInfo;
    const kx::FileItem file(path);
    if (file.isNull() || !file.exists()) {
        run.printMessage(kKey, QStringLiteral("Failed with invalid path ") + quoted(path) + QLatin1Char('.'));
        return;
    }
    const auto plist = Foundation::NSMutableDictionary::createWithFile(file);
    if (!plist) {
        run.printMessage(kKey, QStringLiteral("Failed to open the plist file at ") + quoted(path) + QLatin1Char('.'));
        return;
    }
    const QString version =
        run.passedPlistValues ? run.passedPlistValues.lookup(infoPlistOption::kFrameworkVersion, QString()).toString() : QString();
    const QString previous = plist->value(QStringLiteral("CFBundleShortVersionString")).toString();
    plist->value(QStringLiteral("CFBundleShortVersionString"), Foundation::NSString(version).get());
    plist->value(QStringLiteral("CFBundleVersion"), Foundation::NSString(version).get());
    QString error;
    if (writePropertyList(*run.appToProcess, *plist, file, error))
        run.printMessage(kKey, QStringLiteral("Version updated ") + quoted(previous) + QStringLiteral(" -> ")
                                   + quoted(version) + QLatin1Char('.'));
    else
        run.printMessage(kKey, QStringLiteral("Failed to update the plist file at ") + quoted(path) + QLatin1Char('.'));
}

} // namespace kxhelper::edits
