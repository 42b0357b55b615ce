#include "shared/kit/gui/IOExceptionDialog.h"

#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/SupportReports.h"
#include "shared/kit/TemplateStrings.h"
#include "shared/kit/TextReplacement.h"

#include "platform/system/UniformTypes.h"
#include "platform/system/Workspace.h"

namespace Tarnkit {

namespace {

const QString kPrivacySettingsURL =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_DocumentsFolder");

// The kind of file, as the system names the type its extension implies.
QString fileTypeName(const kx::FileItem& file)
{
    const QString name = file.name();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? name : name.mid(dot + 1);
    const QString identifier = kx::system::uti::identifierForExtension(extension);
    const QString description = kx::system::uti::description(identifier);
    return description.isEmpty() ? identifier : description;
}

} // namespace

QString titleCase(const QString& text)
{
    QString result = text;
    bool wordStart = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

bool IOExceptionDialogShow(const kx::IOException& failure, const kx::FileItem& file, const QString& fileAction,
                           const QString& location, bool showCancel, QObject* parentWindow)
{
    MessageDialog dialog;
    dialog.icon = MessageDialog::Icon::Caution;
    dialog.title.clear();

    const QString supportAddress = infoPublisherSupportEmail();
    if (!supportAddress.isEmpty()) {
        dialog.alternateButton.caption = templateStrings::kCaptionContactPublisher();
        dialog.alternateButton.visible = true;
    }

    QString fileURL;
    if (file.isNull()) {
        dialog.message = QStringLiteral("File is NIL");
        dialog.actionButton.caption = templateStrings::kCaptionContinue();
    } else {
        const QString displayName = file.displayName();
        dialog.actionButton.caption =
            kIOExceptionDialogButtonShowFile().replace(QLatin1String("<fileName>"), displayName);
        fileURL = file.urlPath();
        dialog.message = replaceMultiple(kIOExceptionDialogMessage(),
                                         kx::Pair{QStringLiteral("<fileAction>"), fileAction},
                                         kx::Pair{QStringLiteral("<fileType>"), titleCase(fileTypeName(file))},
                                         kx::Pair{QStringLiteral("<fileName>"), displayName},
                                         kx::Pair{QStringLiteral("<appName>"), infoLocalizedAppName()});
    }
    dialog.cancelButton.visible = showCancel;

    const IOExceptionExplanation explanation = IOExceptionExplain(failure, file);
    switch (explanation.reason) {
    case IOExceptionCase::NeedsCodeSigning:
        dialog.actionButton.caption = templateStrings::kCaptionContinue();
        break;
    case IOExceptionCase::Privacy:
        dialog.actionButton.caption = kIOExceptionDialogButtonOpenSystemPreferences();
        dialog.alternateButton.caption = templateStrings::kCaptionContinue();
        break;
    case IOExceptionCase::Permissions:
        dialog.alternateButton.caption = templateStrings::kCaptionContinue();
        break;
    default:
        break;
    }
    dialog.explanation = IOExceptionFinish(explanation.baseText, failure);
    log(location + u' ' + dialog.message + QStringLiteral(", ") + dialog.explanation);

    switch (showMessageDialog(dialog, parentWindow)) {
    case MessageDialog::Button::Action:
        if (dialog.actionButton.caption == templateStrings::kCaptionContinue())
            return true;
        if (dialog.actionButton.caption == kIOExceptionDialogButtonOpenSystemPreferences()) {
            kx::system::workspace::open(kPrivacySettingsURL);
            return false;
        }
        if (fileURL.startsWith(QLatin1String("file://")))
            showInFinder(file);
        return false;
    case MessageDialog::Button::Alternate:
        if (dialog.alternateButton.caption == templateStrings::kCaptionContinue())
            return true;
        if (dialog.alternateButton.caption == templateStrings::kCaptionContactPublisher()) {
            createEmailToVendor(QStringLiteral("IOException: ") + QString::number(failure.errorNumber()),
                                dialog.message + u'\n' + dialog.explanation + QStringLiteral("\nWithin: ") + location,
                                supportAddress, true, true);
        }
        return false;
    default:
        return false;
    }
}

} // namespace Tarnkit
