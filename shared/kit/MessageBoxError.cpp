/*
 * Shows an error box with the program and system versions added, and offers to reveal the file
 * concerned. msgBoxError does nothing without a dialog service. On the main thread it shows the
 * box directly; on another it packs its arguments into one value, schedules msgBoxErrorDelayed and
 * returns before the user has seen anything. Both ways end in showBox.
 */
#include "shared/kit/MessageBoxError.h"

#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageDialog.h"

#include "platform/core/CallLater.h"
#include "platform/core/Pair.h"

#include <QCoreApplication>
#include <QThread>

namespace Tarnkit {

namespace {

// Without a Qt application object there is no thread to compare with, and the caller counts as
// being on the main one.
bool onMainThreadForBox()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

kx::Variant pairOf(const kx::Variant& left, const kx::Variant& right)
{
    return kx::Variant::fromObject(std::make_shared<kx::Pair>(kx::Pair{left, right}));
}

// The system's version text reads "Version 14.5 (Build 23F79)"; the box
// names the system instead.
QString systemVersionText()
{
    QString text = infoOSVersion();
    const qsizetype at = indexOfText(text, QStringLiteral("Version"));
    // 7 is the length of "Version", so the example becomes "macOS 14.5 (Build 23F79)". Text
    // without that word stays as it is.
    if (at >= 0)
        text.replace(at, 7, QStringLiteral("macOS"));
    return text;
}

void showBox(const QString& message, const QString& explanation, const QString& location, kx::FileItem file)
{
    MessageDialog dialog;
    dialog.title = infoLocalizedAppName();
    dialog.icon = MessageDialog::Icon::Caution;
    dialog.message = message;
    dialog.explanation = explanation + u'\n' + location + QStringLiteral("\n\n") + QStringLiteral("App Version: ")
                         + infoVersionString() + u'\n' + systemVersionText();
    // Whether the file is there is decided now, on the main thread.
    if (file && !file.exists())
        file = {};
    if (file) {
        dialog.actionButton.caption = QStringLiteral("Show \"") + file.displayName() + u'"';
        dialog.cancelButton.visible = true;
    } else {
        dialog.actionButton.caption = QStringLiteral("Darn It");
    }
    // The action button is also the one captioned "Darn It", so a click alone does not mean there
    // is a file to show.
    if (showMessageDialog(dialog) == MessageDialog::Button::Action && file)
        showInFinder(file);
}

} // namespace

void msgBoxError(const QString& message, const QString& explanation, const QString& location, const kx::FileItem& file)
{
    if (!dialogService())
        return;
    if (!onMainThreadForBox()) {
        // Nested as (message, (explanation, (location, file))), with nil for no file;
        // msgBoxErrorDelayed unpacks the same order, so both must change together. The lambda
        // holds its own copy because the caller's references may be gone when it runs.
        const kx::Variant chain =
            pairOf(message, pairOf(explanation, pairOf(location, file ? kx::Variant(file) : kx::Variant())));
        kx::callLater(1, [chain] { msgBoxErrorDelayed(chain); });
        return;
    }
    showBox(message, explanation, location, file);
}

void msgBoxErrorDelayed(const kx::Variant& value)
{
    log(QStringLiteral("Tarnkit.msgBoxErrorDelayed"));
    const auto outer = value.toObject<kx::Pair>();
    if (!outer)
        return;
    const auto middle = outer->right.toObject<kx::Pair>();
    const auto inner = middle ? middle->right.toObject<kx::Pair>() : nullptr;
    // A missing middle pair leaves inner null too, so this one test covers both, and a value of
    // another shape shows no box.
    if (!inner)
        return;
    showBox(outer->left.toString(), middle->left.toString(), inner->left.toString(), inner->right.toFileItem());
}

} // namespace Tarnkit
