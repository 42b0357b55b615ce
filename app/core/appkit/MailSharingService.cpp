#include "app/core/appkit/MailSharingService.h"

#include "platform/core/Shell.h"
#include "platform/core/ToolResolver.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/appkit/NSSharingService.h"

#include <QFileInfo>

#include <optional>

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

// Runs the mail composer; the reason when it failed.
std::optional<QString> sendMail(const kx::ui::appkit::NSSharingService& service, const QVariantList& items)
{
    // An argument list: neither the subject nor a path is ever read by a shell.
    QStringList arguments{QStringLiteral("--subject"), service.subject()};
    for (const QVariant& item : items) {
        const QString path = filePath(item);
        if (path.isEmpty())
            return QStringLiteral("Mail can only attach files.");
        arguments << QStringLiteral("--attach") << path;
    }
    if (items.isEmpty())
        return QStringLiteral("Mail can only attach files.");
    kx::Shell shell;
    const kx::ShellResult result = shell.run(kTool, arguments);
    if (result.exitCode == 0)
        return std::nullopt;
    return kTool + QStringLiteral(" exited with status ") + QString::number(result.exitCode);
}

} // namespace

bool registerMailSharingService()
{
    const QFileInfo tool(kx::tools::resolve(kTool));
    if (!tool.isAbsolute() || !tool.isExecutable())
        return false;
    kx::ui::appkit::NSSharingService::registerService(QStringLiteral("Mail"), QStringLiteral("Mail"), sendMail);
    return true;
}

} // namespace kx::appkit
