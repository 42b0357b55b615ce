// The icon editor's saving: one routine for the five forms (icon file, icon
// set, application icon set, asset catalogue, manifest) chosen by the
// destination's type, the close prompt and fade, the File commands, Shrink,
// the icon made from the Make view, and the manifest of the Make view.
#include "app/tools/icon-editor/iconEditor.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/core/kit/OutsideChange.h"
#include "app/core/kit/SaveChangesPrompt.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/NotificationCenter.h"
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"
#include "app/tools/template-icons/appIconSettings.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/JSONFiles.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/CLocale.h"
#include "platform/core/MessageDialog.h"
#include "platform/core/WriteFully.h"
#include "platform/foundation/Runtime.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/UniformTypes.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/SavePanel.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"

#include <QFileInfo>

#include <cerrno>
#include <exception>
#include <vector>

namespace {

const QString kLocation = QStringLiteral("iconEditor.performSave");
const QString kManifestType = QStringLiteral("com.tarnwell.pictoforge-Lumivar-Mini-Icon-Manifest");

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// makeICNS's rows: type, size, scale, member 0 to 9.
struct madeElement {
    const char* type;
    int size;
    double scale;
};
constexpr madeElement kMade[] = {
    {"is32", 16, 1}, {"il32", 32, 1}, {"ic07", 128, 1}, {"ic08", 256, 1}, {"ic09", 512, 1},
    {"ic11", 32, 1}, {"ic12", 32, 2}, {"ic13", 128, 2}, {"ic14", 256, 2}, {"ic10", 512, 2},
};

// Whether every element has a picture and every picture is fully
// transparent: the icon made from an empty canvas. An element without a
// picture (one that could not be decoded) holds bytes, so it is not blank.
bool everyElementIsBlank(const icnsObject& icon)
{
    for (const std::shared_ptr<icnsElement>& element : icon.elements) {
        if (!element || !element->image)
            return false;
        const QImage picture = element->qimage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(line[x]) != 0)
                    return false;
        }
    }
    return true;
}

} // namespace

void iconEditor::AddMenuHandlers()
{
    kx::ui::MenuHandlers& handlers = menuHandlers();
    handlers.add(QStringLiteral("FileSave"), [this](kx::ui::MenuItem&) { return _FileSave_Action(); });
    handlers.add(QStringLiteral("FileSaveAs"), [this](kx::ui::MenuItem&) { return _FileSaveAs_Action(); });
    handlers.add(QStringLiteral("FileClose"), [this](kx::ui::MenuItem&) { return _FileClose_Action(); });
    handlers.add(QStringLiteral("FileShrinkIcon"), [this](kx::ui::MenuItem&) { return _FileShrinkIcon_Action(); });
    handlers.add(QStringLiteral("ViewZoomIn"), [this](kx::ui::MenuItem&) { return _ViewZoomIn_Action(); });
    handlers.add(QStringLiteral("ViewZoomOut"), [this](kx::ui::MenuItem&) { return _ViewZoomOut_Action(); });
    handlers.add(QStringLiteral("ViewZoomto100"), [this](kx::ui::MenuItem&) { return _ViewZoomto100_Action(); });
    handlers.add(QStringLiteral("editcopyAsIcon"), [this](kx::ui::MenuItem&) { return _editcopyAsIcon_Action(); });
    handlers.add(QStringLiteral("editPasteIcon"), [this](kx::ui::MenuItem&) { return _editPasteIcon_Action(); });
    handlers.add(QStringLiteral("viewIntheDock"), [this](kx::ui::MenuItem&) { return _viewIntheDock_Action(); });
}

bool iconEditor::_FileSave_Action()
{
    performSave(false, QStringLiteral("iconEditor.FileSave"));
    return true;
}

bool iconEditor::_FileSaveAs_Action()
{
    performSave(true, QStringLiteral("iconEditor.FileSaveAs"));
    return true;
}

bool iconEditor::_FileClose_Action()
{
    Close();
    return true;
}

bool iconEditor::_FileShrinkIcon_Action()
{
    shrinkIcon();
    return true;
}

