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

// Runs the mail composer; the reason when it failed. The compose form takes
// text items as the body; the plain form attaches files only.
std::optional<QString> runMail(const kx::ui::appkit::NSSharingService& service, const QVariantList& items,
                               bool textAsBody)
{
    // An argument list: neither the subject, the body nor a path is ever
    // read by a shell.
    QStringList arguments{QStringLiteral("--subject"), service.subject()};
    QStringList body;
    QStringList attachments;
    for (const QVariant& item : items) {
        const QString path = filePath(item);
        if (!path.isEmpty()) {
            attachments << QStringLiteral("--attach") << path;
        } else if (textAsBody && item.canConvert<QString>() && !kx::ns::objectFromValue(item)) {
            body << item.toString();
        } else {
            return QStringLiteral("Mail can only attach files.");
        }
    }
    if (items.isEmpty() || (attachments.isEmpty() && body.isEmpty()))
        return QStringLiteral("Mail can only attach files.");
    if (!body.isEmpty())
        arguments << QStringLiteral("--body") << body.join(QString());
    arguments << attachments;
    // Recipients come last, one argument each; none may read as an option.
    for (const QString& recipient : service.recipients()) {
        if (recipient.startsWith(u'-'))
            return QStringLiteral("Not a mail address: ") + recipient;
        arguments << recipient;
    }
    kx::Shell shell;
    const kx::ShellResult result = shell.run(kTool, arguments);
    if (result.exitCode == 0)
        return std::nullopt;
    return kTool + QStringLiteral(" exited with status ") + QString::number(result.exitCode);
}

std::optional<QString> sendMail(const kx::ui::appkit::NSSharingService& service, const QVariantList& items)
{
    return runMail(service, items, false);
}

std::optional<QString> composeMail(const kx::ui::appkit::NSSharingService& service, const QVariantList& items)
{
    return runMail(service, items, true);
}

} // namespace

bool registerMailSharingService()
{
    const QFileInfo tool(kx::tools::resolve(kTool));
    if (!tool.isAbsolute() || !tool.isExecutable())
        return false;
    kx::ui::appkit::NSSharingService::registerService(QStringLiteral("Mail"), QStringLiteral("Mail"), sendMail);
    // The composer with recipients and a body, as the support request uses it.
    kx::ui::appkit::NSSharingService::registerService(QStringLiteral("com.apple.share.Mail.compose"),
                                                      QStringLiteral("Mail"), composeMail);
    return true;
}

} // namespace kx::appkit
