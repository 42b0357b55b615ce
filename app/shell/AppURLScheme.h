// The "kx4://" URLs the program answers: help pages, the support request, text
// in a titled log window, and the hand-back of a helper run. A URL can come
// from any local program, so the hand-back runs unasked only when it carries a
// one-time token that the helper left for this user (HandBackTokens); without
// one the user is asked whether to continue, told what Continue would do. A
// hand-back whose paths hold control or direction characters is refused (no
// helper run hands one back). Help pages must lie inside the help book. Everything runs synchronously on the main thread.
#pragma once

#include "app/shell/HandBackPlan.h"
#include "app/shell/URLValueTable.h"

#include "platform/core/Clock.h"

#include <QString>

#include <functional>
#include <memory>

namespace kx::ui {
class Window;
}

// What the URLs act on. The windows belong to later parts of the program;
// the application registers the real ones and tests register doubles.
class AppURLSchemeServices {
public:
    virtual ~AppURLSchemeServices() = default;
    // Shows the help viewer at a page path relative to the help book.
    virtual void showHelpPage(const QString& page) = 0;
    // The support request as a sheet on the frontmost document window, or the
    // support e-mail when no document window is open.
    virtual void openSupportRequest() = 0;
    // Shows `text` that another program sent in the log window for such text
    // titled `title` (letter case ignored), made and shown when there is none;
    // never in a window of the program's own.
    virtual void appendToLogWindow(const QString& title, const QString& text) = 0;
    // The hand-back: false with the reason in `errorText` when it cannot run.
    // `fromHelperRun`: the helper's token came with it; otherwise only the
    // user vouched for it, and it must not change a document for good.
    virtual bool continueProcessingFromHelper(const URLValueTable& values, QString& errorText, bool fromHelperRun) = 0;
    // What a hand-back would do, for the prompt that asks about one no helper
    // run vouched for.
    virtual HandBackPlan handBackPlan(const URLValueTable& values) = 0;
};

class AppURLScheme {
public:
    explicit AppURLScheme(std::shared_ptr<AppURLSchemeServices> services, const kx::Clock* clock = nullptr);
    virtual ~AppURLScheme() = default;

    // The application's Apple-event event: acts on "GURL" events (any class)
    // whose direct parameter is `url`. Always false.
    bool Event_HandleAppleEvent(const QString& eventClass, const QString& eventID, const QByteArray& url);
    // The same for a URL that arrived as a launch argument or over the socket
    // (where the application hands its URLs; a test's scheme records them).
    virtual void handleURL(const QByteArray& url)
    {
        Event_HandleAppleEvent(QStringLiteral("GURL"), QStringLiteral("GURL"), url);
    }

    // Whether the help page path names a page inside the help book: relative,
    // no URL scheme, no ".." component (an anchor after "#" is allowed).
    static bool isHelpBookPage(const QString& page);

    // Message of the box shown when the hand-back fails.
    static inline const QString kContinueFailed = QStringLiteral("Unable to continue wrapping the application");

private:
    enum class HandBack { refused, fromHelperRun, allowedByUser };
    // Whether a valid token or the user allows the hand-back of `url`. The
    // run's log comes only from the token: `values` gets it as "log".
    HandBack handBackAllowed(const QByteArray& url, URLValueTable& values);

    std::shared_ptr<AppURLSchemeServices> m_services;
    const kx::Clock* m_clock;
};
