// A note in a progress list: a small icon, a one-line message and an optional
// wrapped explanation, as high as the explanation needs. The icon is kept
// until the row opens, when the icon well takes it over.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include "platform/foundation/Object.h"

#include <memory>

class iconWell;

namespace kx::ui {
class Label;
}

class progressMessage : public TWStackViewItem {
public:
    progressMessage(const QString& message, const QString& explanation, kx::ns::Object* icon);
    ~progressMessage() override;

    virtual kx::ui::Label* message() const { return mMessage; }
    virtual kx::ui::Label* explaination() const { return mExplanation; }
    iconWell* rowIcon() const { return mRowIcon; }

    // The stored image (one reference held by the row until it closes).
    kx::ns::Object* icon() const { return micon; }
    void icon(kx::ns::Object* image);

    // The run a caution row is about, so that the run's later outcome can
    // replace or withdraw it; held weakly, so a row outlives its run as a
    // plain note.
    void setAbout(std::weak_ptr<const void> run) { m_about = std::move(run); }
    bool isAbout(const void* run) const { return run && m_about.lock().get() == run; }

    virtual void message_Open();
    // Fits the row to its explanation; a list holding it lays out at its next paint.
    virtual void updateHeight();

    void Event_Open() override;
    void Event_Close() override;

private:
    iconWell* mRowIcon = nullptr;
    kx::ui::Label* mMessage = nullptr;
    kx::ui::Label* mExplanation = nullptr;
    kx::ns::Object* micon = nullptr;
    std::weak_ptr<const void> m_about;
};
