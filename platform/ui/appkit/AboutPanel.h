// The application's standard About panel (orderFrontStandardAboutPanelWith-
// Options: of the application object): one shared window, made on first use
// and brought to the front by every later call, that shows an application's
// icon, its name, "Version <ApplicationVersion> (<Version>)", its credits and
// its copyright, each from the options given.
//
// Options are message values under the system's keys: "ApplicationIcon" (an
// NSImage), "ApplicationName", "ApplicationVersion", "Version", "Copyright"
// (texts) and "Credits" (an NSAttributedString, styled when it was read from
// a file). A missing icon shows the generic application icon; missing or
// empty credits hide the credits area; a missing version leaves its part
// out of the version line. Nothing is read from the running program itself:
// the panel shows another application's About box (the settings pages'
// preview).
#pragma once

#include "platform/ui/windows/Window.h"

#include <QString>
#include <QVariantMap>

namespace kx::ui {
class ImageWell;
class Label;
class TextArea;
}

namespace kx::ui::appkit {

class AboutPanel : public kx::ui::Window {
public:
    AboutPanel();

    // Fills the shared panel from the options and brings it to the front.
    static AboutPanel& orderFront(const QVariantMap& options);
    // The shared panel while it is open; null otherwise.
    static AboutPanel* shown();

    // The version line for the two version texts.
    static QString versionLine(const QString& applicationVersion, const QString& version);

    void fill(const QVariantMap& options);

    ImageWell* icon() const { return m_icon; }
    Label* name() const { return m_name; }
    Label* version() const { return m_version; }
    TextArea* credits() const { return m_credits; }
    Label* copyright() const { return m_copyright; }

private:
    void layOut(bool withCredits, int copyrightLines);

    ImageWell* m_icon = nullptr;
    Label* m_name = nullptr;
    Label* m_version = nullptr;
    TextArea* m_credits = nullptr;
    Label* m_copyright = nullptr;
};

} // namespace kx::ui::appkit