void iconEditor::Event_EnableMenuItems()
{
    if (kx::ui::MenuBar* bar = menuBar()) {
        for (const char* name : {"FileSave", "FileSaveAs"})
            if (kx::ui::MenuItem* item = bar->findByName(QString::fromLatin1(name)))
                item->setEnabled(true);
    }
    kx::ui::Window::Event_EnableMenuItems();
}

const iconEditor* iconEditor::s_fileItemsOwner = nullptr;
bool iconEditor::s_duplicateWasVisible = true;
bool iconEditor::s_saveAsWasAlternate = false;

void iconEditor::takeFileItems()
{
    // Another editor that came to the front first holds the items already:
    // what they were before any editor is what it recorded.
    const bool first = s_fileItemsOwner == nullptr;
    s_fileItemsOwner = this;
    if (kx::ui::MenuBar* bar = menuBar()) {
        if (kx::ui::MenuItem* duplicate = bar->findByName(QStringLiteral("FileDuplicate"))) {
            if (first)
                s_duplicateWasVisible = duplicate->Visible();
            duplicate->setVisible(false);
        }
        if (kx::ui::MenuItem* saveAs = bar->findByName(QStringLiteral("FileSaveAs"))) {
            if (first)
                s_saveAsWasAlternate = saveAs->isAlternate();
            saveAs->setAlternate(false);
        }
    }
}

void iconEditor::giveBackFileItems()
{
    // The bar is shared: the next window finds the items as they were before
    // an editor came to the front, not as an editor would like them.
    if (s_fileItemsOwner != this)
        return;
    s_fileItemsOwner = nullptr;
    if (kx::ui::MenuBar* bar = menuBar()) {
        if (kx::ui::MenuItem* duplicate = bar->findByName(QStringLiteral("FileDuplicate")))
            duplicate->setVisible(s_duplicateWasVisible);
        if (kx::ui::MenuItem* saveAs = bar->findByName(QStringLiteral("FileSaveAs")))
            saveAs->setAlternate(s_saveAsWasAlternate);
    }
}

void iconEditor::Event_Activate()
{
    takeFileItems();
    Refresh();
    kx::ui::Window::Event_Activate();
}

void iconEditor::Event_Deactivate()
{
    if (s_fileItemsOwner != this) {
        kx::ui::Window::Event_Deactivate();
        return;
    }
    giveBackFileItems();
    Refresh();
    kx::ui::Window::Event_Deactivate();
}

bool iconEditor::Event_CancelClose(bool appQuitting)
{
    if (mdiscarding)
        return false;
    // A failed save keeps the window open. An editor with nothing made (an
    // image chosen, Make Icon never pressed) has nothing to offer a save of.
    // The prompt names the kind of the file the window holds (an icon file
    // or a manifest); a window bound to none holds a manifest's making.
    const kx::FileItem bound = file();
    QString kind = bound.isNull() ? QString() : Tarnkit::UTIDescription(bound);
    if (kind.trimmed().isEmpty())
        kind = kx::system::uti::description(kManifestType);
    if (contentsChanged() && hasSomethingToSave()
        && Tarnkit::askToSaveChangesBeforeClose(*this, kind, false, [this] {
               return performSave(false, QStringLiteral("iconEditor.CancelClose"));
           }))
        return true;
    return Tarnkit::fadeOutBeforeClose(*this, closeAnimation(), appQuitting);
}

bool iconEditor::isManifestDestination(const kx::FileItem& destination)
{
    const FileTypes1::FileType* manifestType = FileTypes1::iconManifest();
    return manifestType && !destination.isNull() && Tarnkit::UTTypeConformsTo(Tarnkit::UTI(destination), {manifestType->UTI});
}

bool iconEditor::hasSomethingToSave()
{
    if (isManifestDestination(file()))
        return hasManifest();
    return micns && !micns->elements.isEmpty() && !everyElementIsBlank(*micns);
}

