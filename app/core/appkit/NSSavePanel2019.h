// A native save panel shown as a sheet on a window, which hands the chosen
// file to a callback later, from the main loop, once the sheet has ended.
// Panels whose sheet is up stay alive by themselves (waitingArea); an OK
// answer queues the callback (responses) and a delivery run 2 ms later hands
// out everything queued by then, first answered first. Cancel calls nothing.
//
// Each queued answer leaves the queue before its callback runs, so a callback
// that throws is never called again and holds back nothing: the answers
// behind it go out in another run, scheduled at once, and the error goes to
// the application's handling of uncaught errors.
#pragma once

#include "shared/bridge/OSObject.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Object.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace kx::ui {
class Control;
class Window;
}

class NSSavePanelAccessoryView;

class NSSavePanel2019 : public Foundation::OSObject, public std::enable_shared_from_this<NSSavePanel2019> {
public:
    using savePanelCallBack = std::function<void(const kx::FileItem& file, const std::shared_ptr<NSSavePanel2019>& panel)>;
    // (callback, (file, panel))
    using Response = std::pair<savePanelCallBack, std::pair<kx::FileItem, std::shared_ptr<NSSavePanel2019>>>;

    // A new native panel ("savePanel" of the class "NSSavePanel"), retained.
    NSSavePanel2019();
    // Wraps a native panel (retained when `retain`).
    NSSavePanel2019(kx::ns::Object* handle, bool retain);
    // Detaches the accessory view; the base releases the panel.
    ~NSSavePanel2019() override;

    // Shows the panel as a sheet on the top-level window of the window or
    // view; returns at once. The callback is required.
    virtual void showWithin(kx::ui::Window& window, savePanelCallBack callback);
    virtual void showWithin(kx::ui::Control& view, savePanelCallBack callback);
    virtual void close();

    virtual void allowedFileTypes(const QStringList& types);
    virtual QStringList allowedFileTypes() const;
    // An empty list leaves the panel's tag names as they were.
    virtual void tagNames(const QStringList& names);
    virtual QStringList tagNames() const;

    bool canChooseDirectories() const;
    void setCanChooseDirectories(bool value);
    bool canCreateDirectories() const;
    void setCanCreateDirectories(bool value);
    bool canSelectHiddenExtension() const;
    void setCanSelectHiddenExtension(bool value);
    bool extensionHidden() const;
    void setExtensionHidden(bool value);
    // A null item when the panel has no folder.
    kx::FileItem InitialDirectory() const;
    // Only a folder that exists changes the panel's.
    void setInitialDirectory(const kx::FileItem& folder);
    QString PromptText() const;
    void setPromptText(const QString& text);
    bool showsHiddenFiles() const;
    void setShowsHiddenFiles(bool value);
    QString suggestedFileName() const;
    void setSuggestedFileName(const QString& name);
    QString Title() const;
    void setTitle(const QString& title);
    // Borrowed from the panel (not retained); nil when none is set.
    kx::ns::Object* allowedFileTypesNSArray() const;
    void setAllowedFileTypesNSArray(kx::ns::Object* array);
    QString ActionButtonCaption() const;
    void setActionButtonCaption(const QString& caption);
    bool allowsOtherFileTypes() const;
    void setAllowsOtherFileTypes(bool value);
    bool showsTagField() const;
    void setShowsTagField(bool value);
    kx::ns::Object* tagNamesNSArray() const;
    void setTagNamesNSArray(kx::ns::Object* array);
    // Nil once the view has gone.
    NSSavePanelAccessoryView* accessoryView() const;
    // Attaches the view (required): it learns its panel, and its current
    // superview is kept to give it back to.
    void setAccessoryView(NSSavePanelAccessoryView& view);

    const savePanelCallBack& cDelegate() const { return m_cDelegate; }

    // Shared state: panels whose sheet is up, and answers waiting for delivery.
    static QList<std::shared_ptr<NSSavePanel2019>>& waitingArea();
    static QList<Response>& responses();
    // Delivers every queued answer, first answered first.
    static void distributeResponses();

    // The sheet's end, with the modal response (1 OK).
    void completionHandler(qint64 response);

private:
    void showOn(std::int64_t window, savePanelCallBack callback);
    void removeAccessoryView();
    bool flag(const char* selector) const;
    void setFlag(const char* selector, bool value);
    QString text(const char* selector) const;
    void setText(const char* selector, const QString& value);
    static QStringList texts(kx::ns::Object* array);
    static kx::ns::Ref<kx::ns::Object> arrayOf(const QStringList& texts);

    savePanelCallBack m_cDelegate;
    NSSavePanelAccessoryView* m_maccessoryView = nullptr;
    std::weak_ptr<kx::ui::Control> m_accessoryGuard;
};
