// Saving: the Save button's state and file name, the multi-size TIFF, the
// file written into the document package and handed to the bundle contents,
// and the File menu's Save anywhere.
//
// A write goes to a temporary folder on the target's volume and is swapped
// into place only when complete, so a failed save never leaves a broken file
// under the name the bundle contents lists; every failure is shown to the user.
#include "app/tools/symbol-images/addSFSymbolWindow.h"

#include "shared/bridge/gui/CGImageDestination.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/AtomicSave.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/SameFile.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/SavePanel.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace {

const QString kLocation = QStringLiteral("addSFSymbolWindow.saveButton_Action");

// Writes into a fresh folder on the target's volume and swaps the complete
// file into place; false with the reason when the target was not (re)placed.
// An abandoned write is removed: a partly written image is worth nothing.
// The target's folder is held from the moment it was chosen (the panel's
// answer, the Save button) to the swap.
bool writeInPlace(addSFSymbolWindow& window, const kx::Expected<Tarnkit::SavePlace>& place, QString& reason)
{
    if (!place) {
        reason = place.error();
        return false;
    }
    const auto staging = Tarnkit::atomicSaveLocation(*place, reason);
    if (!staging)
        return false;
    const kx::FileItem written = kx::FileItem(staging->path()).child(place->name);
    if (!window.saveToFile(written, reason) || !Tarnkit::atomicSaveReplace(*place, *staging, reason, true)) {
        Tarnkit::atomicSaveDiscard(*staging, place->name);
        return false;
    }
    return true;
}

} // namespace

QString addSFSymbolWindow::saveFileName() const
{
    return symbolName().text() + (colorizeImage().value() ? QStringLiteral("Colorized") : QStringLiteral("Template"))
           + QStringLiteral(".tiff");
}

QString addSFSymbolWindow::suggestedFileName() const
{
    return symbolName().text() + QStringLiteral(".tiff");
}

void addSFSymbolWindow::updateSaveButton()
{
    // A typed size or offset that is refused takes the file name's place,
    // so the user sees why Save is off.
    const QString refusal = currentImage() ? typedRefusal() : QString();
    const bool usable = currentImage() && !iconSizesToMake.isEmpty() && refusal.isEmpty();
    fileName().setText(!refusal.isEmpty() ? refusal : usable ? saveFileName() : QString());
    saveButton().setEnabled(usable);
}

bool addSFSymbolWindow::saveToFile(const kx::FileItem& file, QString& errorText)
{
    if (const QString refusal = typedRefusal(); !refusal.isEmpty()) {
        errorText = refusal;
        return false;
    }
    if (iconSizesToMake.isEmpty()) {
        errorText = QStringLiteral("No size is checked.");
        return false;
    }
    QList<kx::ns::Ref<CoreGraphics::Image>> images;
    for (const std::int64_t size : iconSizesToMake)
        if (kx::ns::Ref<CoreGraphics::Image> image = CGImageOfSize(size))
            images.append(image);
    kx::ns::Ref<CoreGraphics::ImageDestination> destination =
        CoreGraphics::CGImageDestinationCreateWithURL(file.nativePath(), QStringLiteral("public.tiff"), std::uint64_t(images.size()));
    if (!destination) {
        errorText = QStringLiteral("The file could not be created.");
        return false;
    }
    for (const auto& image : images)
        CoreGraphics::CGImageDestinationAddImage(destination.get(), image.get(), nullptr);
    if (!CoreGraphics::CGImageDestinationFinalize(destination.get())) {
        errorText = QStringLiteral("The images could not be written to the file.");
        return false;
    }
    return true;
}

void addSFSymbolWindow::reportSaveFailure(const QString& name, const QString& reason)
{
    Tarnkit::msgBoxError(QStringLiteral("Unable to create the image \"") + name + QStringLiteral("\" at this location."), reason,
                         kLocation);
}

void addSFSymbolWindow::saveButton_Action()
{
    const QString name = fileName().text();
    const std::shared_ptr<kestrixDocument> document = mbundleMods.document ? mbundleMods.document() : nullptr;
    if (!document) {
        reportSaveFailure(name, QStringLiteral("The document's window has been closed."));
        return;
    }
    const kx::FileItem package = document->file();
    if (package.isNull() || !package.exists() || !package.isFolder()) {
        reportSaveFailure(name, QStringLiteral("The document has not been saved yet."));
        return;
    }
    const kx::FileItem target = package.child(name);
    QString reason;
    if (!writeInPlace(*this, Tarnkit::SavePlace::of(target), reason)) {
        reportSaveFailure(name, reason);
        return;
    }
    // The same file on disk, not the same letters: on this system two names
    // that differ in case are two files.
    bool listed = false;
    if (const std::shared_ptr<kxdBundleContents> contents = document->bundleContents()) {
        for (std::uint64_t index = 0; index < contents->count() && !listed; ++index) {
            const std::shared_ptr<kxdBundleItem> item = contents->item(index);
            const kx::FileItem file = item ? item->file() : kx::FileItem();
            listed = !file.isNull() && file.exists() && Tarnkit::sameFile(file, target);
        }
    }
    if (!listed && mbundleMods.addFileIntoBundle)
        mbundleMods.addFileIntoBundle(target);
    Close();
}

void addSFSymbolWindow::installSaveKey()
{
    QWidget* host = widget();
    if (!host)
        return;
    auto* key = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), host);
    key->setContext(Qt::WindowShortcut);
    const std::weak_ptr<kx::ui::Window> alive = guard();
    QObject::connect(key, &QShortcut::activated, host, [this, alive] {
        if (!alive.expired() && !isClosed() && saveButton().enabled())
            saveButton().Push();
    });
}

bool addSFSymbolWindow::_fileSave_Action()
{
    kx::ui::SavePanel panel;
    panel.nameFieldStringValue = suggestedFileName();
    const auto interaction = kx::ui::Interaction::current();
    if (!interaction)
        return true;
    const std::weak_ptr<kx::ui::Window> alive = guard();
    interaction->beginSavePanel(panel, widget(), [this, alive](const kx::ui::PanelResult& chosen) {
        if (alive.expired() || chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
            return;
        // Nothing to write is not a failure the user needs told about.
        if (iconSizesToMake.isEmpty())
            return;
        const kx::FileItem target(chosen.paths.first());
        QString reason;
        if (!writeInPlace(*this, Tarnkit::SavePlace::of(target), reason))
            reportSaveFailure(target.name(), reason);
    });
    return true;
}
