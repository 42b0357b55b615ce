// The framework's HTML view over Qt WebEngine: a browser view that runs the
// pages' scripts. Its handle is a "WKWebView" (see NativeWebView.h).
//
// Events: CancelLoad before every main-frame navigation (links, loads by
// code, history moves, and requests for a new window, which load here) —
// true cancels it, and no Error follows; DocumentBegin and DocumentComplete
// around each document; Error with the platform's numbers (LoadErrors.h);
// TitleChanged after the document that set the title completed. A page
// loaded as text reports its base file's address throughout.
//
// Local files: a file page reads only under the folder last granted to the
// view (loadFileWithReadAccess), a page loaded as text under that folder or
// else its base file's folder, a file loaded by address under its own folder.
// Downloads are refused.
//
// Operations called before the control is placed wait until it is.
#pragma once

#include <optional>

#include "platform/core/FileItem.h"
#include "platform/foundation/Error.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/menus/MenuResponder.h"

#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWebEngineView;
class QWebEnginePage;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;

namespace kx::ui {

namespace web {
class ReadAccess;
class ViewerPage;
} // namespace web

class HTMLViewer : public Control {
public:
    HTMLViewer();
    ~HTMLViewer() override;

    // What a program that shows web views does in main before its
    // QApplication: shared GL contexts and the view's own URL scheme. Pages
    // see the dark appearance ("prefers-color-scheme: dark") when `dark` says
    // so, by default when the system appearance is dark at this moment: the
    // web engine takes its colour scheme once, at its start, so a later
    // switch shows in the window's controls but not in its pages.
    // It also decides the engine's sandbox (prepareSandbox) for this
    // process's effective user.
    static void prepareApplication(std::optional<bool> dark = std::nullopt);
    // Chromium refuses to start as root with its sandbox on and takes the
    // whole program down: for the effective user 0 the sandbox is turned off
    // (QTWEBENGINE_DISABLE_SANDBOX, read when the first engine object starts,
    // so this runs before it); for every other user it stays on. A setting the
    // user made already is left alone. Whether it turned it off.
    static bool prepareSandbox(unsigned effectiveUser);

    // ---- loading ----
    void LoadURL(const QString& url);
    // Shows the text as a page whose relative references resolve against the
    // base file (which need not exist).
    void LoadPage(const QString& text, const kx::FileItem& baseFile);
    // Loads a local page and lets it read every file under the folder.
    void loadFileWithReadAccess(const kx::FileItem& page, const kx::FileItem& folder);
    void GoBack();
    void GoForward();
    bool CanGoBack() const;
    bool CanGoForward() const;
    // The address of the document shown or loading, as the events report it.
    QString url() const;
    QString title() const { return m_title; }
    // The folder file pages may read under now; empty before any file page.
    QString readAccessFolder() const;

    // Local only: the page requests nothing but local files (under the
    // granted folder) and its own pages; web links still reach CancelLoad.
    bool localOnly() const { return m_localOnly; }
    void setLocalOnly(bool localOnly);

    // ---- zoom: the page zoom and the text zoom are separate factors ----
    // Kept as given (also 0 or below); the view shows their product, within
    // what the engine can show.
    double pageZoom() const { return m_pageZoom; }
    void setPageZoom(double zoom);
    double textZoom() const { return m_textZoom; }
    void ZoomTextIn();
    void ZoomTextOut();
    // The factor the engine shows now.
    double effectiveZoom() const;

    // ---- scripts ----
    // The result (JSON-like values) or the error; exactly one of them is set
    // unless the script's value is undefined. The error's domain is
    // "WKErrorDomain", code 4, and its debugDescription the exception's text.
    using ScriptCompletion = std::function<void(const QVariant& result, const kx::ns::Ref<kx::ns::Error>& error)>;
    // Runs the script in the page, on the main thread; the completion comes
    // later from the event loop (never when the view is gone by then).
    void evaluateJavaScript(const QString& script, ScriptCompletion completion = {});
    // The text an error of evaluateJavaScript carries (any other error: its description).
    static QString debugDescription(const kx::ns::Error& error);

    // ---- look ----
    // False: the page's own background is transparent, what lies beneath shows.
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);

    // ---- edit commands (the Edit menu's, for the focused view) ----
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    void SelectAll();
    void Undo();

    // The widget (nullptr until placed).
    QWebEngineView* view() const;

    // ---- events ----
    Event<bool(Control&, const QString& url)> CancelLoad{this, "CancelLoad"};
    Event<void(Control&, const QString& url)> DocumentBegin{this, "DocumentBegin"};
    Event<void(Control&, const QString& url)> DocumentComplete{this, "DocumentComplete"};
    Event<void(Control&, int errorNumber, const QString& errorMessage)> Error{this, "Error"};
    Event<void(Control&, const QString& title)> TitleChanged{this, "TitleChanged"};

    virtual bool Event_CancelLoad(const QString& url) { return CancelLoad.raise(*this, url); }
    virtual void Event_DocumentBegin(const QString& url) { DocumentBegin.raise(*this, url); }
    virtual void Event_DocumentComplete(const QString& url) { DocumentComplete.raise(*this, url); }
    virtual void Event_Error(int errorNumber, const QString& errorMessage) { Error.raise(*this, errorNumber, errorMessage); }
    virtual void Event_TitleChanged(const QString& title) { TitleChanged.raise(*this, title); }

    // ---- menu ----
    bool handlesMenu(const QString& name) const override;
    bool menuAction(MenuItem& item) override;

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void widgetDestroying() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<HTMLViewer>(); }
    void copyDesignFrom(const Control& other) override;

private:
    friend class web::ViewerPage;

    // Runs now when placed, else when the widget is made.
    void whenPlaced(std::function<void()> operation);
    void startLoad(const QUrl& url);
    void forgetTextPage();
    // Asked by the page before a main-frame navigation; true lets it go on.
    bool navigationRequested(const QUrl& url, bool redirect);
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void titleChanged(const QString& title);
    void newWindowRequested(QWebEngineNewWindowRequest& request);
    void raiseTitle(const QString& title);
    // The address a URL of the engine is reported as.
    QUrl reported(const QUrl& url) const;
    static QString text(const QUrl& url);
    void applyZoom();
    void applyBackground();
    void triggerEdit(int action);

    // Both go with the widget, which its window may delete first.
    QPointer<web::ViewerPage> m_page;
    QPointer<web::ReadAccess> m_access;
    std::vector<std::function<void()>> m_pending;

    // The page loaded as text: its base file's address, and where the engine has it.
    QUrl m_textBase;
    QUrl m_textAddress;
    // Every large text page this view showed (history may return to them).
    QList<QUrl> m_largePages;
    // The folder loadFileWithReadAccess granted last.
    QString m_grantedFolder;

    QString m_currentUrl;
    QString m_title;
    QString m_pendingTitle;
    bool m_loading = false;
    // The engine's address of the document loading now.
    QUrl m_loadingUrl;
    bool m_titleWaiting = false;
    // The navigation CancelLoad refused; its abort is no error.
    QUrl m_refused;

    double m_pageZoom = 1.0;
    double m_textZoom = 1.0;
    bool m_drawsBackground = true;
    bool m_localOnly = false;
};

} // namespace kx::ui
