// The sheet that puts a dropped image into the icon being edited: it shows
// the file's name, its largest image and that image's pixel size over a
// table of the icon's element slots. Add makes one element per ticked slot
// from the image, shrunk to fit the slot but never enlarged, appends them to
// the editor's icon in the table's order and marks the editor changed;
// Cancel closes the sheet and changes nothing. The sheet shows no messages.
//
// The controls come from one table, walked in order. Main thread only.
#pragma once

#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <functional>
#include <memory>
#include <vector>

class TWPushButton;
class iconEditor;

namespace kx::ui {
class Control;
class Graphics;
class ImageWell;
class Label;
class ListBox;
} // namespace kx::ui

class insertImageToIcon : public kx::ui::Window {
public:
    // One control of the sheet: its frame in content points at the design size.
    // A row per control; its handlers also apply the settings that need
    // the placed control.
    using controlRow = kx::ui::table::Row<insertImageToIcon>;
    static const std::vector<controlRow>& controlTable();

    // One element slot of the list: type, size in points, scale and the
    // system shown for information ("???" where none is known).
    struct slotRow {
        const char* type;
        const char* size;
        const char* scale;
        const char* os;
    };
    static const std::vector<slotRow>& slotTable();

    static constexpr int kWidth = 300;
    static constexpr int kHeight = 516;

    insertImageToIcon();
    ~insertImageToIcon() override;

    // ---- accessors ----
    kx::ui::ImageWell& ImageWell1() const;
    kx::ui::Label& fileName() const;
    kx::ui::Label& imageSize() const;
    kx::ui::ListBox& Listbox1() const;
    TWPushButton& cancelButton() const;
    TWPushButton& addButton() const;

    // ---- properties ----
    // The editor that receives the elements; nullptr once it has gone.
    iconEditor* document() const;
    void setDocument(iconEditor& editor);
    kx::FileItem file() const { return mfile; }
    // Loads the file's largest image and shows it with its name and size.
    void setFile(const kx::FileItem& file);
    // The file's largest image; nil until a file with an image is set.
    const CoreGraphics::Image* image() const { return mimage.get(); }

    // The pixel size a slot row makes: its size, doubled for "2x".
    static int pixelsOfRow(const QString& size, const QString& scale);

    // ---- handlers ----
    void updateMakeButton();
    void addButton_Action();
    void cancelButton_Action();
    void Listbox1_Open();
    void Listbox1_CellAction(int row, int column);
    void ImageWell1_Open();

    void Event_Open() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

private:
    kx::ui::Control& named(const char* name) const;

    kx::FileItem mfile;
    kx::ns::Ref<CoreGraphics::Image> mimage;
    iconEditor* mdocument = nullptr;
    std::weak_ptr<kx::ui::Window> mdocumentAlive;
};
