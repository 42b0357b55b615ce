// The invitation to join the mailing list: a small window holding only an
// HTML view with a built-in sign-up page, offered on every fifth launch until
// the user signs up or declines for good. The page's buttons lead to reserved
// addresses that the window intercepts. Signing up is posted by the program
// itself over HTTPS and the answer written into the page by script: no remote
// script ever runs in the local page. A build without a subscribe address
// keeps Sign-Up disabled.
#pragma once

#include "platform/ui/windows/Window.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace kx::ui {
class HTMLViewer;
}

class QNetworkAccessManager;

class joinMailingListWindow : public kx::ui::Window {
public:
    joinMailingListWindow();
    ~joinMailingListWindow() override;

    // Shown on launches that are multiples of this (0: every launch).
    static int showOnLaunchNumber;
    static qint64 launchCount();
    static bool hasInteracted();
    // Counts this launch and says whether to show the window.
    static bool shouldShow();
    // The launch's turn: every fifth launch (until answered) shows the window,
    // not modal.
    static void showAtLaunch();
    // The one open window, made when there is none.
    static std::shared_ptr<joinMailingListWindow> instance();

    // The build's addresses; tests set their own.
    static QString subscribeAddress();
    static QString signupConfirmURL();
    static void setAddresses(const QString& subscribe, const QString& confirm);
    // Certificates trusted besides the system's (tests' loopback server).
    static void setExtraCertificates(const QList<QSslCertificate>& certificates);

    static inline const QString kDontAskAgain = QStringLiteral("https://dontaskagain.kx4.invalid/");
    static inline const QString kLater = QStringLiteral("https://later.kx4.invalid/");
    static inline const QString kClose = QStringLiteral("https://close.kx4.invalid/");
    static inline const QString kSignUp = QStringLiteral("https://signup.kx4.invalid/");

    // Centres the window and shows it, not modal.
    void showCentred();
    void markAsDone();
    bool dontAskAgainVisible() const { return mdontAskAgainVisible; }
    void setDontAskAgainVisible(bool visible);

    kx::ui::HTMLViewer* HTMLViewer1 = nullptr;
    QString currentPage;

    // The built-in page, as kept in the program.
    static QString builtInPage();

protected:
    bool Event_KeyDown(const QString& key) override;

private:
    bool cancelLoad(const QString& url);
    void signUp(const QString& url);
    void safeClose();

    bool mdontAskAgainVisible = true;
    bool mclosing = false;
    QNetworkAccessManager* m_network = nullptr;
};
