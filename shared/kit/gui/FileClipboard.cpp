// The macOS pasteboard types as Qt keeps them: "public.file-url" is a URL list,
// "public.utf8-plain-text" plain text; "public.utf16-external-plain-text" has
// no name of its own, so it is plain text with its character set named, and
// written as the external form is: a byte-order mark, then little-endian units.
#include "shared/kit/gui/FileClipboard.h"

#include "shared/kit/FileNames.h"

#include "platform/core/RuntimeException.h"

#include <QClipboard>
#include <QMimeData>

namespace Tarnkit {

namespace {

const QString kFileURLFormat = QStringLiteral("text/uri-list");
const QString kUTF8TextFormat = QStringLiteral("text/plain");
const QString kUTF16TextFormat = QStringLiteral("text/plain;charset=utf-16");

void requireClipboard(const QClipboard* clipboard, const char* operation)
{
    if (!clipboard)
        throw kx::NilObjectException(QStringLiteral("%1: the clipboard is nil.").arg(QLatin1String(operation)));
}

QByteArray externalUTF16(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar unit : text) {
        bytes.append(char(unit.unicode() & 0xFF));
        bytes.append(char(unit.unicode() >> 8));
    }
    return bytes;
}

} // namespace

bool folderitemAvailable(const QClipboard* clipboard)
{
    requireClipboard(clipboard, "Tarnkit.folderitemAvailable");
    const QMimeData* data = clipboard->mimeData();
    return data && data->hasFormat(kFileURLFormat);
}

kx::FileItem folderitem(const QClipboard* clipboard)
{
    requireClipboard(clipboard, "Tarnkit.folderitem");
    if (!folderitemAvailable(clipboard))
        return {};
    // Other programs put a list here, one URL a line; the first is the file.
    const QString text = QString::fromUtf8(clipboard->mimeData()->data(kFileURLFormat));
    const QString first = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    return kx::FileItem::fromURL(first);
}

void folderitem(QClipboard* clipboard, const kx::FileItem& item)
{
    requireClipboard(clipboard, "Tarnkit.folderitem");
    requireItem(item, "Tarnkit.folderitem");
    auto* data = new QMimeData;
    data->setData(kFileURLFormat, item.urlPath().toUtf8());
    data->setData(kUTF8TextFormat, item.displayName().toUtf8());
    data->setData(kUTF16TextFormat, externalUTF16(item.displayName()));
    clipboard->setMimeData(data);
}

} // namespace Tarnkit
