// Handing a result back to the GUI: a "kx4://" URL delivered to the running
// program over its socket from within this process, so that nothing of it
// stands on a command line. The session log travels in the URL's sealed
// token file; a log too long for it is shortened there and kept whole in a
// file.
#include "helper/App.h"

#include "helper/localizedLogging.h"

#include "shared/kit/FileNames.h"
#include "shared/kit/HandBackTokens.h"

#include "platform/system/StandardFolders.h"
#include "platform/system/URLDelivery.h"
#include "platform/system/Workspace.h"

#include <QUrl>

#include <cstdio>

namespace {

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Bytes of a character's UTF-8 form (a pair of surrogates counts once).
qsizetype utf8Size(const QString& text, qsizetype at)
{
    const char16_t c = text.at(at).unicode();
    if (QChar::isLowSurrogate(c) && at > 0 && text.at(at - 1).isHighSurrogate())
        return 4;
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

// The tail of `log` whose UTF-8 form, after the shortening line, fits into
// `budget` bytes; `cutBytes` receives the size of what was left out.
QString shortenedLog(const QString& log, qsizetype budget, qsizetype& cutBytes)
{
    // Room for the marker line with the largest count it can show.
    const QString widestMarker = QStringLiteral("[log shortened: %1 bytes cut]\n").arg(log.toUtf8().size());
    qsizetype room = budget - widestMarker.toUtf8().size();
    qsizetype start = log.size();
    while (start > 0 && room > 0) {
        qsizetype previous = start - 1;
        const qsizetype cost = utf8Size(log, previous);
        if (previous > 0 && log.at(previous).isLowSurrogate() && log.at(previous - 1).isHighSurrogate())
            --previous;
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
    QStringList parts;
    QString log;
    for (const auto& [key, value] : pairs) {
        if (key == QStringLiteral("log"))
            log = value;
        else
            parts.append(key + QLatin1Char('=') + encoded(value));
    }
    const QString url = QStringLiteral("kx4://") + parts.join(QLatin1Char('&'));
    // The token lets the GUI tell this URL from one any local program could
    // open, and its file carries the log.
    QString tokenError;
    const QString tokened = HandBackTokens::addToken(url, handBackLog(log, HandBackTokens::kMaximumLogBytes), tokenError);
    mhandBackCarriesLog = tokenError.isEmpty();
    if (!tokenError.isEmpty()) {
        std::fprintf(stderr, "kxhelper: %s\n", tokenError.toUtf8().constData());
        std::fflush(stderr);
    }
    return tokened;
}

QString App::handBackLog(const QString& log, qsizetype maximumBytes)
{
    if (log.toUtf8().size() <= maximumBytes)
        return log;
    qsizetype cutBytes = 0;
    const QString shortened = shortenedLog(log, maximumBytes, cutBytes);

    const kx::FileItem whole = logFile.isNull() ? wrappingErrorsLog() : logFile;
    // A wrap run has just written this very log to logFile; a second copy
    // would only double every line there.
    const bool alreadyThere = !logFile.isNull() && mlogTextInLogFile == log;
    mlastWrittenFile.clear();
    const bool kept = alreadyThere || appendTextToFile(whole, log + QLatin1Char('\n'));
    const QString note = QStringLiteral("kxhelper: the log in the hand-back was shortened, %1 bytes cut; ").arg(cutBytes)
                         + (kept ? QStringLiteral("the whole log is in ")
                                       + (mlastWrittenFile.isEmpty() ? whole.nativePath() : mlastWrittenFile)
                                 : QStringLiteral("the whole log could not be written to ") + whole.nativePath()
                                       + QStringLiteral(": ") + mlastWriteError);
    std::fprintf(stderr, "%s\n", note.toUtf8().constData());
    std::fflush(stderr);
    return shortened;
}

void App::showURL(const QString& url, const QString& log)
{
    // In this process: the URL, its paths and its token are never an
    // argument of another program, where every local user could read them.
    kx::system::workspace::record(QString::fromLatin1(kx::system::workspace::kOpen), {url});
    const auto opened = kx::system::delivery::openURL(url);
    const bool handed = bool(opened);
    // Written to a Kestrix that did not answer in time: it takes the URL
    // when it gets to it, so the token stays for its lifetime.
    const bool late = !handed && opened.error() == kx::system::delivery::kNotAnswered;
    if (handed && mhandBackCarriesLog)
        return;
    if (!handed && !late)
        HandBackTokens::withdraw(url.toUtf8());
    // Not sent (nothing on this machine is the program itself to take it),
    // or sent without its log: the log is kept where the user finds it.
    const kx::FileItem whole = logFile.isNull() ? wrappingErrorsLog() : logFile;
    mlastWrittenFile.clear();
    const bool kept = (!logFile.isNull() && mlogTextInLogFile == log) || appendTextToFile(whole, log + QLatin1Char('\n'));
    // The failure's own words repeat the URL, token and all: not shown.
    // The file named is the one written, which is another name when the
    // first was passed over.
    const QString note = (handed ? QStringLiteral("kxhelper: the result was handed to Kestrix without its log; ")
                          : late ? QStringLiteral("kxhelper: the result was sent, but ") + kx::system::delivery::kNotAnswered
                                       + QStringLiteral("; it shows the result when it gets to it; ")
                                 : QStringLiteral("kxhelper: the result was not handed to Kestrix, which was not found "
                                                  "where its helper link or its record names it; "))
                         + (kept ? QStringLiteral("the log is in ")
                                       + (mlastWrittenFile.isEmpty() ? whole.nativePath() : mlastWrittenFile)
                                 : QStringLiteral("the log could not be written to ") + whole.nativePath() + QStringLiteral(": ")
                                       + mlastWriteError);
    std::fprintf(stderr, "%s\n", note.toUtf8().constData());
    std::fflush(stderr);
}
