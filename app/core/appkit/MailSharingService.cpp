#include "app/core/appkit/MailSharingService.h"

#include "platform/core/Shell.h"
#include "platform/core/ToolResolver.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/NativeSharingService.h"

#include <QFileInfo>

namespace kx::appkit {

namespace {

const QString kTool = QStringLiteral("xdg-email");

// The local path of a file item (a file URL object or a path), empty otherwise.
QString filePath(const QVariant& item)
{
    if (auto* url = kx::ns::objectCast<kx::ns::Url>(kx::ns::objectFromValue(item)))
        return url->isFileURL() ? url->path() : QString();
    const QString text = item.toString();
    return QFileInfo(text).isAbsolute() ? text : QString();
}

bool onlyFiles(const QVariantList& items)
{
    if (items.isEmpty())
        return false;
    for (const QVariant& item : items) {
        if (filePath(item).isEmpty())
            return false;
    }
    return true;
}

bool sendMail(const kx::ui::NativeSharingService& service, const QVariantList& items, QString& error)
{
    // An argument list: neither the subject nor a path is ever read by a shell.
    QStringList arguments{QStringLiteral("--subject"), service.subject()};
    for (const QVariant& item : items)
        arguments << QStringLiteral("--attach") << filePath(item);
    kx::Shell shell;
    const kx::ShellResult result = shell.run(kTool, arguments);
    if (result.exitCode == 0)
        return true;
    error = kTool + QStringLiteral(" exited with status ") + QString::number(result.exitCode);
    return false;
}

} // namespace

bool registerMailSharingService()
{
    const QFileInfo tool(kx::tools::resolve(kTool));
    if (!tool.isAbsolute() || !tool.isExecutable())
        return false;
    kx::ui::NativeSharingService::registerService(QStringLiteral("Mail"), sendMail, onlyFiles);
    return true;
}

} // namespace kx::appkit
