// The mailing-list invitation window.
#include "app/shell/joinMailingListWindow.h"

#include "app/core/kit/DocumentWindows.h"

#include "shared/kit/KitStartup.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"

#include "platform/core/CallLater.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/web/HTMLViewer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QShortcut>
#include <QSslConfiguration>
#include <QUrlQuery>
#include <QWebEngineView>

#ifndef KX_MAILING_LIST_SUBSCRIBE_URL
#define KX_MAILING_LIST_SUBSCRIBE_URL ""
#endif
#ifndef KX_MAILING_LIST_CONFIRM_URL
#define KX_MAILING_LIST_CONFIRM_URL ""
#endif

namespace {

// The values are stored under these exact names; another spelling would restart the count and
// forget the user's answer.
const QString kLaunchCount = QStringLiteral("maillingList.launchCount");
const QString kHasInteracted = QStringLiteral("maillingList.hasInteracted");

QString subscribe = QStringLiteral(KX_MAILING_LIST_SUBSCRIBE_URL);
QString confirm = QStringLiteral(KX_MAILING_LIST_CONFIRM_URL);
QList<QSslCertificate> extraCertificates;
// Weak, so this does not keep the window alive; whoever holds the result of instance() does.
std::weak_ptr<joinMailingListWindow> openWindow;

kx::ns::UserDefaults& defaults()
{
    static kx::ns::Ref<kx::ns::UserDefaults> store = kx::ns::UserDefaults::make(QStringLiteral("com.tarnwell.kestrix4RG2"));
    return *store;
}

// A text as a script string literal.
QString scriptString(const QString& text)
{
    // A QJsonDocument holds an array or an object, not a bare string, so the text goes in as a
    // one-element array and the brackets are cut off again: ["a\"b"] becomes "a\"b", quotes and
    // escapes included.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

int joinMailingListWindow::showOnLaunchNumber = 3;

qint64 joinMailingListWindow::launchCount()
{
    return defaults().integerForKey(kLaunchCount);
}

bool joinMailingListWindow::hasInteracted()
{
    return defaults().boolForKey(kHasInteracted);
}

// Asking counts as a launch: each call that gets past the first test stores a higher count, so
// call it once per launch. After the user has answered for good, the count stands still.
bool joinMailingListWindow::shouldShow()
{
    if (hasInteracted())
        return false;
    const qint64 count = launchCount() + 1;
    // With 5, launches 5, 10 and 15 show the window, and 4 and 6 do not. Zero means every launch,
    // and is tested first because the remainder by zero is undefined.
    const bool show = showOnLaunchNumber == 0 || (count >= showOnLaunchNumber && count % showOnLaunchNumber == 0);
    defaults().setInteger(count, kLaunchCount);
    if (Tarnkit::useDetailedLogging)
        Tarnkit::log(QStringLiteral("joinMailingListWindow.shouldShow ") + QString::number(count)
                     + QStringLiteral(" shouldShow: ") + (show ? QStringLiteral("YES") : QStringLiteral("NO")));
    return show;
}

void joinMailingListWindow::showAtLaunch()
{
    // Replaces the starting value of 3, and has to be set before shouldShow reads it.
    showOnLaunchNumber = 5;
    if (!shouldShow())
        return;
    // After the windows start-up brings up (the start window comes from the
    // event loop): shown now, the prompt would stand behind them. Held until then.
    std::shared_ptr<joinMailingListWindow> window = instance();
    Tarnkit::showAfterWaitingWindows(*window, [window] { window->showCentred(); });
}

// Gives the open window again, or a new one when there is none or the last has closed. The caller
// must hold the result, since only a weak pointer stays here.
std::shared_ptr<joinMailingListWindow> joinMailingListWindow::instance()
{
    auto window = openWindow.lock();
    if (!window || window->isClosed()) {
        window = std::make_shared<joinMailingListWindow>();
        openWindow = window;
    }
    return window;
}

QString joinMailingListWindow::subscribeAddress()
{
    return subscribe;
}

QString joinMailingListWindow::signupConfirmURL()
{
    return confirm;
}

// A window already made keeps the page it was built with, its button enabled or disabled as
// before; cancelLoad and signUp read the new addresses at their next call.
void joinMailingListWindow::setAddresses(const QString& subscribeURL, const QString& confirmURL)
{
    subscribe = subscribeURL;
    confirm = confirmURL;
}

void joinMailingListWindow::setExtraCertificates(const QList<QSslCertificate>& certificates)
{
    extraCertificates = certificates;
}

joinMailingListWindow::joinMailingListWindow() : kx::ui::Window(kx::ui::Window::Type::Document)
{
    setTitle(QStringLiteral("Join the Tarnwell Mailing List"));
    setWidth(500);
    setHeight(226);
    setMinimumSize(500, 226);
    setResizeable(true);
    setFullScreenButton(false);

    using J = joinMailingListWindow;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // The handler sets HTMLViewer1, which the rest of the constructor uses, so the build comes
    // before the page is loaded.
    kx::ui::table::Builder<J>(*this, "joinMailingListWindow")
        .build({.name = "HTMLViewer1", .left = 0, .top = 0, .width = 500, .height = 226,
                .make = make<kx::ui::HTMLViewer>(),
                .handlers = [](J& j, Control& c) {
                    j.HTMLViewer1 = &as<kx::ui::HTMLViewer>(c);
                    j.HTMLViewer1->CancelLoad.attach([&j](Control&, const QString& url) { return j.cancelLoad(url); });
                    // The link can be hidden only once the page holds it, so this waits for the
                    // load to finish.
                    j.HTMLViewer1->DocumentComplete.attach([&j](Control&, const QString&) {
                        if (!j.mdontAskAgainVisible)
                            j.setDontAskAgainVisible(false);
                    });
                    j.HTMLViewer1->Error.attach([](Control&, int number, const QString& message) {
                        Tarnkit::log(QStringLiteral("joinMailingListWindow.HTMLViewer1.Error ") + QString::number(number)
                                     + QStringLiteral(" \"") + message + QStringLiteral("\"."));
                    });
                }});

    currentPage = builtInPage().replace(QStringLiteral("; background-color: #ECECEC"), QString());
    if (subscribe.isEmpty())
        currentPage.replace(QStringLiteral("id=\"signup\""), QStringLiteral("id=\"signup\" disabled"));
    HTMLViewer1->LoadPage(currentPage, kx::FileItem(QCoreApplication::applicationFilePath()));
    HTMLViewer1->setDrawsBackground(false);
    // The page takes the keys while it has the keyboard, so Escape is the
    // window's before they reach it.
    if (QWidget* frame = widget()) {
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), frame);
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, frame, [this] { Close(); });
    }
}

