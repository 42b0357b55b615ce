/*
 * Shows web pages through Qt WebEngine and turns the engine's reports into the control's own
 * events for begin, completion, error and title. Loads and scripts asked for before the native
 * widget exists wait in a queue that is run once it does. A navigation first passes the cancel
 * event; the refused address and the load in flight are remembered so that later reports can be
 * dropped or matched. The views share one engine profile, and prepareApplication has to run before
 * the application object is made.
 */
#include "platform/ui/web/HTMLViewer.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/web/LoadErrors.h"
#include "platform/ui/web/NativeWebView.h"
#include "platform/ui/web/PageScheme.h"
#include "platform/ui/web/ReadAccess.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>

#include <unistd.h>

namespace kx::ui {

namespace web {

// The page of a view: asks the view before each main-frame navigation.
class ViewerPage : public QWebEnginePage {
public:
    // The viewer is a plain pointer that the page does not own. The viewer has to call
    // detachViewer before it goes, because the page can live longer.
    ViewerPage(QWebEngineProfile* profile, HTMLViewer* viewer, QObject* parent)
        : QWebEnginePage(profile, parent), m_viewer(viewer)
    {
    }
    void detachViewer() { m_viewer = nullptr; }
    HTMLViewer* viewer() const { return m_viewer; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Subframes load without asking, and so does a page whose viewer has been detached.
        // Returning false makes the engine drop the navigation.
        if (!isMainFrame || !m_viewer)
            return true;
        return m_viewer->navigationRequested(url, type == NavigationTypeRedirect);
    }

private:
    HTMLViewer* m_viewer;
};

} // namespace web

namespace {

// Beyond this much UTF-8 a page given as text could outgrow setHtml's 2 MB
// data URL once percent-encoded; it goes through the page scheme instead.
constexpr qsizetype kLargestInlinePage = 600 * 1024;
// The engine's limits of its zoom factor.
constexpr double kLeastZoom = 0.25;
constexpr double kMostZoom = 5.0;
// Multiplies or divides per step: two steps in from 1.0 give 1.44.
constexpr double kTextZoomStep = 1.2;

const QString kScriptErrorDomain = QStringLiteral("WKErrorDomain");
constexpr std::int64_t kScriptExceptionCode = 4;
const QString kDebugDescriptionKey = QStringLiteral("NSDebugDescription");

struct Engine {
    QWebEngineProfile* profile = nullptr;
    web::PageScheme* scheme = nullptr;
};

// One profile for every view: off the record (nothing written to the home
// folder), with the page scheme installed and downloads refused.
Engine& engine()
{
    // Built on first use, which needs the application object to exist because it becomes the
    // profile's parent.
    static Engine shared;
    if (!shared.profile) {
        web::PageScheme::registerScheme();
        shared.profile = new QWebEngineProfile(QCoreApplication::instance());
        shared.scheme = new web::PageScheme(shared.profile);
        shared.profile->installUrlSchemeHandler(web::PageScheme::schemeName(), shared.scheme);
        QObject::connect(shared.profile, &QWebEngineProfile::downloadRequested, shared.profile,
                         [](QWebEngineDownloadRequest* download) { download->cancel(); });
        // The profile dies with the application while this static lives on; clearing both pointers
        // keeps later callers from using deleted objects.
        QObject::connect(shared.profile, &QObject::destroyed, [] { shared = Engine{}; });
    }
    return shared;
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

HTMLViewer::HTMLViewer()
{
    setFrame(0, 0, 400, 300);
    web::webViewClass();
}

// The page is detached first, so late signals no longer reach this object. Large text pages sit in
// the shared scheme, which outlives the view, and would pile up there if they were not removed.
HTMLViewer::~HTMLViewer()
{
    if (m_page)
        m_page->detachViewer();
    if (Engine& shared = engine(); shared.scheme)
        for (const QUrl& page : m_largePages)
            shared.scheme->removePage(page);
}

// Chromium does not start its sandbox as root, so it is turned off for effective user 0. A
// variable that is already set, whatever its value, is left alone. True means that this call
// changed the environment.
bool HTMLViewer::prepareSandbox(unsigned effectiveUser)
{
    if (effectiveUser != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}

void HTMLViewer::prepareApplication(std::optional<bool> dark)
{
    prepareSandbox(::geteuid());
    // The engine's start-up report (its flags and graphics) is for Qt's own
    // developers; a user's QT_LOGGING_RULES still brings it back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // Qt heeds this attribute only when it is set before the application object exists; the scheme
    // registration below has the same limit.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    web::PageScheme::registerScheme();
    // A given value wins; otherwise the system's setting decides.
    const bool useDark = dark.value_or(Theme::readSystemSettings().dark);
    if (useDark) {
        // Read by the engine when it starts. Flags that are already there are kept: "--foo"
        // becomes "--foo --force-dark-mode".
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--force-dark-mode"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? flags : flags + ' ') + "--force-dark-mode");
    }
}

void HTMLViewer::setLocalOnly(bool localOnly)
{
    // Kept in the member as well, since createWidget hands it to the access object of a page made
    // later.
    m_localOnly = localOnly;
    if (m_access)
        m_access->setLocalOnly(localOnly);
}

// ---- widget ----

QWidget* HTMLViewer::createWidget(QWidget* parent)
{
    auto* view = new QWebEngineView(parent);
    auto* page = new web::ViewerPage(engine().profile, this, view);
    // Its child, so it lasts as long as the page's own teardown.
    auto* access = new web::ReadAccess(page);
    // Set before the interceptor is installed, so the first request already meets the right rule.
    access->setLocalOnly(m_localOnly);
    page->setUrlRequestInterceptor(access);
    view->setPage(page);
    m_access = access;
    m_page = page;
    // The page may outlive this control by a turn of the loop (deleted later).
    QObject::connect(page, &QWebEnginePage::loadingChanged, view, [this, page](const QWebEngineLoadingInfo& info) {
        // viewer() is null after detachViewer, so this test stops a late signal before it touches
        // the control.
        if (page->viewer() == this)
            loadingChanged(info);
    });
    QObject::connect(page, &QWebEnginePage::titleChanged, view, [this, page](const QString& title) {
        if (page->viewer() == this)
            titleChanged(title);
    });
    QObject::connect(page, &QWebEnginePage::newWindowRequested, view, [this, page](QWebEngineNewWindowRequest& request) {
        if (page->viewer() == this)
            newWindowRequested(request);
    });
    return view;
}

QString HTMLViewer::nativeClassName() const
{
    return web::webViewClass()->name();
}

void HTMLViewer::widgetCreated()
{
    web::bindViewer(handle(), this);
    // Copied now, because the control may be gone by the time the widget's destroyed signal
    // arrives.
    const kx::ns::Handle bound = handle();
    QObject::connect(widget(), &QObject::destroyed, [bound] { web::unbindViewer(bound); });
    applyBackground();
    applyZoom();
    // Taken out of the member first, so the loop does not depend on what an operation does to
    // m_pending. They run in the order they were asked for: a script queued after a load still
    // follows it.
    const auto pending = std::move(m_pending);
    m_pending.clear();
    for (const auto& operation : pending)
        operation();
}

// Puts the control back into its state without a page: new loads queue again, and url falls back
// to the last address noted.
void HTMLViewer::widgetDestroying()
{
    web::unbindViewer(handle());
    if (m_page)
        m_page->detachViewer();
    m_page = nullptr;
    m_access = nullptr;
    m_loading = false;
}

// Takes over settings, not state: the loaded page, its title and the zoom are not copied here.
void HTMLViewer::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* viewer = dynamic_cast<const HTMLViewer*>(&other))
    {
        m_drawsBackground = viewer->m_drawsBackground;
        m_localOnly = viewer->m_localOnly;
    }
}

QWebEngineView* HTMLViewer::view() const
{
    return qobject_cast<QWebEngineView*>(widget());
}

// Runs the operation at once when there is a page, otherwise later from widgetCreated. Operations
// must therefore capture their arguments by value and look up m_page and m_access when they run.
void HTMLViewer::whenPlaced(std::function<void()> operation)
{
    if (m_page)
        operation();
    else
        m_pending.push_back(std::move(operation));
}

// ---- loading ----

void HTMLViewer::LoadURL(const QString& url)
{
    const QUrl address(url);
    whenPlaced([this, address] {
        // Otherwise reported would go on giving the base of an earlier text page for data
        // addresses.
        m_textBase.clear();
        // A file given by address reads beside itself.
        if (address.isLocalFile())
            m_access->grant(folderOf(address.toLocalFile()));
        startLoad(address);
    });
}

void HTMLViewer::LoadPage(const QString& text, const kx::FileItem& baseFile)
{
    // Made absolute now, as a relative path could mean another file if the working folder changes
    // before the operation runs.
    const QString basePath = QFileInfo(baseFile.nativePath()).absoluteFilePath();
    whenPlaced([this, text, basePath] {
        m_textBase = QUrl::fromLocalFile(basePath);
        // A folder granted through loadFileWithReadAccess holds for later text pages too; without
        // one, the page may read the folder of its base file.
        m_access->grant(m_grantedFolder.isEmpty() ? folderOf(basePath) : m_grantedFolder);
        const QByteArray html = text.toUtf8();
        // Percent-encoding can triple a byte, so the limit of 614400 bytes grows to 1843200 at
        // worst and stays under 2 MB.
        if (html.size() > kLargestInlinePage) {
            m_textAddress = engine().scheme->addPage(html, basePath, m_access);
            // Noted for the destructor, which removes these pages from the shared scheme.
            m_largePages.append(m_textAddress);
            startLoad(m_textAddress);
        } else {
            m_textAddress.clear();
            m_page->setHtml(text, m_textBase);
        }
    });
}

void HTMLViewer::loadFileWithReadAccess(const kx::FileItem& page, const kx::FileItem& folder)
{
    const QString pagePath = QFileInfo(page.nativePath()).absoluteFilePath();
    const QString folderPath = QFileInfo(folder.nativePath()).absoluteFilePath();
    whenPlaced([this, pagePath, folderPath] {
        m_textBase.clear();
        // Remembered beyond this load, because LoadPage prefers it to the folder of its own base
        // file.
        m_grantedFolder = folderPath;
        m_access->grant(folderPath);
        startLoad(QUrl::fromLocalFile(pagePath));
    });
}

void HTMLViewer::startLoad(const QUrl& url)
{
    m_page->load(url);
}

QString HTMLViewer::url() const
{
    // The engine's address follows moves within the document (a new hash),
    // which begin no document.
    if (m_page && m_page->url().isValid() && !m_page->url().isEmpty())
        return text(reported(m_page->url()));
    // Reached before the widget exists, after it is gone, or while the page has no address yet.
    return m_currentUrl;
}

QString HTMLViewer::readAccessFolder() const
{
    return m_access ? m_access->grantedFolder() : QString();
}

void HTMLViewer::GoBack()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Back);
}

