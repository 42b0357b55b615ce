// A native open panel shown as a sheet on a window, which hands the chosen
// files to a callback later, from the main loop, once the sheet has ended.
// Panels whose sheet is up stay alive by themselves (waitingArea); an OK
// answer queues the callback (responses) and a delivery run 2 ms later hands
// out everything queued by then, first answered first. Cancel calls nothing.
//
// Each queued answer leaves the queue before its callback runs, so a callback
// that throws is never called again and holds back nothing: the answers
// behind it go out in another run, scheduled at once, and the error goes to
// the application's handling of uncaught errors.
//
// Every property reads and writes the native panel; the wrapper keeps none.
#pragma once

#include "shared/bridge/OSObject.h"

#include "platform/core/FileItem.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <tuple>

namespace kx::ui {
class Control;
class Window;
} // namespace kx::ui

class NSOpenPanel : public Foundation::OSObject, public std::enable_shared_from_this<NSOpenPanel> {
public:
    using openPanelCallBack = std::function<void(const QList<kx::FileItem>& files, const std::shared_ptr<NSOpenPanel>& panel)>;
    // (callback, files, panel)
    using Response = std::tuple<openPanelCallBack, QList<kx::FileItem>, std::shared_ptr<NSOpenPanel>>;

    // A new native panel ("openPanel" of the class "NSOpenPanel"), retained.
    NSOpenPanel();

    // Shows the panel as a sheet on the true window of the window or the
    // control; returns at once. A control in no window raises the nil-object
    // error and shows nothing.
    virtual void showWithin(kx::ui::Window& window, openPanelCallBack callback);
    virtual void showWithin(kx::ui::Control& view, openPanelCallBack callback);

    // The sheet's end, with the modal response (1 OK).
    void completionHandler(qint64 result);
    // Delivers every queued answer, first answered first.
    static void distributeResponses();

    static QList<std::shared_ptr<NSOpenPanel>>& waitingArea();
    static QList<Response>& responses();
    const openPanelCallBack& cDelegate() const { return m_cDelegate; }

    bool canChooseDirectories() const;
    void setCanChooseDirectories(bool value);
    bool canChooseFiles() const;
    void setCanChooseFiles(bool value);
    bool resolvesAliases() const;
    void setResolvesAliases(bool value);
    bool allowsMultipleSelection() const;
    void setAllowsMultipleSelection(bool value);
    bool canDownloadUbiquitousContents() const;
    void setCanDownloadUbiquitousContents(bool value);
    bool showsHiddenFiles() const;
    void setShowsHiddenFiles(bool value);
    QString ActionButtonCaption() const;
    void setActionButtonCaption(const QString& caption);
    QString PromptText() const;
    void setPromptText(const QString& text);
    QString Title() const;
    void setTitle(const QString& title);
    // A null item when the panel has no folder.
    kx::FileItem InitialDirectory() const;
    // A null or missing folder changes nothing.
    void setInitialDirectory(const kx::FileItem& folder);

private:
    void showOn(std::int64_t window, openPanelCallBack callback);
    bool flag(const char* selector) const;
    void setFlag(const char* selector, bool value);
    QString text(const char* selector) const;
    void setText(const char* selector, const QString& value);

    openPanelCallBack m_cDelegate;
};
