#include "shared/bundle/BundleListing.h"

#include "platform/core/AtOnceQueue.h"
#include "platform/core/FileItem.h"
#include "platform/core/ToolResolver.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <deque>
#include <limits>
#include <utility>
#include <unistd.h>

namespace {

const QString kFile = QStringLiteral("/usr/bin/file");

// How many names the stand-in is handed at a time while find goes on: enough
// that a turn's own start costs little beside its work, few enough that the
// first turn starts soon after find.
constexpr qsizetype kNamesPerTurn = 2048;
// How many turns a listing handed to a receiver lets wait to be described or
// handed on: enough to keep the describing threads at work.
constexpr std::size_t kTurnsWaiting = 6;

std::atomic<qsizetype> g_namesPerTurn{kNamesPerTurn};
std::atomic<std::size_t> g_turnsWaiting{kTurnsWaiting};

void appendName(QStringList& names, QByteArrayView name)
{
    if (!name.isEmpty())
        names.append(QString::fromLocal8Bit(name));
}

// xargs hands file 128 KiB of names a run unless told more, and a run of the
// stand-in costs a start of its own (a large bundle's listing took one every
// thousand items or so): this asks for as much as one start may take. xargs
// itself refuses, with a warning, more than the system's limit less the
// children's environment and 2 KiB; the kernel counts a pointer beside every
// string too, and takes at most 6 MiB whatever the stack allows. A batch of
// `shortestName`-byte names is sized so that its pointers fit as well.
// 0 when no more than xargs' own size is possible.
qint64 xargsRunSize(qsizetype shortestName)
{
    constexpr qint64 kXargsDefault = 128 * 1024;
    constexpr qint64 kKernelMost = 6 * 1024 * 1024;
    constexpr qint64 kPointer = qint64(sizeof(char*));
    // Room for xargs' program name and options, and slack besides.
    constexpr qint64 kCommandRoom = 4096;
    const long systemLimit = ::sysconf(_SC_ARG_MAX);
    if (systemLimit <= 0)
        return 0;
    qint64 environment = 0;
    const QStringList variables = kx::tools::childEnvironment().toStringList();
    for (const QString& variable : variables)
        environment += QFile::encodeName(variable).size() + 1 + kPointer;
    const qint64 room = std::min<qint64>(systemLimit, kKernelMost) - 2048 - environment - kCommandRoom;
    const qint64 name = qint64(shortestName) + 1;
    const qint64 size = room > 0 ? room * name / (name + kPointer) : 0;
    return size > kXargsDefault ? size : 0;
}

} // namespace

BundleListing::TurnsForTests::TurnsForTests(qsizetype namesPerTurn, std::size_t turnsWaiting)
    : m_namesPerTurn(g_namesPerTurn.exchange(namesPerTurn)), m_turnsWaiting(g_turnsWaiting.exchange(turnsWaiting))
{
}

BundleListing::TurnsForTests::~TurnsForTests()
{
    g_namesPerTurn.store(m_namesPerTurn);
    g_turnsWaiting.store(m_turnsWaiting);
}

BundleListing::BundleListing(QObject* parent) : QObject(parent)
{
    // The shell reports its end on the event loop only in asynchronous mode.
    connect(&m_shell, &kx::Shell::completed, this, [this] {
        if (m_step == 1)
            findEnded();
        else if (m_step == 2)
            fileEnded();
    });
}

BundleListing::~BundleListing() = default;

QString BundleListing::list(const QString& path, const QStringList& fileOptions)
{
    BundleListing listing;
    // Nobody asks this one for its names: a large bundle's would be held
    // beside its listing until it ends.
    listing.m_keepPaths = false;
    listing.setFileOptions(fileOptions);
    listing.start(path);
    return listing.output();
}

void BundleListing::list(const QString& path, const QStringList& fileOptions,
                         const std::function<void(QByteArrayView)>& output)
{
    BundleListing listing;
    listing.m_keepPaths = false;
    listing.m_outputReceiver = output;
    listing.setFileOptions(fileOptions);
    listing.start(path);
}