void HTMLViewer::GoForward()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Forward);
}

bool HTMLViewer::CanGoBack() const
{
    return m_page && m_page->history()->canGoBack();
}

bool HTMLViewer::CanGoForward() const
{
    return m_page && m_page->history()->canGoForward();
}

// Gives the address the application knows. A text page loaded by setHtml has a data address in the
// engine and is reported as its base file; other addresses go through the page scheme's mapping.
QUrl HTMLViewer::reported(const QUrl& url) const
{
    if (url.scheme() == QLatin1String("data") && m_textBase.isValid())
        return m_textBase;
    return web::PageScheme::fileUrlOf(url);
}

QString HTMLViewer::text(const QUrl& url)
{
    return QString::fromUtf8(url.toEncoded());
}

bool HTMLViewer::navigationRequested(const QUrl& url, bool redirect)
{
    const QString address = text(reported(url));
    // Stays false when the handler gives no answer, so the navigation then goes ahead.
    bool cancel = false;
    Application::atBoundary([&] { cancel = Event_CancelLoad(address); });
    if (cancel) {
        // The engine still reports the refused navigation as a load. loadingChanged compares
        // against this address to keep those reports from the application.
        m_refused = url;
        return false;
    }
    // The same address may be refused once and allowed later; a stale mark would swallow the
    // events of the allowed load.
    if (m_refused == url)
        m_refused.clear();
    // The engine folds a load that replaces the one in flight into it and
    // reports neither the end of the first nor the start of the second; the
    // platform's view reports the first cancelled and the second begun.
    if (m_loading && !redirect && url.adjusted(QUrl::RemoveFragment) != m_loadingUrl.adjusted(QUrl::RemoveFragment)) {
        m_loadingUrl = url;
        m_currentUrl = address;
        Application::atBoundary([&] { Event_Error(web::kCancelled, web::platformLoadErrorText(web::kCancelled)); });
        Application::atBoundary([&] { Event_DocumentBegin(address); });
    }
    return true;
}

