// Handing a result back to the GUI: a "kx4://" URL opened with the system's
// open command. One URL must fit into one command-line argument, so a log too
// long for it is shortened in the URL and kept whole in a file.
#include "helper/App.h"

#include "helper/localizedLogging.h"

#include "shared/kit/FileNames.h"
#include "shared/kit/HandBackTokens.h"

#include "platform/core/Shell.h"
#include "platform/system/StandardFolders.h"

#include <QUrl>

#include <cstdio>

namespace {

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The tail of `log` whose encoded form, after the shortening line, fits into
// `budget` bytes; `cutBytes` receives the size of what was left out.
QString shortenedLog(const QString& log, qsizetype budget, qsizetype& cutBytes)
{
    // Room for the marker line with the largest count it can show.
    const QString widestMarker = QStringLiteral("[log shortened: %1 bytes cut]\n").arg(log.toUtf8().size());
    qsizetype room = budget - encoded(widestMarker).size();
    qsizetype start = log.size();
    while (start > 0 && room > 0) {
        qsizetype previous = start - 1;
        if (previous > 0 && log.at(previous).isLowSurrogate() && log.at(previous - 1).isHighSurrogate())
            --previous;
        const qsizetype cost = encoded(log.mid(previous, start - previous)).size();
        if (cost > room)
            break;
        room -= cost;
        start = previous;
    }
    // Begin with a whole line when the kept part holds a line break.
    const qsizetype lineStart = log.indexOf(QLatin1Char('\n'), start);
    if (start > 0 && lineStart >= 0 && lineStart + 1 < log.size())
        start = lineStart + 1;
    cutBytes = log.left(start).toUtf8().size();
    return QStringLiteral("[log shortened: %1 bytes cut]\n").arg(cutBytes) + log.mid(start);
}

} // namespace

kx::FileItem App::wrappingErrorsLog() const
{
    const QString name = mapplicationFileName.isEmpty() ? QStringLiteral("kxhelper")
                                                         : Tarnkit::nameWithoutExtension(mapplicationFileName);
    return kx::FileItem(kx::system::folders::desktop()).child(name + QStringLiteral(" wrapping errors.log"));
}

QString App::handBackURL(const QList<std::pair<QString, QString>>& pairs)
{
    // The token lets the GUI tell this URL from one any local program could
    // open; it takes room from the log.
    QString tokenError;
    const QString url = HandBackTokens::addToken(untokenedHandBackURL(pairs, kMaximumURLLength - kTokenItemLength), tokenError);
    if (!tokenError.isEmpty()) {
        std::fprintf(stderr, "kxhelper: %s\n", tokenError.toUtf8().constData());
        std::fflush(stderr);
    }
    return url;
}

QString App::untokenedHandBackURL(const QList<std::pair<QString, QString>>& pairs, qsizetype maximumLength)
{
    QStringList parts;
    qsizetype logIndex = -1;
    for (const auto& [key, value] : pairs) {
        if (key == QStringLiteral("log"))
            logIndex = parts.size();
        parts.append(key + QLatin1Char('=') + encoded(value));
    }
    const QString scheme = QStringLiteral("kx4://");
    QString url = scheme + parts.join(QLatin1Char('&'));
    if (url.size() <= maximumLength || logIndex < 0)
        return url;

    const QString& log = pairs.at(logIndex).second;
    const qsizetype others = url.size() - parts.at(logIndex).size() + QStringLiteral("log=").size();
    qsizetype cutBytes = 0;
    parts[logIndex] = QStringLiteral("log=") + encoded(shortenedLog(log, maximumLength - others, cutBytes));
    url = scheme + parts.join(QLatin1Char('&'));

    const kx::FileItem whole = logFile.isNull() ? wrappingErrorsLog() : logFile;
    // A wrap run has just written this very log to logFile; a second copy
    // would only double every line there.
    const bool alreadyThere = !logFile.isNull() && mlogTextInLogFile == log;
    const bool kept = alreadyThere || appendTextToFile(whole, log + QLatin1Char('\n'));
    const QString note = QStringLiteral("kxhelper: the log in the hand-back URL was shortened, %1 bytes cut; ").arg(cutBytes)
                         + (kept ? QStringLiteral("the whole log is in ")
                                       + (mlastWrittenFile.isEmpty() ? whole.nativePath() : mlastWrittenFile)
                                 : QStringLiteral("the whole log could not be written to ") + whole.nativePath()
                                       + QStringLiteral(": ") + mlastWriteError);
    std::fprintf(stderr, "%s\n", note.toUtf8().constData());
    std::fflush(stderr);
    return url;
}

void App::showURL(const QString& url)
{
    kx::Shell shell;
    shell.setOutput(kx::Shell::Output::Separate);
    if (shell.execute(QStringLiteral("/usr/bin/open"), {url}) && shell.exitCode() == 0)
        return;
    // Not sent (nothing on this machine is the program itself to take it):
    // the log it would have carried is kept where the user finds it.
    QString log;
    for (const QString& item : url.mid(url.indexOf(QStringLiteral("://")) + 3).split(QLatin1Char('&')))
        if (item.startsWith(QStringLiteral("log=")))
            log = QUrl::fromPercentEncoding(item.mid(4).toUtf8());
    const kx::FileItem whole = logFile.isNull() ? wrappingErrorsLog() : logFile;
    mlastWrittenFile.clear();
    const bool kept = (!logFile.isNull() && mlogTextInLogFile == log) || appendTextToFile(whole, log + QLatin1Char('\n'));
    // The open command's own words repeat the URL, token and all: not shown.
    // The file named is the one written, which is another name when the
    // first was passed over.
    const QString note = QStringLiteral("kxhelper: the result was not handed to Kestrix, which was not found where its "
                                        "helper link or its record names it; ")
                         + (kept ? QStringLiteral("the log is in ")
                                       + (mlastWrittenFile.isEmpty() ? whole.nativePath() : mlastWrittenFile)
                                 : QStringLiteral("the log could not be written to ") + whole.nativePath() + QStringLiteral(": ")
                                       + mlastWriteError);
    std::fprintf(stderr, "%s\n", note.toUtf8().constData());
    std::fflush(stderr);
}
