// The document window's side of its parts: what they ask of the window they
// are on (its title, its open state, its document and mode, its bus
// listener), answered here so that no part holds the window itself. Only the
// window's own source files include it.
#pragma once

#include "app/document/window/documentMenus.h"
#include "app/document/window/documentProgressPane.h"
#include "app/document/window/documentSaving.h"
#include "app/document/window/documentSidebar.h"
#include "app/document/window/documentStartView.h"

class scriptEditorV4RG2;

class scriptEditorV4RG2Hosts : public documentSavingHost,
                               public documentPaneHost,
                               public documentSidebarHost,
                               public documentMenusHost,
                               public documentStartHost {
public:
    explicit scriptEditorV4RG2Hosts(scriptEditorV4RG2& window) : m_window(window) {}

    kx::ui::Window& window() override;

    // ---- documentSavingHost ----
    QString title() const override;
    void setTitle(const QString& title) override;
    QWidget* modalParent() const override;
    void bindNativeDocument(kx::ns::Handle document) override;

    // ---- documentPaneHost ----
    twNotificationCenter::ListenerReferencePtr listenerReference() override;
    std::int64_t sharingDelegate() const override;

    // ---- documentSidebarHost ----
    void channelChanged() override;
    void teamChanged() override;
    void filesDropped(const kx::Variant& files, const kx::Variant& sender) override;

    // ---- documentMenusHost ----
    std::int64_t mode() const override;
    bool editsDocument() const override;
    void showLog() override;
    void handleDroppedFiles(const std::vector<kx::FileItem>& files) override;
    void takeDictionaryEdit() override;

    // ---- documentStartHost ----
    void closeSplashScreen() override;
    void setDocument(std::shared_ptr<kestrixDocument> document) override;
    void setSourceApp(std::shared_ptr<TWSourceApplication> app) override;
    void setUploadOnlyMode() override;

private:
    scriptEditorV4RG2& m_window;
};