void HTMLViewer::newWindowRequested(QWebEngineNewWindowRequest& request)
{
    // No second window: the address loads here, asked like any navigation.
    const QUrl url = request.requestedUrl();
    if (url.isValid() && m_page)
        m_page->load(url);
}

void HTMLViewer::loadingChanged(const QWebEngineLoadingInfo& info)
{
    const QUrl url = info.url();
    const bool refused = m_refused.isValid() && url == m_refused;
    const QString address = text(reported(url));
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // Drops the start of a refused load and one that navigationRequested has already
        // announced.
        if (refused || (m_loading && url == m_loadingUrl))
            return;
        m_loading = true;
        m_loadingUrl = url;
        m_currentUrl = address;
        // The engine keeps zoom per site; the view's factors hold for every page.
        applyZoom();
        Application::atBoundary([&] { Event_DocumentBegin(address); });
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // Cleared before the event, so a load begun from its handler is not taken for one that
        // replaces this load.
        m_loading = false;
        m_currentUrl = address;
        applyZoom();
        Application::atBoundary([&] { Event_DocumentComplete(address); });
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        m_loading = false;
        // The application cancelled this one itself, so it gets no error. The mark has done its
        // work and is cleared.
        if (refused) {
            m_refused.clear();
            break;
        }
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            // The server answered with a page of its own: it is shown.
            Application::atBoundary([&] { Event_DocumentComplete(address); });
            break;
        }
        // A stopped load counts as cancelled whatever the engine's code says; a failed one is
        // mapped from that code.
        const int number = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus ? web::kCancelled : web::platformLoadError(info.errorCode());
        QString message = web::platformLoadErrorText(number);
        if (message.isEmpty())
            message = info.errorString();
        Application::atBoundary([&] { Event_Error(number, message); });
        break;
    }
    }
    // The ways a load can end all arrive here, so a title that came in meanwhile is raised after
    // the completion or error event.
    if (m_titleWaiting) {
        m_titleWaiting = false;
        raiseTitle(m_pendingTitle);
    }
}