bool iconEditor::performSave(bool saveAs, const QString& caller)
{
    kx::FileItem destination = file();
    const bool noElements = !micns || micns->elements.isEmpty();
    if (destination.isNull() || saveAs) {
        if (noElements) {
            Tarnkit::msgBoxError(QStringLiteral("There are currently no icon elements to save"),
                                 QStringLiteral("Please click on \"Make Icon\" to create an icon"), kLocation);
            return true;
        }
        kx::ui::SavePanel panel;
        QList<const FileTypes1::FileType*> types{FileTypes1::icns(), FileTypes1::iconset(), FileTypes1::appIconSet()};
        if (hasManifest())
            types << FileTypes1::iconManifest();
        types << FileTypes1::assetsFile();
        for (const FileTypes1::FileType* type : types)
            if (type)
                panel.allowedFileTypes << type->UTI;
        panel.nameFieldStringValue = Tarnkit::nameWithoutExtension(title());
        const std::optional<QString> chosen = kx::ui::Interaction::savePathChosen(panel, widget());
        if (!chosen)
            return false;
        destination = kx::FileItem(*chosen);
    }

    QString error;
    bool manifestSaved = true;
    QString manifestError;
    if (!isManifestDestination(destination) && noElements) {
        // An icon without elements would replace the one on disk (and empty
        // its manifest): the file stays as it is.
        Tarnkit::msgBoxError(QStringLiteral("There are currently no icon elements to save"),
                             QStringLiteral("Please click on \"Make Icon\" to create an icon"), kLocation);
        return false;
    }
    if (!isManifestDestination(destination) && everyElementIsBlank(*micns)) {
        // Made from a canvas with nothing drawn: written, it would replace
        // the icon there with an empty picture.
        if (const auto service = kx::ui::Interaction::current()) {
            kx::MessageDialog box;
            box.message = QStringLiteral("The icon is blank: none of its elements shows anything.");
            box.explanation = QStringLiteral("It was not saved, and \"%1\" was not changed. Please choose an image that "
                                             "can be drawn, then click \"Make Icon\" again.")
                                  .arg(destination.displayName());
            service->showMessageDialog(box, widget());
        }
        return false;
    }
    const kx::FileItem bound = file();
    if (!saveAs && !bound.isNull() && destination.nativePath() == bound.nativePath() && !Tarnkit::mayChangeInPlace(bound)) {
        const QString kind = isManifestDestination(bound) ? QStringLiteral("icon manifest") : QStringLiteral("icon file");
        switch (Tarnkit::askBeforeSavingOverLocked(*this, kind, bound)) {
        case Tarnkit::LockedSave::Cancel: return false;
        case Tarnkit::LockedSave::SaveAs: return performSave(true, caller);
        case Tarnkit::LockedSave::Overwrite: break;
        }
    }
    // Another program changed the bound file since it was read or saved
    // here: writing over it would lose that change without a word.
    if (!bound.isNull() && destination.nativePath() == bound.nativePath() && m_diskStamp.changedSince(bound)
        && !Tarnkit::confirmSaveOverOutsideChange(*this, isManifestDestination(bound) ? QStringLiteral("icon manifest")
                                                                                        : QStringLiteral("icon file"),
                                                  bound))
        return false;
    // The reader stopped at damage (or at the length the header gives): the
    // rest of the file cannot go into a sound icon, and other readers refuse
    // a file that carries it, so a save over it loses it; the user says so.
    if (micns && micns->unreadBytes > 0 && !bound.isNull() && destination.nativePath() == bound.nativePath()
        && !isManifestDestination(destination) && !confirmLosingUnreadBytes(bound))
        return false;
    QStringList notKept;
    if (isManifestDestination(destination)) {
        if (!saveManifest(destination, error, &notKept)) {
            Tarnkit::msgBoxError(QStringLiteral("Unable to save to file ") + quoted(destination.displayName()), error, kLocation);
            return false;
        }
    } else {
        const QString extension = Tarnkit::nameExtension(destination.name()).toLower();
        bool written = false;
        QString failure;
        if (extension == QLatin1String("icns")) {
            written = micns && micns->writeToICNSFile(destination, error, caller, Tarnkit::OtherNames::Keep, &notKept);
            failure = QStringLiteral("There was an error saving the ICNS file ");
        } else if (extension == QLatin1String("iconset") || extension == QLatin1String("appiconset")) {
            written = micns && micns->writeToIconset(destination, error);
            failure = QStringLiteral("There was an error saving the Iconset ");
        } else if (extension == QLatin1String("generatedassetscar")) {
            written = micns && micns->createAssestsCar(destination, error);
            failure = QStringLiteral("There was an error creating the Assets.car file ");
        } else {
            // No writer takes the name: report it rather than rebind the
            // window to a file that was never written.
            Tarnkit::msgBoxError(QStringLiteral("Unable to save to file ") + quoted(destination.displayName()),
                                 QStringLiteral("No writer takes the name extension \"%1\".")
                                     .arg(Tarnkit::nameExtension(destination.name())),
                                 kLocation);
            return false;
        }
        if (!written) {
            Tarnkit::msgBoxError(failure + quoted(destination.displayName()) + QLatin1Char('.'), error, kLocation);
            return false;
        }
        // The manifest beside the icon is the icon's editable source: when it
        // cannot be written the user is told and the window keeps its
        // changes, though the icon file itself is saved.
        if (!mmanifestFile.isNull())
            manifestSaved = saveManifest(mmanifestFile, manifestError);
    }
    setFile(destination);
    // The file now bound holds every byte of the icon.
    if (micns && !isManifestDestination(destination)) {
        micns->unreadBytes = 0;
        micns->unreadFrom.clear();
    }
    setContentsChanged(!manifestSaved);
    twNotificationCenter::send(QString::fromLatin1(kIconFileSaved), kx::Variant(file()),
                               kx::Variant::fromObject<ShellIconEditor>(std::static_pointer_cast<iconEditor>(shared_from_this())));
    Tarnkit::tellWhatTheSaveDidNotKeep(widget(),
                                       isManifestDestination(destination) ? QStringLiteral("icon manifest")
                                                                          : QStringLiteral("icon file"),
                                       destination, notKept);
    if (!manifestSaved) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to save to file ") + quoted(mmanifestFile.displayName()), manifestError, kLocation);
        return false;
    }
    return true;
}

