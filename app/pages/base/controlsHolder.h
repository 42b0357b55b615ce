// The base of every settings page of the document window: a stack view row
// that is filled from a document in one call (displayData), during which the
// page writes nothing back, and that turns the row's open, close and resize
// into the page's own open, layout and close. document() finds the document
// through the window that holds it, on every use; the control table writes
// to the document the page was last filled from.
//
// The page's five events are virtuals: Event_updateRequiredFields,
// Event_updateLayout, Event_pageOpen, Event_displayData and Event_pageClose
// (the row's Open and Close slots are raised too, for owners that attach).
// An event nobody handles is skipped and the other steps still run.
//
// A page is a table of controls declared once (bind): the table fills the
// controls, writes the user's changes with the document's rules, marks the
// document and runs the page's hooks. Required-field marks are rows as well
// (requireMark), and the frame (header row, body box, collapsing) is made by
// makeFrame(). Lists, dialogs and drags stay ordinary handlers of the page.
#pragma once

#include "app/pages/base/controlFace.h"
#include "app/pages/base/controlTable.h"
#include "app/pages/base/pageBinding.h"
#include "app/pages/base/pageFrame.h"

#include "app/controls/views/TWStackViewItem.h"

#include "shared/kit/NotificationBus.h"

#include "platform/core/RuntimeException.h"

#include <functional>
#include <memory>
#include <vector>

class kestrixDocument;
class requiredIcon;
class ShellDocumentWindow;

namespace kx::ui {
class RadioButton;
}

class controlsHolder : public TWStackViewItem, public twNotificationListener {
public:
    using Binding = pageBinding::Binding;

    controlsHolder();
    ~controlsHolder() override;

    // Raises the page's updateRequiredFields event (after the page's marks
    // are brought up to date); pages call it with true after a user change
    // that can move a required-field mark.
    virtual void updateRequiredFields(bool animate);
    // The document window that holds the page; none outside one.
    virtual ShellDocumentWindow* scriptEditor() const;
    // That window's document, read anew on every use; none before the window
    // has one. Raises kx::NilObjectException for a page in no document window.
    virtual std::shared_ptr<kestrixDocument> document() const;
    // Fills the page: updating on, the table's rows, the displayData event,
    // the updateRequiredFields event with false, updating off (off, not back
    // to what it was). updating is cleared also when a handler fails: a
    // stored value of the wrong kind (kx::TypeMismatchException) is logged
    // in one line and the fill ends there, the page staying usable; any
    // other failure passes on to the caller.
    virtual void displayData(const std::shared_ptr<kestrixDocument>& document);
    // Raises the page's updateLayout event.
    virtual void updateLayout();
    // The page listens for nothing itself.
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    // Sets a control's width, animated outside a fill when the interface may
    // animate; nothing happens when the width is already that.
    virtual void setFieldWidth(kx::ui::Control* control, int width);
    // Makes a container end at `right` (its left edge stays), animated
    // whenever the page is not being filled: it does not ask whether the
    // interface may animate.
    virtual void setRight(kx::ui::Control* container, int right);

    // ---- the control table ----
    // A control by the kind it is (see controlFace).
    template <class T>
    void bind(T* control, Binding binding)
    {
        addToTable(faceOf(*control), std::move(binding));
    }
    // A control set of radio buttons, by member index.
    void bind(const std::vector<kx::ui::RadioButton*>& members, Binding binding);
    // Hand-written filling at this place among the rows.
    void fillStep(std::function<void(kestrixDocument& document)> step) { m_table.addStep(std::move(step)); }
    // The change handler of a bound row by the name its binding gives
    // ("formatZip_Action"), run as the control's change event runs it;
    // empty when no row has that name.
    std::function<void()> handler(const QString& name) const;
    const controlTable& table() const { return m_table; }

    // ---- required-field marks ----
    // How the field beside a mark is fitted to the mark's position.
    enum class Fit { FieldWidth, Right };
    struct RequiredMark {
        requiredIcon* mark = nullptr;
        kx::ui::Control* field = nullptr;
        // True shows the mark.
        std::function<bool()> missing{};
        // The mark's tooltip, set on every pass; none keeps the layout's.
        std::function<QString()> tooltip{};
        Fit fit = Fit::FieldWidth;
    };
    void requireMark(RequiredMark mark);

    // ---- the frame ----
    // Sizes the page and makes its header row and body box (see pageFrame).
    pageFrame& makeFrame(const pageFrame::Design& design);
    pageFrame* madeFrame() const { return m_frame.get(); }

    // The page's events.
    kx::ui::Event<void(controlsHolder&, bool animate)> updateRequiredFieldsEvent{this, "updateRequiredFields"};
    kx::ui::Event<void(controlsHolder&)> updateLayoutEvent{this, "updateLayout"};
    kx::ui::Event<void(controlsHolder&, const std::shared_ptr<kestrixDocument>& document)> displayDataEvent{
        this, "displayData"};

    virtual void Event_updateRequiredFields(bool animate) { updateRequiredFieldsEvent.raise(*this, animate); }
    virtual void Event_updateLayout() { updateLayoutEvent.raise(*this); }
    virtual void Event_displayData(const std::shared_ptr<kestrixDocument>& document)
    {
        displayDataEvent.raise(*this, document);
    }
    // The page's own Open (after the row's Open slot) and Close (after the
    // row's Close slot); nothing by default.
    virtual void Event_pageOpen() {}
    virtual void Event_pageClose() {}

    // The row's open raises the page's Open, then updateLayout; its close
    // stops the page listening on the bus, then raises the page's Close;
    // every resize lays the page out.
    void Event_Open() override;
    void Event_Close() override;
    void Event_Resized() override;
    void Event_Resizing() override;
    // The frame follows the new state first, then the page's handler runs.
    void Event_collapsedChanged(bool collapsed) override;

    // One log line for a stored value the page cannot read.
    void logUnreadableValue(const kx::RuntimeException& error) const;
    // What the log calls the page: its identifier, else its class.
    QString pageName() const;

private:
    void addToTable(controlTable::Face face, Binding binding);
    void updateMarks(bool animate);

    controlTable m_table{{[this] { return updating; }, [this] { return document(); },
                          [this](const kx::RuntimeException& error) { logUnreadableValue(error); }}};
    std::vector<RequiredMark> m_marks;
    std::unique_ptr<pageFrame> m_frame;
};