void HTMLViewer::titleChanged(const QString& title)
{
    // The engine names a page without a title by its address or file name;
    // the platform's view has no title then.
    QString shown = title;
    const QUrl pageUrl = m_page ? m_page->url() : QUrl();
    const QString bare = pageUrl.toString(QUrl::RemoveScheme);
    // A file a.html without a title is named "a.html" by the engine and gets an empty title here.
    // A page really titled like its own file name or address cannot be told apart and also shows
    // none.
    if (title == pageUrl.toString() || title == pageUrl.toDisplayString() || title == text(pageUrl)
        || (bare.startsWith(QLatin1String("//")) && title == bare.mid(2)) || (!title.isEmpty() && title == pageUrl.fileName())
        || title.startsWith(QLatin1String("data:")) || title.startsWith(QLatin1String(web::PageScheme::schemeName()) + QLatin1Char(':')))
        shown.clear();
    if (m_loading) {
        // Reported once the document completed, as the platform does.
        m_pendingTitle = shown;
        m_titleWaiting = true;
        return;
    }
    raiseTitle(shown);
}

void HTMLViewer::raiseTitle(const QString& title)
{
    // The engine may repeat a title; the event is raised only when changeValue reports a change.
    if (!changeValue(m_title, title))
        return;
    Application::atBoundary([&] { Event_TitleChanged(title); });
}

