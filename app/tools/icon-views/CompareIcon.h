// One tile of the icon editor's Compare view: an image well, a caption under
// it and a close widget in the top-left corner that fades in while the
// pointer is over the tile. Dragging the image moves the tile to another slot
// of its grid; the close widget only reports its press (removeCompare).
#pragma once

#include "app/controls/views/TWGridViewItem.h"

#include "platform/ui/controls/ControlTable.h"

#include <QPointF>
#include <QString>

#include <cstdint>

class TWPushButton;

namespace kx::ui {
class ImageWell;
class Label;
} // namespace kx::ui

class CompareIcon : public TWGridViewItem {
public:
    CompareIcon();

    static constexpr int kDesignWidth = 128;
    static constexpr int kDesignHeight = 148;
    static constexpr int kCaptionHeight = 20;

    // Native path of the compared file; empty for the icon being edited.
    QString path;
    QPointF dragOffset;
    QPointF originalPosition;
    std::int64_t originalIndex = -1;

    kx::ui::Event<void(CompareIcon& tile)> removeCompare{this, "removeCompare"};

    virtual kx::ui::ImageWell* icon() const { return micon; }
    virtual kx::ui::Label* caption() const { return mcaption; }
    virtual TWPushButton* closeWdget() const { return mcloseWdget; }

    // Width s and height s + 20, each with the fraction dropped.
    virtual void setIconSize(double size);

protected:
    virtual void icon_Open();
    virtual void icon_MouseEnter();
    virtual void icon_MouseExit();
    virtual bool icon_MouseDown(int x, int y);
    virtual void icon_MouseDrag(int x, int y);
    virtual void icon_MouseUp(int x, int y);
    virtual void closeWdget_Action();
    virtual void closeWdget_Open();

private:
    using Row = kx::ui::table::Row<CompareIcon>;
    void showCloseImage();
    // The close widget's alpha through its animator (faded) or at once.
    void fadeCloseWidget(double alpha);

    kx::ui::ImageWell* micon = nullptr;
    kx::ui::Label* mcaption = nullptr;
    TWPushButton* mcloseWdget = nullptr;
};
