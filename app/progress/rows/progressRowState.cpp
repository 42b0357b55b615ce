// The row's state display: every call recomputes the look from the record
// alone; only what the controls hold (visibility, places, the action code in
// the button's tag, the error layout) carries over between calls. Working
// states only set properties, so a busy list stays cheap to update: text is
// measured in the end states and the error layout only.
#include "app/progress/rows/progressRow.h"

#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/iconWell.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/sharedStrings.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"

#include <algorithm>
#include <cmath>

namespace {

int wholeState(double value)
{
    return static_cast<int>(value);
}

// Codes of the action button (its tag), shared with the button's action.
constexpr qint64 kNotarize = 1;
constexpr qint64 kSend = 4;

// Code 1 on channel 1, 4 on channel 2; false (nothing written) otherwise.
bool writeSubmitCode(TWPushButton& button, quint64 channel)
{
    if (channel == 1) {
        button.tag = kx::Variant(kNotarize);
        return true;
    }
    if (channel == 2) {
        button.tag = kx::Variant(kSend);
        return true;
    }
    return false;
}

} // namespace

void progressRow::updateProgress()
{
    if (!mitem)
        throw kx::NilObjectException(QStringLiteral("progressRow.updateProgress: the row has no record"));

    const qint64 t = mitem->currentTask();
    // An empty task list gives 0/0: the bar then shows nothing done. A step
    // that only waits for the notary service's verdict has no fraction of
    // its own, however long it takes: the bar shows it busy instead of
    // standing still.
    const double fraction = mitem->progressValue();
    ProgressBar1->setMaximum(t == kxdProgressItem::waiting || t == kxdProgressItem::checking ? 0 : 100);
    ProgressBar1->setValue(std::isnan(fraction) ? 0.0 : 100.0 * fraction);
    progressLabel->setText(mitem->progressLabel());

    bool showAction = false;
    bool showProgress = false;

    if (t == kxdProgressItem::error) {
        errorLayout();
        showAction = true;
        // A row that never reached an end state (a check resumed at start)
        // has had no Action menu yet: its retry must not hide in the
        // right-click menu alone.
        if (!actionMenu->visible() && !retryEntry().isEmpty() && fileExists())
            actionMenu->setVisible(true);
    } else if (t == kxdProgressItem::completed || t == kxdProgressItem::cancelled) {
        endStateLook();
    } else if (t == kxdProgressItem::notStarted || t == kxdProgressItem::queued) {
        if (mitem->currentJob() == kxdProgressItem::submit) {
            auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(mitem);
            if (archive && !archive->autoSubmit)
                showAction = writeSubmitCode(*actionButton, mitem->channel);
        }
    } else if (t == kxdProgressItem::readyToSubmit) {
        showInFinder->setTop(ProgressWheel1->top());
        showAction = writeSubmitCode(*actionButton, mitem->channel);
    } else if (t == kxdProgressItem::readyToCheck) {
        showInFinder->setTop(ProgressWheel1->top());
        actionButton->tag = kx::Variant(qint64(16));
        showAction = true;
    } else {
        if (showInFinder->visible() && showInFinder->top() > 10)
            showInFinder->setTop(10);
        showProgress = true;
    }

    if (actionButton->visible() != showAction)
        actionButton->setVisible(showAction);
    switch (actionButton->tag.toInt64()) {
    case 1:
        actionButton->setCaption(sharedStrings::kCaptionNotarize());
        break;
    case 8:
        actionButton->setCaption(sharedStrings::kCaptionHelp());
        break;
    case 4:
        actionButton->setCaption(QStringLiteral("Send"));
        break;
    case 16:
        actionButton->setCaption(QStringLiteral("Check"));
        break;
    default:
        break;
    }

    int y = 9;
    for (kx::ui::Control* control : {static_cast<kx::ui::Control*>(actionMenu), static_cast<kx::ui::Control*>(actionButton),
                                     static_cast<kx::ui::Control*>(testInstallerButton)}) {
        if (control->visible()) {
            control->setTop(y);
            y += 20;
        }
    }
    cancelButton->setTop(y);

    ProgressWheel1->setVisible(showProgress);
    ProgressBar1->setVisible(showProgress);
}

void progressRow::errorLayout()
{
    cancelButton->setVisible(false);
    showInFinder->setTop(ProgressWheel1->top());
    iconWell1->setWidth(16);
    iconWell1->setHeight(16);
    itemName->setLeft(wholeState(Tarnkit::right(*iconWell1) + 6));
    itemInfo->setLeft(wholeState(itemName->left() + measuredLineWidth(*itemName) + 6));
    itemInfo->setTop(itemName->top());
    itemInfo->setText(mitem->bundleVersion);
    itemInfo->setWidth((actionButton->left() - 12) - itemInfo->left());
    progressLabel->setLeft(iconWell1->left());
    progressLabel->setWidth((actionButton->left() - 12) - progressLabel->left());
    progressLabel->setTop(wholeState(Tarnkit::bottom(*itemName)));
    progressLabel->setHeight(wholeState(measuredHeight(*progressLabel)));
    setHeight(wholeState(std::max(80.0, Tarnkit::bottom(*progressLabel) + 12)));
    if (const kx::ns::Handle view = progressLabel->handle()) {
        kx::ns::sendMessage(view, "updateLayer");
        Tarnkit::NSView_invalidate(view);
    }
    TWStackView* list = stackView();
    if (!list)
        throw kx::NilObjectException(QStringLiteral("progressRow.updateProgress: the row stands in no stack view"));
    list->updateLayout(QStringLiteral("progressRow.updateProgress"), false, true);
    actionButton->tag = kx::Variant(qint64(8));
}

void progressRow::endStateLook()
{
    cancelButton->setVisible(false);
    showInFinder->setTop(ProgressWheel1->top());
    if (fileExists()) {
        const FileTypes1::FileType* pkg = FileTypes1::PKG();
        const QString pkgType = pkg ? pkg->UTI : QStringLiteral("com.apple.installer-package-archive");
        if (Tarnkit::UTTypeConformsTo(Tarnkit::UTI(mitem->file), {pkgType}))
            testInstallerButton->setVisible(true);
        actionMenu->setVisible(true);
    }
    updateHeight();
}