// ---- zoom ----

void HTMLViewer::setPageZoom(double zoom)
{
    // Stored as given; the limits apply to the product in effectiveZoom, so this value survives
    // being out of range.
    m_pageZoom = zoom;
    applyZoom();
}

void HTMLViewer::ZoomTextIn()
{
    // The text factor is limited by itself: from 1.0 the eighth step gives about 4.3 and the ninth
    // stops at 5.0. Without this, steps past the limit would have to be undone before zooming out
    // showed anything.
    m_textZoom = std::min(m_textZoom * kTextZoomStep, kMostZoom);
    applyZoom();
}

void HTMLViewer::ZoomTextOut()
{
    m_textZoom = std::max(m_textZoom / kTextZoomStep, kLeastZoom);
    applyZoom();
}

double HTMLViewer::effectiveZoom() const
{
    // The engine has one factor, so both are multiplied and text zoom scales the whole page. 3.0
    // times 2.0 gives 6.0, which is cut to 5.0.
    return std::clamp(m_pageZoom * m_textZoom, kLeastZoom, kMostZoom);
}

void HTMLViewer::applyZoom()
{
    if (m_page && !qFuzzyCompare(m_page->zoomFactor(), effectiveZoom()))
        m_page->setZoomFactor(effectiveZoom());
}

// ---- scripts ----

void HTMLViewer::evaluateJavaScript(const QString& script, ScriptCompletion completion)
{
    // The engine reports no exception: the script runs inside a try, and its
    // value (what eval gives, as the platform's view evaluates a program)
    // or the exception's text comes back in a small record.
    QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{script}).toJson(QJsonDocument::Compact));
    // JSON is used for its quoting: the array ["..."] loses its first and last character, and what
    // is left is a string literal with quotes and line breaks escaped, fit to stand inside eval.
    literal = literal.mid(1, literal.size() - 2);
    // The record has one key: v for a value, u for undefined, e for an exception. A script that
    // returns null thus still differs from one that returns nothing.
    const QString wrapped = QStringLiteral(
        "(function(){try{var v=eval(%1);return v===undefined?{u:true}:{v:v};}"
        "catch(e){return {e:String(e)};}})()").arg(literal);
    whenPlaced([this, wrapped, completion = std::move(completion)] {
        // The answer comes later, when the control may be gone, so a guard is tested before
        // anything else. The main world lets the script see the page's own variables.
        m_page->runJavaScript(wrapped, QWebEngineScript::MainWorld, [alive = guard(), completion](const QVariant& answer) {
            if (alive.expired() || !completion)
                return;
            const QVariantMap record = answer.toMap();
            QVariant result;
            kx::ns::Ref<kx::ns::Error> error;
            // The completion gets an error with an empty result, or a result with no error; for
            // undefined both stay empty.
            if (record.contains(QStringLiteral("e"))) {
                const QString message = record.value(QStringLiteral("e")).toString();
                auto info = kx::ns::Dictionary::makeMutable();
                info->setObject(kx::ns::String::make(QStringLiteral("A JavaScript exception occurred")), kx::ns::Error::kLocalizedDescriptionKey);
                info->setObject(kx::ns::String::make(message), QStringLiteral("WKJavaScriptExceptionMessage"));
                info->setObject(kx::ns::String::make(message), kDebugDescriptionKey);
                error = kx::ns::Error::make(kScriptErrorDomain, kScriptExceptionCode, info);
            } else if (record.contains(QStringLiteral("v"))) {
                result = record.value(QStringLiteral("v"));
            }
            Application::atBoundary([&] { completion(result, error); });
        });
    });
}