joinMailingListWindow::~joinMailingListWindow() = default;

void joinMailingListWindow::showCentred()
{
    Center();
    Show();
}

void joinMailingListWindow::markAsDone()
{
    defaults().setBool(true, kHasInteracted);
}

void joinMailingListWindow::setDontAskAgainVisible(bool visible)
{
    // Stored before the script runs: a call with true made while the page is still loading holds,
    // because the load handler hides the link only when this is false.
    mdontAskAgainVisible = visible;
    HTMLViewer1->evaluateJavaScript(QStringLiteral("document.getElementById( \"dama\" ).style.visibility=\"")
                                    + (visible ? QStringLiteral("visible") : QStringLiteral("hidden"))
                                    + QStringLiteral("\";"));
}

bool joinMailingListWindow::Event_KeyDown(const QString& key)
{
    if (key == QString(QChar(27))) {
        Close();
        return true;
    }
    return kx::ui::Window::Event_KeyDown(key);
}

// The first call schedules the close and later ones do nothing, so two quick clicks close the
// window once.
void joinMailingListWindow::safeClose()
{
    if (mclosing)
        return;
    mclosing = true;
    // Never inside the view's own callback.
    QPointer<QObject> guard(HTMLViewer1->view());
    // The callback holds a bare this; the guard turns null when the view is deleted, and the
    // window is then left untouched.
    kx::callLater(1, [this, guard] {
        if (guard)
            Close();
    });
}