bool BundleListing::start(const QString& path)
{
    if (m_running)
        return false;
    m_running = true;
    m_closed = false;
    m_paths.clear();
    m_output.clear();
    m_errorOutput.clear();
    m_exitCode = 0;
    m_commandText = QStringLiteral("find -H ") + kx::FileItem::shellEscaped(path)
                    + QStringLiteral(" -print0 | xargs -0 file -h");
    for (const QString& option : m_fileOptions)
        m_commandText += QLatin1Char(' ') + kx::FileItem::shellEscaped(option);

    m_step = 1;
    m_shell.setMode(m_mode);
    m_shell.setOutput(kx::Shell::Output::Separate);
    m_shell.setCommandText(m_commandText);
    if (m_mode == kx::Shell::Mode::Synchronous) {
        if (const kx::tools::InProcessTool* file = kx::tools::inProcessToolFor(kFile)) {
            listInTurns(*file, path);
            return true;
        }
    }
    m_shell.execute(QStringLiteral("find"), {QStringLiteral("-H"), path, QStringLiteral("-print0")});
    if (m_mode == kx::Shell::Mode::Synchronous)
        findEnded();
    return true;
}

void BundleListing::listInTurns(const kx::tools::InProcessTool& file, const QString& path)
{
    struct Turn {
        QStringList arguments;
        QString output;
        QByteArray outputBytes; // for the output's receiver
        QString errorOutput;
        int exitCode = 0;
        std::atomic<bool> described{false};
    };
    QStringList options{QStringLiteral("-h")};
    options += m_fileOptions;
    // Turns are described in their order, one beside find and, once find has
    // ended, one more on this thread; each spreads its names over the cores.
    std::deque<Turn> turns;
    // A turn's lines end where its last name's do, so its text is decoded on
    // its own, where it was made. A receiver of the output takes each turn's
    // bytes in order as they are described, on this thread, which then leaves
    // the describing to two others.
    const bool handing = bool(m_outputReceiver);
    kx::AtOnceQueue<Turn> describing(
        [&file, handing](Turn& turn) {
            kx::tools::ToolOutput output;
            turn.exitCode = kx::tools::runCaptured(file, turn.arguments, output);
            if (handing) {
                turn.outputBytes = std::move(output.out);
                turn.arguments = QStringList();
            } else {
                turn.output = QString::fromUtf8(output.out);
            }
            turn.errorOutput = QString::fromUtf8(output.err);
            turn.described.store(true, std::memory_order_release);
            turn.described.notify_all();
        },
        handing ? 3 : 2);
    const qsizetype namesPerTurn = g_namesPerTurn.load();
    const std::size_t turnsWaiting = g_turnsWaiting.load();
    std::size_t handed = 0;
    // The described turns at the front go to the receiver, and the turns not
    // yet handed on are waited for until no more than `waiting` are left.
    const auto handOn = [&](std::size_t waiting) {
        for (; handing && handed < turns.size(); ++handed) {
            Turn& turn = turns[handed];
            while (!turn.described.load(std::memory_order_acquire)) {
                if (turns.size() - handed <= waiting)
                    return;
                // A turn no thread has taken yet is described here.
                if (!describing.workOne())
                    turn.described.wait(false, std::memory_order_acquire);
            }
            m_outputReceiver(turn.outputBytes);
            turn.outputBytes = QByteArray();
        }
    };
    QStringList names;
    const auto handOver = [&] {
        if (names.isEmpty())
            return;
        if (m_keepPaths)
            m_paths += names;
        Turn& turn = turns.emplace_back();
        turn.arguments = options + std::exchange(names, {});
        describing.add(turn);
    };
    // A name cut between two reads waits here for its end.
    QByteArray cut;
    m_shell.setOutputReader([&](const QByteArray& bytes) {
        cut += bytes;
        qsizetype at = 0;
        for (qsizetype end; (end = cut.indexOf('\0', at)) >= 0; at = end + 1)
            appendName(names, QByteArrayView(cut.constData() + at, end - at));
        cut.remove(0, at);
        if (names.size() >= namesPerTurn)
            handOver();
        // find names items faster than file describes them: a receiver's
        // listing holds the names of a few turns only, and find waits on its
        // full pipe meanwhile, so that a large bundle's names are never held
        // all at once.
        handOn(turnsWaiting);
    });
    m_shell.execute(QStringLiteral("find"), {QStringLiteral("-H"), path, QStringLiteral("-print0")});
    appendName(names, cut);
    handOver();
    handOn(0);
    describing.finish();

    // What find complained of comes first, then file's complaints in turn; the
    // exit code is file's (its first failure), find's when there was no name.
    m_errorOutput = m_shell.errorOutput();
    m_exitCode = turns.empty() ? m_shell.exitCode() : 0;
    qsizetype size = 0;
    for (const Turn& turn : turns)
        size += turn.output.size();
    m_output.reserve(size);
    // Each turn's text is let go once it is in the whole: the listing is not
    // held twice.
    for (Turn& turn : turns) {
        m_output += std::exchange(turn.output, QString());
        m_errorOutput += turn.errorOutput;
        if (m_exitCode == 0)
            m_exitCode = turn.exitCode;
    }
    end();
}

