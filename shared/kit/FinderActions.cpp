#include "shared/kit/FinderActions.h"

#include "shared/bridge/Bundle.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/HelpManager.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NativeWorkspace.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/AppleScript.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QCoreApplication>
#include <QThread>

namespace Tarnkit {

namespace {

AppKit::Workspace* sharedWorkspace()
{
    return dynamic_cast<AppKit::Workspace*>(AppKit::NSWorkspace_sharedWorkspace());
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

QString asASCII(const QString& text)
{
    QString ascii;
    ascii.reserve(text.size());
    for (const QChar c : text)
        ascii.append(c.unicode() < 0x80 ? c : QLatin1Char('?'));
    return ascii;
}

// What stringValue of the result descriptor gives: the text of a text or a
// number, nothing for a list or no result.
QString resultText(const kx::ns::Object* result)
{
    if (const auto* text = dynamic_cast<const kx::ns::String*>(result))
        return text->value();
    if (const auto* number = dynamic_cast<const kx::ns::Number*>(result))
        return number->description();
    return {};
}

} // namespace

void showInFinder(const kx::FileItem& item)
{
    if (item.isNull()) {
        msgBoxError(QStringLiteral("Cannot show the file"),
                    QStringLiteral("The file reference is null and broken, we don't even know what it is called at "
                                   "this point :("),
                    QStringLiteral("Tarnkit.showInFinder"));
        return;
    }
    kx::ns::Ref<kx::ns::Url> url;
    if (item.exists()) {
        url = kx::ns::Url::fileURLWithPath(item.nativePath(), item.isFolder());
    } else {
        const kx::FileItem parent = item.parent();
        requireItem(parent, "Tarnkit.showInFinder");
        url = kx::ns::Url::fileURLWithPath(parent.nativePath(), true);
    }
    if (!url) {
        log(QStringLiteral("Tarnkit.showInFinder failed to get a NSURL for the file at ") + item.nativePath());
        return;
    }
    if (AppKit::Workspace* workspace = sharedWorkspace())
        workspace->activateFileViewerSelectingURLs(*kx::ns::Array::make({url}));
}

bool openWithApplication(const kx::FileItem& file, const kx::ns::Url* application, QString& error)
{
    const kx::ns::Ref<kx::ns::Array> urls = kx::ns::Array::makeMutable({NSURL(file)});
    AppKit::Workspace* workspace = sharedWorkspace();
    if (!workspace)
        return false;
    kx::ns::Ref<kx::ns::Error> failure;
    if (workspace->openURLsWithApplicationAtURL(*urls, application, failure))
        return true;
    error = failure ? failure->localizedDescription() : QString();
    return false;
}

void helpShowAnchor(const QString& anchor)
{
    const QString book =
        RadoValue(Foundation::Bundle::mainBundle()->objectForInfoDictionaryKey(QStringLiteral("CFBundleHelpBookName")))
            .toString();
    if (auto* manager = dynamic_cast<AppKit::HelpManager*>(AppKit::NSHelpManagerSharedManager()))
        manager->openHelpAnchor(anchor, book);
}

std::int64_t appleScriptExecute(const QString& source, QString& resultOrError)
{
    const kx::ns::AppleScript script(asASCII(source));
    if (!onMainThread())
        throw kx::ns::Exception(QStringLiteral("NSAppleScript can not be called from a thread in macOS 10.15"),
                                QStringLiteral("Executing NSAppleScript on a thread in macOS 10.15, can lead to "
                                               "application crashes."));
    const kx::ns::AppleScript::Outcome outcome = script.execute();
    if (!outcome.errorInfo) {
        resultOrError = resultText(outcome.result.get());
        return 0;
    }
    const std::int64_t number =
        RadoValue(outcome.errorInfo->objectForKey(kx::ns::AppleScript::kErrorNumberKey)).toInt64();
    const QString message = RadoValue(outcome.errorInfo->objectForKey(kx::ns::AppleScript::kErrorMessageKey)).toString();
    resultOrError = message;
    switch (number) {
    case 0:
        // A failure must never read as success, which 0 would.
        return -1;
    case 1:
        resultOrError = QStringLiteral("macOS Security intervention, denied privilege escalation: ") + message;
        return 1;
    default:
        return number;
    }
}

} // namespace Tarnkit
