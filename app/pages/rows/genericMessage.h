// A one-line notice in a stack view: a small picture, one line of text and a
// one-point separator along the row's bottom edge. It is made with its text and
// picture and does nothing else. The picture is handed to the icon well when
// the row opens; setting another one later does not change what shows.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"

class iconWell;

namespace kx::ui {
class Canvas;
class Label;
} // namespace kx::ui

class genericMessage : public TWStackViewItem {
public:
    // The image may be none; the row keeps a reference of its own.
    genericMessage(const QString& message, kx::ns::Object* image);

    kx::ui::Canvas* background() const { return mbackground; }
    iconWell* rowIcon() const { return mrowIcon; }
    kx::ui::Label* message() const { return mmessage; }

    kx::ns::Object* icon() const { return micon.get(); }
    void icon(kx::ns::Object* image) { micon = image; }

    virtual void background_Paint(kx::ui::PaintContext& g);
    virtual void message_Open();

    void Event_Open() override;
    void Event_Close() override;

private:
    kx::ui::Canvas* mbackground = nullptr;
    iconWell* mrowIcon = nullptr;
    kx::ui::Label* mmessage = nullptr;
    kx::ns::Ref<kx::ns::Object> micon;
};
