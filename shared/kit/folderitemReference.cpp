/*
 * Turns a file item into a URL handle once, in the constructor, and answers later questions by
 * asking that URL again. The constructor decides between a file reference URL and a plain path
 * URL; nativePath then treats the two differently, and folderitemValue builds on its answer. The
 * names and the parent are looked up as resource values of the URL instead. Nothing here changes
 * the handle or originalPath after construction.
 */
#include "shared/kit/folderitemReference.h"

#include "shared/kit/FileNames.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Url.h"

folderitemReference::folderitemReference(kx::ns::Object* handle, bool retain) : OSObject(handle, retain) {}

folderitemReference::folderitemReference(const kx::FileItem& file, bool useFixedPath) : useFixedPath(useFixedPath)
{
    if (file.isNull())
        throw kx::NilObjectException(QStringLiteral("folderitemReference.Constructor was given no file"));
    originalPath = file.nativePath();
    kx::ns::Ref<kx::ns::Url> url = Tarnkit::NSURL(file);
    // A file reference URL can only be had for an item on disk, and the plain URL stays in use
    // when the system gives none.
    if (file.exists() && !useFixedPath) {
        if (kx::ns::Ref<kx::ns::Url> reference = url->fileReferenceURL())
            url = reference;
    }
    setHandle(url.get());
}

const kx::ns::Url* folderitemReference::url() const
{
    return kx::ns::objectCast<const kx::ns::Url>(Handle());
}

kx::FileItem folderitemReference::folderitemValue() const
{
    const QString path = nativePath();
    return path.isEmpty() ? kx::FileItem() : kx::FileItem(path);
}

QString folderitemReference::nativePath() const
{
    const kx::ns::Url* handle = url();
    if (!handle)
        return {};
    // A plain URL answers with its path unchecked, so a fixed reference to a deleted file still
    // gives that path.
    if (!handle->isFileReferenceURL())
        return handle->path();
    if (const kx::ns::Ref<kx::ns::Url> located = handle->filePathURL())
        return located->path();
    const QString own = handle->path();
    if (!own.trimmed().isEmpty())
        return own;
    kx::ns::Ref<kx::ns::Error> error;
    // The old path counts only while something can be reached there; otherwise the empty result
    // makes folderitemValue give a none item.
    if (!originalPath.isEmpty() && kx::ns::Url::fileURLWithPath(originalPath)->checkResourceIsReachableAndReturnError(error))
        return originalPath;
    return {};
}

QString folderitemReference::resourceText(const QString& key) const
{
    const kx::ns::Url* handle = url();
    if (!handle)
        return {};
    kx::ns::Ref<kx::ns::Object> value;
    kx::ns::Ref<kx::ns::Error> error;
    if (!handle->getResourceValue(value, key, error))
        return {};
    // Blank text counts as no answer, so callers move on to their fallback; other text is returned
    // untrimmed.
    const QString text = Tarnkit::RadoValue(value).toString();
    return text.trimmed().isEmpty() ? QString() : text;
}

QString folderitemReference::displayName() const
{
    const QString shown = resourceText(kx::ns::Url::kLocalizedNameKey);
    return shown.isEmpty() ? name() : shown;
}

QString folderitemReference::name() const
{
    const QString own = resourceText(kx::ns::Url::kNameKey);
    if (!own.isEmpty())
        return own;
    const kx::ns::Url* handle = url();
    return handle ? handle->lastPathComponent() : QString();
}

std::shared_ptr<folderitemReference> folderitemReference::parent() const
{
    const kx::ns::Url* handle = url();
    if (!handle)
        return nullptr;
    kx::ns::Ref<kx::ns::Object> value;
    kx::ns::Ref<kx::ns::Error> error;
    if (!handle->getResourceValue(value, kx::ns::Url::kParentDirectoryURLKey, error))
        return nullptr;
    return std::make_shared<folderitemReference>(value.get(), true);
}

bool folderitemReference::isValid(QString& error) const
{
    const kx::ns::Url* handle = url();
    if (!handle) {
        error.clear();
        return false;
    }
    kx::ns::Ref<kx::ns::Error> reason;
    if (handle->checkResourceIsReachableAndReturnError(reason)) {
        error.clear();
        return true;
    }
    // The check may fail without giving a reason.
    error = reason ? reason->localizedDescription() : QString();
    return false;
}
