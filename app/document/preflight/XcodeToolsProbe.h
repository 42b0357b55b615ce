// The full developer-tools probe: where the active developer folder is, which
// Xcode it belongs to, where each tool of signing, packing and submission
// lives and which source version it records, the helper link, and two
// properties of the home folder that disturb notarization. Each finding is a
// level and a text, kept in the order found (see Xcodecheck::Probe).
//
// One shell runs the queue's commands one after another. Synchronously, check
// returns when the queue is done; asynchronously it returns once the first
// command has started, and `completed` follows on the main thread.
// Turning a command's result into findings: XcodeToolsFindings.cpp.
#pragma once

#include "shared/signing/Xcodecheck.h"

#include "platform/core/FileItem.h"
#include "platform/core/Shell.h"

#include <QList>
#include <QObject>
#include <QString>

namespace Xcodecheck {

enum class cmdIDs {
    xcodeSelectPath = 0,
    xcodebuildVersion = 1,
    findCodesign = 2,
    findCodesignAllocate = 3,
    findProductbuild = 4,
    findSpctl = 5,
    findStapler = 6,
    findAltool = 7,
    helperLink = 8,
    findITMSTransporter = 9,
    findLipo = 10,
    userFolder = 11,
    findNotarytool = 12,
};

class ToolsProbe : public QObject, public Probe {
    Q_OBJECT
public:
    // `helperLink`: the link in /Users/Shared to the helper program that
    // start-up made; null when there is none.
    explicit ToolsProbe(kx::FileItem helperLink = {});
    ~ToolsProbe() override;

    void setShellMode(int mode) override;
    void check() override;

    double starttime = 0;
    cmdIDs currentCommand = cmdIDs::xcodeSelectPath;
    // The Xcode application ("/Applications/Xcode.app") or the folder
    // xcode-select named; empty until it answered.
    QString XcodePath;
    // "14.3.1 (14E300c)"; empty until xcodebuild answered.
    QString XcodeVersion;

    // The order of a run; checks without a tool come last.
    static QList<cmdIDs> standardQueue();

    static inline const QString kHelperMissing = QStringLiteral("kxhelper - Kestrix's Helper is not found");

Q_SIGNALS:
    void completed();
    // A finding about to be kept (the minimum-version rule's is kept without one).
    void response(Xcodecheck::cmdIDs command, qint64 level, const QString& text);
    void started();

private:
    bool nextCommand();
    void handleResult();
    void shellCompleted();
    // Raises response, then keeps the finding.
    void keep(qint64 level, const QString& text);
    // Keeps a found tool: `prefix` followed by its source version. In
    // asynchronous mode otool runs as the shell's next command (it takes a
    // good part of a second on a large tool, too long to hold the main
    // thread) and the finding is kept when it ends.
    void keepTool(const QString& prefix, const kx::FileItem& tool);
    void versionCompleted();
    void checkHelperLink();
    void checkUserFolder();
    // The findings when xcrun cannot find iTMSTransporter: a copy inside
    // Xcode, given in `found` for keepTool when there is one.
    kx::Pair transporterFallback(kx::FileItem& found) const;
    void minimumVersionRule();

    kx::Shell m_shell;
    QList<cmdIDs> commands;
    bool hasError = false;
    kx::FileItem m_helperLink;
    // The text of a found tool whose version otool is reading; empty when
    // none is awaited.
    QString m_awaitedTool;
};

} // namespace Xcodecheck
