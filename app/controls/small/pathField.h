// A small container for one file or folder path: the text field it is typed
// in, a "Choose..." button that asks the owner to pick one, a borderless
// show-in-Finder button left of the text whose image tells whether the path
// exists, and a drop ring over the whole control while a file hovers.
//
// The control never opens a panel and never reads a dropped item: it tells
// its owner through events, and the owner answers by assigning nativePath.
// A relative path is not resolved against the working folder (which means
// nothing to the user of a window): it counts as a path that does not exist.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/controls/ContainerControl.h"

class TWDropRing;

namespace kx::ui {
class PushButton;
class TextField;
}

class pathField : public kx::ui::ContainerControl {
public:
    pathField();

    // Children, made with the control.
    kx::ui::PushButton* showInFinder() const { return mshowInFinder; }
    kx::ui::PushButton* PushButton1() const { return mPushButton1; }
    kx::ui::TextField* TextField1() const { return mTextField1; }
    TWDropRing* dropRing() const { return mdropRing; }

    QString hint() const;
    void hint(const QString& text);
    QString nativePath() const;
    // Changes the text, which re-validates it and raises pathChanged.
    void nativePath(const QString& path);
    bool isValidPath = false;

    // The image showInFinder shows now (a shared system image or a 16-point copy).
    kx::ns::Object* showInFinderImage() const { return mImage.get(); }

    // The container takes no type itself: the text field accepts the drops.
    void AcceptFileDrop(const QString& typeName) override;
    void acceptFileDrop(const QString& typeName) { AcceptFileDrop(typeName); }

    kx::ui::Event<void(pathField&)> selectPath{this, "selectPath"};
    kx::ui::Event<void(pathField&)> pathChanged{this, "pathChanged"};
    // True refuses the drag.
    kx::ui::Event<bool(pathField&, kx::ui::DragItem& item, int operation)> dragEnter{this, "dragEnter"};
    kx::ui::Event<void(pathField&, kx::ui::DragItem& item, int operation)> dragExit{this, "dragExit"};
    kx::ui::Event<void(pathField&, kx::ui::DragItem& item, int operation)> dropObject{this, "dropObject"};

    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    bool Event_DragEnter(kx::ui::DragItem& item, int action) override;
    void Event_DragExit(kx::ui::DragItem& item, int action) override;
    void Event_DropObject(kx::ui::DragItem& item, int action) override;

    // Child handlers.
    virtual void showInFinder_Open();
    virtual void showInFinder_Action();
    virtual void PushButton1_Action();
    virtual void TextField1_TextChange();

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<pathField>(); }

private:
    bool dragEntered(kx::ui::DragItem& item, int action);
    void dragLeft(kx::ui::DragItem& item, int action);
    void dropped(kx::ui::DragItem& item, int action);
    void setButtonImage(kx::ns::Object* image);

    kx::ui::PushButton* mshowInFinder = nullptr;
    kx::ui::PushButton* mPushButton1 = nullptr;
    kx::ui::TextField* mTextField1 = nullptr;
    TWDropRing* mdropRing = nullptr;
    kx::ns::Ref<kx::ns::Object> mImage;
};
