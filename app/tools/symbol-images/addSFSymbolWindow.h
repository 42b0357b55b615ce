// The symbol image maker: a sheet where the user types the name of a system
// symbol, picks its weight, the point sizes to make, scaling, resampling,
// offsets and a colour, watches a preview, and saves every size (and its
// double) as one multi-image TIFF into the document package, handing the
// file to the bundle contents of the page that opened the sheet.
//
// The controls come from one table (addSFSymbolWindow.cpp); the handlers
// and the stored settings are in addSFSymbolWindowEvents.cpp, rendering in
// addSFSymbolWindowRendering.cpp and saving in addSFSymbolWindowSaving.cpp.
// Main thread only; every rendering is synchronous.
#pragma once

#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class kestrixDocument;
class NSColorWell;
class TWCheckBox;
class TWWallpaperConcealer;

namespace kx::ui {
class Canvas;
class CheckBox;
class Control;
class ImageWell;
class Label;
class PopupMenu;
class PushButton;
class TextField;
namespace appkit {
class NSImage;
}
} // namespace kx::ui

// What the window knows of the page that opened it, held weakly by the page's
// side: its document while the page lives (null after), and the page's
// addFileIntoBundle.
struct symbolImageBundleLink {
    std::function<std::shared_ptr<kestrixDocument>()> document;
    std::function<void(const kx::FileItem& file)> addFileIntoBundle;
};

class addSFSymbolWindow : public kx::ui::Window {
public:
    // One row of the control table: a control of the window, with its frame
    // and its design, made and connected in the table's order.
    // A row per control; its handlers also apply the settings that need
    // the placed control.
    using controlRow = kx::ui::table::Row<addSFSymbolWindow>;
    static const std::vector<controlRow>& controlTable();

    static inline const QString kSettingsKey = QStringLiteral("addFSymbolWindow.settings");
    static inline const QString kHelpPage = QStringLiteral("interface/paneContentsAddSFSymbol.html");

    addSFSymbolWindow();
    ~addSFSymbolWindow() override;

    // A new window, alive until it closes.
    static addSFSymbolWindow* make();
    // A new window linked to a page, shown as a sheet on `parent`.
    static addSFSymbolWindow* sheetFor(kx::ui::Window& parent, symbolImageBundleLink link);

    // ---- accessors ----
    kx::ui::TextField& symbolName() const;
    kx::ui::PushButton& saveButton() const;
    kx::ui::PushButton& cancelButton() const;
    kx::ui::PushButton& helpButton() const;
    kx::ui::Label& fileName() const;
    kx::ui::Label& tLabel(int index) const;
    kx::ui::TextField& offsetVertical() const;
    kx::ui::TextField& offsetHorizontal() const;
    kx::ui::CheckBox& resampleImage() const;
    kx::ui::PopupMenu& resampleQuality() const;
    TWWallpaperConcealer& TWWC() const;
    kx::ui::ImageWell& imagePreview() const;
    kx::ui::Label& imageInfo() const;
    kx::ui::PopupMenu& SFSymbolWeight() const;
    kx::ui::Canvas& previewCanvas() const;
    kx::ui::CheckBox& viewAtActualSize() const;
    kx::ui::PopupMenu& sizeScaleMode() const;
    kx::ui::CheckBox& colorizeImage() const;
    NSColorWell& NSColorWell1() const;
    TWCheckBox& sizeCheckbox(int index) const;
    kx::ui::TextField& customSize() const;

    // ---- state ----
    QList<std::int64_t> iconSizesToMake;
    bool updating = false;

    kx::ui::appkit::NSImage* currentImage() const { return mcurrentImage.get(); }
    void setCurrentImage(kx::ui::appkit::NSImage* image);
    kx::ui::appkit::NSImage* currentPreview() const { return mcurrentPreview.get(); }
    void setCurrentPreview(kx::ui::appkit::NSImage* image);
    bool mouseIsWithinPreview() const { return mmouseIsWithinPreview; }
    void setMouseIsWithinPreview(bool within);
    // The checkerboard behind the preview, as a pattern colour; null before the first paint.
    kx::ns::Object* gridPattern() const { return mgridPattern.get(); }

    // The page that opened the window; empty when none did.
    const symbolImageBundleLink& bundleMods() const { return mbundleMods; }
    void setBundleMods(symbolImageBundleLink link) { mbundleMods = std::move(link); }

    // ---- rendering ----
    // A new square image `size` pixels wide of the current symbol as the
    // controls say; transparent without a symbol.
    kx::ns::Ref<CoreGraphics::Image> CGImageOfSize(std::int64_t size);
    void updateSizes();
    void updatePreview();
    void createGridPattern();
    // The sizes the Custom box may add (in points): anything else adds none.
    static constexpr double kLargestCustomSize = 1024;
    // What the typed custom size and offsets say, read whole in the C form
    // whatever the locale: the size in points (1 to kLargestCustomSize), an
    // offset in per cent of the pixel size with or without its "%" (an empty
    // field is no offset). None, with the reason in `refusal`, for anything else.
    std::optional<double> typedCustomSize(QString* refusal = nullptr) const;
    std::optional<double> typedOffset(const kx::ui::TextField& field, QString* refusal = nullptr) const;
    // Why the sheet cannot make its images as the fields are typed (the
    // custom size counts when its box is checked); empty when it can.
    QString typedRefusal() const;

    // Where the preview canvas draws the preview (canvas coordinates); empty without one.
    QRectF previewRect() const;

    // ---- saving ----
    QString saveFileName() const;
    QString suggestedFileName() const;
    void updateSaveButton();
    // Writes every listed size into `file`; false with the reason when
    // nothing was written.
    bool saveToFile(const kx::FileItem& file, QString& errorText);

    // ---- handlers ----
    void symbolName_TextChange();
    void saveButton_Action();
    void cancelButton_Action();
    void helpButton_Action();
    void offset_TextChange();
    void resampleImage_Action();
    void rendering_Change();
    void imagePreview_Open();
    void imageInfo_Open();
    void SFSymbolWeight_Open();
    void previewCanvas_Paint(kx::ui::PaintContext& g);
    void viewAtActualSize_Action();
    void viewAtActualSize_Open();
    void colorizeImage_Action();
    void sizeCheckbox_Action(TWCheckBox& box);
    void customSize_TextChange();
    bool _fileSave_Action();
    // A sheet has no menu bar of its own, so the File menu's Save key never
    // reaches it: on the sheet that key presses its Save button.
    void installSaveKey();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

    // The record stored on close (exposed for tests of the stored form).
    kx::ns::Ref<kx::ns::Object> settingsRecord() const;

private:
    kx::ui::Control& named(const char* name, int index = -1) const;
    void restoreSettings(const kx::ns::Object* record);
    void enableControls(bool enabled);
    void reportSaveFailure(const QString& name, const QString& reason);

    kx::ns::Ref<kx::ui::appkit::NSImage> mcurrentImage;
    kx::ns::Ref<kx::ui::appkit::NSImage> mcurrentPreview;
    bool mmouseIsWithinPreview = false;
    kx::ns::Ref<kx::ns::Object> mgridPattern;
    symbolImageBundleLink mbundleMods;
};
