// The document window's side of its parts: what they ask of the window they
// are on (its title, its open state, its document and mode, its bus
// listener), answered here so that no part holds the window itself. Only the
// window's own source files include it.
#pragma once

#include "app/document/window/documentProgressPane.h"
#include "app/document/window/documentSaving.h"
#include "app/document/window/documentSidebar.h"
#include "app/document/window/documentStartView.h"
#include "app/document/window/scriptEditorV4RG2.h"

class scriptEditorV4RG2::partHosts : public documentSavingHost,
                                     public documentPaneHost,
                                     public documentSidebarHost,
                                     public documentStartHost {
public:
    explicit partHosts(scriptEditorV4RG2& window) : m_window(window) {}

    kx::ui::Window& window() override { return m_window; }

    // ---- documentSavingHost ----
    QString title() const override { return m_window.title(); }
    void setTitle(const QString& title) override { m_window.setTitle(title); }
    QWidget* modalParent() const override { return m_window.widget(); }
    void bindNativeDocument(kx::ns::Handle document) override;

    // ---- documentPaneHost ----
    twNotificationCenter::ListenerReferencePtr listenerReference() override;
    std::int64_t sharingDelegate() const override;
    void jobEnded(const kxdProgressItem& job) override;

    // ---- documentSidebarHost ----
    void channelChanged() override { m_window.channelChanged(); }
    void teamChanged() override;
    void filesDropped(const kx::Variant& files, const kx::Variant& sender) override;

    // ---- documentStartHost ----
    void closeSplashScreen() override;
    void setDocument(std::shared_ptr<kestrixDocument> document) override { m_window.setDocument(std::move(document)); }
    void setSourceApp(std::shared_ptr<TWSourceApplication> app) override { m_window.setSourceApp(std::move(app), true, true); }
    void setUploadOnlyMode() override { m_window.setMode(uploadOnly); }

private:
    scriptEditorV4RG2& m_window;
};
