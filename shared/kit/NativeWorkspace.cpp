/*
 * Turns URLs and identifiers into plain paths and strings for the system layer, and turns its
 * answers back into folder URLs, types or errors. Empty input to a lookup gives nil or an empty
 * string without asking the system. Revealing and opening both reduce their URL array to paths
 * first. Callers that need AppKit to be running take the workspace through startedWorkspace, which
 * raises instead of returning null.
 */
#include "shared/kit/NativeWorkspace.h"

#include "shared/kit/AppKit.h"

#include "platform/core/RuntimeException.h"
#include "platform/system/URLDelivery.h"
#include "platform/system/UniformTypes.h"
#include "platform/system/Workspace.h"

namespace AppKit {

Workspace::Workspace() : Object(objectClass()) {}

const kx::ns::Class* Workspace::objectClass()
{
    static const kx::ns::Class* const cls =
        kx::ns::Class::registerClass(QStringLiteral("NSWorkspace"), kx::ns::Class::NSObject());
    return cls;
}

Workspace* Workspace::sharedWorkspace()
{
    static Workspace* const instance = new Workspace();
    return instance;
}

kx::ns::Ref<kx::ns::Url> Workspace::URLForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const
{
    if (bundleIdentifier.isEmpty())
        return nullptr;
    const QString path = kx::system::workspace::applicationForBundleIdentifier(bundleIdentifier);
    if (path.isEmpty())
        return nullptr;
    return kx::ns::Url::fileURLWithPath(path, true);
}

kx::ns::Ref<kx::ns::Url> Workspace::URLForApplicationToOpenURL(const kx::ns::Url* url) const
{
    if (!url)
        return nullptr;
    // Only the scheme decides: a mailto URL is looked up as "mailto", and a relative URL, which
    // has no scheme, gives nil.
    const QString scheme = url->url().scheme();
    if (scheme.isEmpty())
        return nullptr;
    const QString path = kx::system::delivery::handlerForScheme(scheme);
    if (path.isEmpty())
        return nullptr;
    return kx::ns::Url::fileURLWithPath(path, true);
}

QString Workspace::typeOfFile(const QString& path) const
{
    return path.isEmpty() ? QString() : kx::system::uti::typeOfFile(path);
}

QString Workspace::preferredFilenameExtensionForType(const QString& type) const
{
    return type.isEmpty() ? QString() : kx::system::uti::preferredExtension(type);
}

namespace {

QStringList filePaths(const kx::ns::Array& urls)
{
    QStringList paths;
    for (const kx::ns::Ref<kx::ns::Object>& element : urls.objects()) {
        // Other elements are skipped without notice, so positions in the result need not match the
        // input: a file URL, a web URL and a file URL give two paths.
        if (const auto* url = kx::ns::objectCast<kx::ns::Url>(element.get()); url && url->isFileURL())
            paths << url->path();
    }
    return paths;
}

} // namespace

void Workspace::activateFileViewerSelectingURLs(const kx::ns::Array& urls) const
{
    const QStringList paths = filePaths(urls);
    if (!paths.isEmpty())
        kx::system::workspace::reveal(paths);
}

bool Workspace::openURLsWithApplicationAtURL(const kx::ns::Array& urls, const kx::ns::Url* application,
                                             kx::ns::Ref<kx::ns::Error>& error) const
{
    if (!application || !application->isFileURL()) {
        error = kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, kx::ns::Error::kFileNoSuchFileError,
                                    QStringLiteral("The application cannot be found."));
        return false;
    }
    // Skipped elements raise no error, so an array without file URLs still goes on as an empty
    // list.
    const auto opened = kx::system::workspace::openWithApplication(filePaths(urls), application->path());
    if (!opened) {
        // The code is the same as for a missing application; only the text tells the failures
        // apart.
        error = kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, kx::ns::Error::kFileNoSuchFileError,
                                    opened.error());
        return false;
    }
    // `error` is not written on success, so callers must test the result, not `error`.
    return true;
}

Workspace& startedWorkspace(const char* operation)
{
    // dynamic_cast passes a null pointer through as null, so one test covers the time before the
    // start-up.
    auto* workspace = dynamic_cast<Workspace*>(NSWorkspace_sharedWorkspace());
    if (!workspace)
        throw kx::NilObjectException(
            QStringLiteral("%1: the shared workspace is nil (AppKit has not started).").arg(QLatin1String(operation)));
    return *workspace;
}

} // namespace AppKit
