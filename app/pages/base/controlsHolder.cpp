/*
 * Runs a settings page through filling, layout, marks and closing, with the updating flag tying
 * these together. displayData holds the flag for the whole fill, which keeps the table from
 * writing back and makes the two width helpers set sizes directly instead of through an animator.
 * Marks are brought up to date before the page's own updateRequiredFields handler, both in a fill
 * and on request. The table reaches back to the page through callbacks for the flag, the document
 * and the log.
 */
#include "app/pages/base/controlsHolder.h"

#include "app/controls/small/requiredIcon.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ShellDocumentWindow.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/Log.h"

#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/windows/Window.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

using Face = controlTable::Face;

controlsHolder::controlsHolder() = default;

controlsHolder::~controlsHolder() = default;

void controlsHolder::updateRequiredFields(bool animate)
{
    updateMarks(animate);
    Event_updateRequiredFields(animate);
}

ShellDocumentWindow* controlsHolder::scriptEditor() const
{
    return dynamic_cast<ShellDocumentWindow*>(trueWindow());
}

std::shared_ptr<kestrixDocument> controlsHolder::document() const
{
    ShellDocumentWindow* window = scriptEditor();
    // dynamic_cast gives null both for a page in no window and for one in a window of another
    // kind, so both raise here. A document window that has no document yet passes, and callers
    // must expect a null result.
    if (!window)
        throw kx::NilObjectException(QStringLiteral("controlsHolder.document: %1 is in no document window").arg(pageName()));
    return window->document();
}

void controlsHolder::displayData(const std::shared_ptr<kestrixDocument>& document)
{
    updating = true;
    try {
        if (document)
            m_table.fill(*document);
        else
            m_table.forgetDocument();
        // Raised for a null document too, so handlers must accept one. A type mismatch thrown here
        // also skips the marks and the event below.
        Event_displayData(document);
        updateMarks(false);
        Event_updateRequiredFields(false);
    } catch (const kx::TypeMismatchException& error) {
        // Left set, updating would keep every handler of the page from
        // writing again; the window's build goes on with the next page.
        updating = false;
        logUnreadableValue(error);
        return;
    } catch (...) {
        updating = false;
        throw;
    }
    updating = false;
}

void controlsHolder::updateLayout()
{
    Event_updateLayout();
}

void controlsHolder::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    Q_UNUSED(name)
    Q_UNUSED(value)
    Q_UNUSED(sender)
}

void controlsHolder::setFieldWidth(kx::ui::Control* control, int width)
{
    if (!control || control->width() == width)
        return;
    // Held until the function returns, so it outlives the width change; the control is registered
    // while it still has its old width.
    std::shared_ptr<TWControlAnimator> animator;
    if (!updating && Tarnkit::animationUse()) {
        animator = TWControlAnimator::currentAnimator();
        animator->register_(control, 0);
    }
    control->setWidth(width);
}

void controlsHolder::setRight(kx::ui::Control* container, int right)
{
    // With the left edge at 20 and right at 300 the target width is 280; a container already that
    // wide is left alone.
    if (!container || container->width() == right - container->left())
        return;
    std::shared_ptr<TWControlAnimator> animator;
    if (!updating) {
        animator = TWControlAnimator::currentAnimator();
        if (auto* asContainer = dynamic_cast<kx::ui::ContainerControl*>(container))
            animator->register_(asContainer, 0);
        else
            animator->register_(container, 0);
    }
    container->setWidth(right - container->left());
}

// ---- the control table ----

void controlsHolder::addToTable(Face face, Binding binding)
{
    m_table.add(std::move(face), std::move(binding));
}

void controlsHolder::bind(const std::vector<kx::ui::RadioButton*>& members, Binding binding)
{
    addToTable(controlFace<std::vector<kx::ui::RadioButton*>>::of(members), std::move(binding));
}

std::function<void()> controlsHolder::handler(const QString& name) const
{
    return m_table.handler(name);
}

// ---- required-field marks ----

void controlsHolder::requireMark(RequiredMark mark)
{
    m_marks.push_back(std::move(mark));
}

void controlsHolder::updateMarks(bool animate)
{
    if (m_marks.empty())
        return;
    // One transaction for every mark and field of the pass.
    std::shared_ptr<TWControlAnimator> animator;
    if (animate)
        animator = TWControlAnimator::currentAnimator();
    for (const RequiredMark& row : m_marks) {
        if (!row.mark)
            continue;
        // A row with no missing test hides its mark. The mark's position is read further down,
        // after its visibility and tooltip are set.
        row.mark->visible(row.missing ? row.missing() : false);
        if (row.tooltip)
            row.mark->setHelpTag(row.tooltip());
        if (!row.field)
            continue;
        // With the mark at 300 and the field's left edge at 20, both fits give a width of 280.
        // They differ in animation: only setFieldWidth asks whether the interface may animate.
        if (row.fit == Fit::Right)
            setRight(row.field, row.mark->position());
        else
            setFieldWidth(row.field, row.mark->position() - row.field->left());
    }
}

// ---- the frame ----

pageFrame& controlsHolder::makeFrame(const pageFrame::Design& design)
{
    // A second call destroys the earlier frame once the new one is built, so references returned
    // before it dangle.
    m_frame = std::make_unique<pageFrame>(*this, design);
    return *m_frame;
}

// ---- events ----

void controlsHolder::Event_Open()
{
    TWStackViewItem::Event_Open();
    Event_pageOpen();
    // Raises the event directly, as the resize handlers do, so an override of updateLayout() does
    // not run on these paths.
    Event_updateLayout();
}

void controlsHolder::Event_Close()
{
    // Comes before the close handlers, so they run with the page already off the bus.
    twNotificationCenter::stopListening(this);
    TWStackViewItem::Event_Close();
    Event_pageClose();
}

void controlsHolder::Event_Resized()
{
    TWStackViewItem::Event_Resized();
    Event_updateLayout();
}

void controlsHolder::Event_Resizing()
{
    TWStackViewItem::Event_Resizing();
    Event_updateLayout();
}

void controlsHolder::Event_collapsedChanged(bool collapsed)
{
    if (m_frame)
        m_frame->collapsedChanged(collapsed);
    TWStackViewItem::Event_collapsedChanged(collapsed);
}

// ---- the log ----

QString controlsHolder::pageName() const
{
    if (!identifier.isEmpty())
        return identifier;
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangled name is allocated with malloc, so it is copied into the QString and then
    // released with free, which accepts null. When demangling fails, the raw type name is used.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name;
}

void controlsHolder::logUnreadableValue(const kx::RuntimeException& error) const
{
    // The three-argument arg() fills all places in one pass, so a "%1" inside the error message
    // stays as it is.
    Tarnkit::log(QStringLiteral("controlsHolder.displayData %1: %2: %3").arg(pageName(), error.className(), error.message()));
}
