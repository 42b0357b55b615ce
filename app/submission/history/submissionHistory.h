// The notarization history of one submission account: Apple's tool asked
// for the first page of the account's requests, its fixed-width answer read
// into a list of status, receipt and date, each request named by what the
// receipt map holds for it; a double-click fetches one request's whole
// information into a log window. A progress sheet covers the window while
// a request to the tool runs.
//
// The tool is always asked with the account's keychain reference, never a
// password. One shell serves every request: a request started while another
// runs stops that one and drops its answer, so one sheet stands and closes
// with the last request; closing the window stops the shell.
#pragma once

#include "platform/ui/windows/Window.h"

#include <QString>

#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class ASAccount;
class NSWindowCloseAnimation;
class TWListboxForAqua;
class TWWallpaperConcealer;
class notarizationReceiptMap;
class progressWindow;
class shellWithTag;

namespace kx {
class Timer;
}

class submissionHistory : public kx::ui::Window {
public:
    static inline const QString kAutosaveName = QStringLiteral("submissionHistory");

    submissionHistory();
    ~submissionHistory() override;

    std::shared_ptr<ASAccount> account() const { return maccount; }
    // The native window's animation behaviour: 3 (document window) while the
    // application animates, 2 (none) otherwise; set when the window opens.
    std::int64_t animationBehavior() const { return m_animationBehavior; }
    // Stores the account, titles the window after it and reloads the list.
    void setAccount(const std::shared_ptr<ASAccount>& account);
    // Starts the history request.
    void updateList();

    TWListboxForAqua* historyList() const { return mhistoryList; }
    shellWithTag* Shell1() const { return mShell1.get(); }
    std::shared_ptr<progressWindow> myprogressWindow() const { return mmyprogressWindow; }
    std::shared_ptr<notarizationReceiptMap> receiptUUIDResolver;
    QString displayNameTag;

    // The text of a history line's Date column.
    static QString dateText(const QString& line);

    // The history window showing the account with this identifier, or null.
    static submissionHistory* findFor(const QString& accountID);
    // A new window, shown, its account still to be given (it asks for
    // nothing until then).
    static submissionHistory* make();
    // A new window, shown, then given the account.
    static submissionHistory* open(const std::shared_ptr<ASAccount>& account);

    void Event_Open() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    void Event_EnableMenuItems() override;

private:
    void historyList_DoubleClick();
    void Shell1_Completed();
    void Timer1_Action();
    void historyCompleted(const QString& output, int status);
    void infoCompleted(const QString& output);
    // Runs the tool in Shell1, stopping a request still running.
    void run(const QString& tag, const QStringList& arguments);
    void showProgress(const QString& message, bool showWindowFirst);
    void closeProgress();

    std::shared_ptr<ASAccount> maccount;
    std::shared_ptr<progressWindow> mmyprogressWindow;
    TWListboxForAqua* mhistoryList = nullptr;
    NSWindowCloseAnimation* mcloseAnimation = nullptr;
    TWWallpaperConcealer* mTWWC = nullptr;
    std::unique_ptr<shellWithTag> mShell1;
    std::unique_ptr<kx::Timer> mTimer1;
    // Completions of stopped requests still to come, dropped.
    int m_dropped = 0;
    std::int64_t m_animationBehavior = 0;
    // The request to start when the stopped one has ended.
    std::optional<std::pair<QString, QStringList>> m_pending;
};