QString HTMLViewer::debugDescription(const kx::ns::Error& error)
{
    // Prefers the exception's own text, which evaluateJavaScript stores under this key, and falls
    // back to the general description when there is no string.
    if (const auto* text = dynamic_cast<const kx::ns::String*>(error.userInfo()->objectForKey(kDebugDescriptionKey).get()))
        return text->value();
    return error.description();
}

// ---- look ----

void HTMLViewer::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    applyBackground();
}

// Does nothing without a page; widgetCreated calls it again, so a setting made earlier is not
// lost. Transparency needs both the page colour and the widget attribute, or one would paint over
// what lies behind.
void HTMLViewer::applyBackground()
{
    if (!m_page)
        return;
    m_page->setBackgroundColor(m_drawsBackground ? QColor(Qt::white) : QColor(Qt::transparent));
    if (QWidget* shown = widget())
        shown->setAttribute(Qt::WA_TranslucentBackground, !m_drawsBackground);
}

// ---- edit commands ----

void HTMLViewer::triggerEdit(int action)
{
    // Unlike loads and scripts, an edit command without a page is dropped, not queued.
    if (m_page)
        m_page->triggerAction(QWebEnginePage::WebAction(action));
}

void HTMLViewer::Cut() { triggerEdit(QWebEnginePage::Cut); }
void HTMLViewer::Copy() { triggerEdit(QWebEnginePage::Copy); }
void HTMLViewer::Paste() { triggerEdit(QWebEnginePage::Paste); }
void HTMLViewer::SelectAll() { triggerEdit(QWebEnginePage::SelectAll); }
void HTMLViewer::Undo() { triggerEdit(QWebEnginePage::Undo); }

void HTMLViewer::Clear()
{
    // The engine has no action of its own for deleting the selection.
    if (m_page)
        m_page->runJavaScript(QStringLiteral("document.execCommand('delete')"), QWebEngineScript::ApplicationWorld);
}

namespace {

// Ties a menu name to the method that carries it out.
struct EditCommand {
    const char* name;
    void (HTMLViewer::*run)();
};

// Both handlesMenu and menuAction read this table, so a command added here is offered and carried
// out alike.
constexpr EditCommand kEditCommands[] = {
    {"EditCut", &HTMLViewer::Cut},
    {"EditCopy", &HTMLViewer::Copy},
    {"EditPaste", &HTMLViewer::Paste},
    {"EditClear", &HTMLViewer::Clear},
    {"EditSelectAll", &HTMLViewer::SelectAll},
    {"EditUndo", &HTMLViewer::Undo},
};

} // namespace

bool HTMLViewer::handlesMenu(const QString& name) const
{
    return std::any_of(std::begin(kEditCommands), std::end(kEditCommands),
                       [&](const EditCommand& command) { return sameMenuName(name, QLatin1String(command.name)); })
           || Control::handlesMenu(name);
}

bool HTMLViewer::menuAction(MenuItem& item)
{
    for (const EditCommand& command : kEditCommands) {
        if (sameMenuName(item.Name(), QLatin1String(command.name))) {
            (this->*command.run)();
            // Counts as handled even when there is no page and the command did nothing; names
            // outside the table go to the base class.
            return true;
        }
    }
    return Control::menuAction(item);
}

} // namespace kx::ui