// True stops the load. The reserved addresses are commands from the page, not pages to open. They
// are compared without regard to letter case because a browser engine puts host names in lower
// case.
bool joinMailingListWindow::cancelLoad(const QString& url)
{
    if (Tarnkit::useDetailedLogging)
        Tarnkit::log(QStringLiteral("joinMailingListWindow.HTMLViewer1.CancelLoad \"") + url + QStringLiteral("\"."));
    if (Tarnkit::sameText(url, kDontAskAgain)) {
        markAsDone();
        safeClose();
        return true;
    }
    // Nothing is recorded here, so the invitation can come back at a later launch.
    if (Tarnkit::sameText(url, kLater) || Tarnkit::sameText(url, kClose)) {
        safeClose();
        return true;
    }
    // A prefix test, because the form's fields follow as the query.
    if (Tarnkit::startsWithText(url, kSignUp)) {
        signUp(url);
        return true;
    }
    // The confirmation page itself is still loaded; reaching it only ends future invitations.
    if (!confirm.isEmpty() && Tarnkit::sameText(url, confirm))
        markAsDone();
    return false;
}

// The form's fields, as the page handed them over in the reserved address's
// query, posted to the service; its JSON answer decides what the page shows.
void joinMailingListWindow::signUp(const QString& url)
{
    if (subscribe.isEmpty() || !QUrl(subscribe).scheme().startsWith(QLatin1String("https")))
        return;
    // Kept encoded, since the query serves as the form body as it is; decoded, an & inside a value
    // would split it in two.
    const QString fields = QUrl(url).query(QUrl::FullyEncoded);
    // Made at the first sign-up and owned by the view, so it goes when the view does.
    if (!m_network)
        m_network = new QNetworkAccessManager(HTMLViewer1->view());
    // The suffix goes at the very end, so the subscribe address must carry no query of its own:
    // /list becomes /list.json.
    QNetworkRequest request(QUrl(subscribe + QStringLiteral(".json")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    if (!extraCertificates.isEmpty()) {
        // A copy of the default configuration, so the extra certificates count for this request
        // alone.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(extraCertificates);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = m_network->post(request, fields.toUtf8());
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, fields] {
        // Deferred, because the reply is still sending the signal that runs this code.
        reply->deleteLater();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        // Either a network error or a status of "error" counts as failure. A body that is not a
        // JSON object reads as an empty one and has no status.
        const bool failed = reply->error() != QNetworkReply::NoError || answer.value(QStringLiteral("status")).toString() == QStringLiteral("error");
        if (failed) {
            // The service's own page, with the same fields, as an ordinary page.
            HTMLViewer1->LoadURL(subscribe + QLatin1Char('?') + fields);
            return;
        }
        const QString redirect = answer.value(QStringLiteral("redirect")).toString();
        // A missing redirect has an empty scheme and falls through to the confirmation, as does
        // any scheme other than https.
        if (QUrl(redirect).scheme() == QStringLiteral("https")) {
            HTMLViewer1->LoadURL(redirect);
            return;
        }
        const QString confirmation = answer.value(QStringLiteral("confirmation")).toString();
        // The service's text goes into a script, so it must be quoted: a bare quotation mark in it
        // would end the string early. An empty confirmation leaves the form's fields on the page.
        HTMLViewer1->evaluateJavaScript(QStringLiteral("kxSignedUp(") + scriptString(confirmation) + QStringLiteral(");"));
    });
}