bool iconEditor::confirmLosingUnreadBytes(const kx::FileItem& bound)
{
    kx::ui::Alert alert;
    alert.messageText = QStringLiteral("Saving will lose the part of \"%1\" that could not be read.").arg(bound.displayName());
    const QString where = micns->unreadFrom.isEmpty()
                              ? QStringLiteral("lie past the length its header gives")
                              : QStringLiteral("from the damaged block \"%1\" on could not be read").arg(micns->unreadFrom);
    alert.informativeText = QStringLiteral("%1 bytes of the icon file %2. Saving writes only the elements that are "
                                           "shown; use Save As to keep the file as it is.")
                                .arg(micns->unreadBytes)
                                .arg(where);
    // Return keeps the file: losing bytes takes a deliberate click.
    alert.buttons = {{QStringLiteral("Cancel")}, {QStringLiteral("Save")}};
    const auto interaction = kx::ui::Interaction::current();
    return interaction && interaction->runAlert(alert, widget()).response == kx::ui::ModalResponse::SecondButton;
}

std::shared_ptr<icnsObject> iconEditor::makeICNS()
{
    auto icon = std::make_shared<icnsObject>();
    for (int i = 0; i < 10; ++i) {
        if (!sizeCheckBox(i).value())
            continue;
        auto element = std::make_shared<icnsElement>();
        element->setIdentifier(QString::fromLatin1(kMade[i].type));
        element->image = std::shared_ptr<Foundation::CGImage>(makePreview().renderAsCGImage(kMade[i].size, kMade[i].scale));
        icon->elements.append(element);
    }
    return icon;
}

void iconEditor::shrinkIcon()
{
    if (micns) {
        // The bytes each re-encoded element had: one whose new encoding is no
        // smaller (a JPEG 2000 element, an already shrunk PNG) keeps them.
        struct kept {
            std::shared_ptr<icnsElement> element;
            kx::MemoryBlock data;
            kx::MemoryBlock maskData;
        };
        std::vector<kept> before;
        for (const std::shared_ptr<icnsElement>& element : micns->elements) {
            if (!element || element->dataFormat() != icnsElement::formatValues::png)
                continue;
            // Re-encoding needs the picture: one that cannot be decoded keeps its bytes.
            if (!element->image || element->qimage().isNull()) {
                try {
                    element->dataToImage();
                } catch (const std::exception&) {
                }
            }
            if (!element->image || element->qimage().isNull())
                continue;
            before.push_back({element, element->data, element->maskData});
            element->data = nullptr;
            element->maskData = nullptr;
        }
        micns->createICNSData();
        for (const kept& old : before) {
            const qsizetype oldSize = (old.data ? old.data.size() : 0) + (old.maskData ? old.maskData.size() : 0);
            const kx::MemoryBlock& data = old.element->data;
            const kx::MemoryBlock& mask = old.element->maskData;
            const qsizetype newSize = (data ? data.size() : 0) + (mask ? mask.size() : 0);
            if (old.data && (!data || newSize >= oldSize)) {
                old.element->data = old.data;
                old.element->maskData = old.maskData;
            }
        }
    }
    setContentsChanged(true);
}