void BundleListing::findEnded()
{
    m_errorOutput = m_shell.errorOutput();
    m_exitCode = m_shell.exitCode();
    const QByteArray list = m_shell.resultBytes();
    qsizetype shortestName = std::numeric_limits<qsizetype>::max();
    // Each name decoded where it lies in the list, without a copy of its own.
    m_paths.reserve(list.count('\0') + 1);
    for (qsizetype at = 0; at < list.size();) {
        qsizetype end = list.indexOf('\0', at);
        if (end < 0)
            end = list.size();
        appendName(m_paths, QByteArrayView(list.constData() + at, end - at));
        if (end > at)
            shortestName = std::min(shortestName, end - at);
        at = end + 1;
    }
    if (m_closed || m_paths.isEmpty()) {
        end();
        return;
    }

    m_step = 2;
    m_shell.setCommandText(m_commandText);
    QStringList options{QStringLiteral("-h")};
    options += m_fileOptions;
    if (m_mode == kx::Shell::Mode::Synchronous && kx::tools::inProcessToolFor(kFile)) {
        // No process, so no limit on the length of its argument list.
        m_shell.execute(kFile, options + m_paths);
    } else {
        // xargs finds its program itself, so it is given the one we would run;
        // -r keeps it from running file without names, as the platform's does.
        QStringList xargsOptions{QStringLiteral("-0"), QStringLiteral("-r")};
        if (const qint64 size = xargsRunSize(shortestName))
            xargsOptions << QStringLiteral("-s") << QString::number(size);
        m_shell.setStandardInput(list);
        m_shell.execute(QStringLiteral("xargs"), xargsOptions + QStringList{kx::tools::resolve(kFile)} + options);
    }
    if (m_mode != kx::Shell::Mode::Synchronous)
        Q_EMIT namesListed();
    else
        fileEnded();
}

void BundleListing::fileEnded()
{
    if (m_outputReceiver)
        m_outputReceiver(m_shell.resultBytes());
    else
        m_output = m_shell.result();
    m_errorOutput += m_shell.errorOutput();
    m_exitCode = m_shell.exitCode();
    end();
}

void BundleListing::end()
{
    if (m_closed)
        m_exitCode = 128 + SIGKILL;
    m_step = 0;
    m_running = false;
    if (m_mode != kx::Shell::Mode::Synchronous)
        Q_EMIT completed();
}

void BundleListing::close()
{
    if (!m_running)
        return;
    m_closed = true;
    m_shell.close();
}