// ---- the manifest ----

kx::JSONItem iconEditor::manifest()
{
    kx::JSONItem document;
    document.setValue(QStringLiteral("layers"), kx::Variant(makePreview().data()));
    if (appTemplateSettings)
        document.setValue(QStringLiteral("appTemplateSettings"), kx::Variant(appTemplateSettings->JSONValue()));
    return document;
}

bool iconEditor::hasManifest()
{
    return makePreview().count() > 0;
}

bool iconEditor::setManifest(const kx::JSONItem& json, QString& error)
{
    bool result = true;
    if (json.isNull())
        return result;
    // A record the renderer rejects ends the layers there; the ones read
    // before it stay and the caller reports the reason.
    try {
        if (json.isObject() && json.hasKey(QStringLiteral("layers"))) {
            const kx::JSONItem layers = json.child(QStringLiteral("layers"));
            if (!layers.isNull())
                makePreview().setData(layers);
        } else {
            makePreview().setData(json);
        }
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
        result = false;
    }
    if (!loadManifestSource(error))
        result = false;
    if (json.isObject() && json.hasKey(QStringLiteral("appTemplateSettings")) && appTemplateSettings) {
        const kx::JSONItem settings = json.child(QStringLiteral("appTemplateSettings"));
        if (!settings.isNull())
            appTemplateSettings->setJSONValue(settings);
    }
    applyManifestTemplate();
    return result;
}

bool iconEditor::saveManifest(const kx::FileItem& destination, QString& error, QStringList* notKept)
{
    // The manifest's folder is held from here to the swap: the new file is
    // staged and swapped in beneath it, never through a link put on the way.
    const kx::Expected<Tarnkit::SavePlace> place = Tarnkit::SavePlace::of(destination);
    const auto staging = place ? Tarnkit::atomicSaveLocation(*place, error) : nullptr;
    if (!staging) {
        // The location's reason carries the step it failed at as a tag; the
        // user reads what it means for their file.
        const QString kept = QFileInfo::exists(destination.nativePath()) ? QStringLiteral(" was not changed: ")
                                                                         : QStringLiteral(" was not made: ");
        const QString reason = place ? Tarnkit::saveLocationReason(error) : place.error();
        error = quoted(destination.displayName()) + kept + reason + (reason.endsWith(u'.') ? QString() : QStringLiteral("."));
        return false;
    }
    const QByteArray text = manifest().toString().toUtf8();
    const int failed = [&] {
        const auto out = kx::system::createNewFileIn(staging->descriptor(), place->name, 0644);
        return out ? kx::writeFully(out->get(), text) : (errno ? errno : EIO);
    }();
    if (failed != 0) {
        error = kx::systemErrorText(failed);
        Tarnkit::atomicSaveDiscard(*staging, place->name);
        return false;
    }
    return Tarnkit::atomicSaveReplace(*place, *staging, error, true, Tarnkit::OtherNames::Keep, notKept);
}

void iconEditor::setManifestFile(const kx::FileItem& manifestFile)
{
    mmanifestFile = manifestFile;
    if (manifestFile.isNull() || !manifestFile.exists())
        return;
    QString error;
    const kx::JSONItem json = Tarnkit::OpenAsJSONItem(manifestFile, error);
    if (!json.isNull())
        setManifest(json, error);
    if (!error.isEmpty())
        Tarnkit::msgBoxError(QStringLiteral("There was a problem restoring the icon manifest ") + quoted(manifestFile.displayName()),
                             error, QStringLiteral("iconEditor.manifestFile.Set"));
}
