// The listing of a bundle's tree (or of one file): find names every item, file
// describes each. Both the window's inventory and the helper's scan read it;
// each reads file's wording its own way, so this only runs the tools and hands
// back what they said.
//
// It runs as two steps, never through a command shell: find's NUL-separated
// list is read first and handed to xargs -0 on standard input, so every
// character of a path reaches file unchanged and the caller knows exactly
// which paths file was given (a name holding ":" can then be told from
// file's separator). When file is a stand-in this program runs inside itself,
// a synchronous listing hands it find's names in turns as find writes them,
// as xargs would, so that the first names are described while find still
// looks for the rest; an asynchronous one gives it the whole list at once.
//
// The command line logged is the one the listing stands for:
// find -H <path> -print0 | xargs -0 file -h
#pragma once

#include "platform/core/InProcessTools.h"
#include "platform/core/Shell.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

class BundleListing : public QObject {
    Q_OBJECT
public:
    explicit BundleListing(QObject* parent = nullptr);
    ~BundleListing() override;

    // Synchronous (the default) returns from start() with the listing done;
    // Asynchronous returns at once and completed() follows on this object's
    // thread.
    void setMode(kx::Shell::Mode mode) { m_mode = mode; }
    // Further options of file, after -h (the helper's scan asks for -0).
    void setFileOptions(const QStringList& options) { m_fileOptions = options; }

    // False when a listing still runs (nothing started).
    bool start(const QString& path);
    bool isRunning() const { return m_running; }
    // Stops a running listing; in asynchronous mode its completed() still follows.
    void close();

    QString commandText() const { return m_commandText; }
    // Every path find named, in its order: what file was handed.
    const QStringList& paths() const { return m_paths; }
    // file's standard output.
    QString output() const { return m_output; }
    // What find and file wrote to standard error.
    QString errorOutput() const { return m_errorOutput; }
    // file's (xargs') exit code; find's when it listed nothing; 128 + 9 when
    // stopped.
    int exitCode() const { return m_exitCode; }
    bool wasClosed() const { return m_closed; }

    // The listing of `path` run to its end with the given file options.
    static QString list(const QString& path, const QStringList& fileOptions = {});
    // The same listing's output handed to `output` piece by piece, in its
    // order, as file writes it (cut where file's runs end, or anywhere), on
    // the calling thread; none of it is kept, and find is held back while
    // file catches up, so that only a few turns' names are held at once.
    static void list(const QString& path, const QStringList& fileOptions,
                     const std::function<void(QByteArrayView)>& output);

    // Listings in turns of `namesPerTurn` names, and with at most
    // `turnsWaiting` turns waiting for a receiver, for its lifetime, so that
    // a small tree takes many turns. One at a time.
    class TurnsForTests {
    public:
        TurnsForTests(qsizetype namesPerTurn, std::size_t turnsWaiting);
        ~TurnsForTests();
        TurnsForTests(const TurnsForTests&) = delete;
        TurnsForTests& operator=(const TurnsForTests&) = delete;

    private:
        qsizetype m_namesPerTurn;
        std::size_t m_turnsWaiting;
    };

Q_SIGNALS:
    // find has named the items and file has been started on them: paths()
    // holds them while file runs, for work that needs only the names
    // (asynchronous mode only).
    void namesListed();
    void completed();

private:
    void listInTurns(const kx::tools::InProcessTool& file, const QString& path);
    void findEnded();
    void fileEnded();
    void end();

    kx::Shell m_shell;
    kx::Shell::Mode m_mode = kx::Shell::Mode::Synchronous;
    QStringList m_fileOptions;
    QString m_commandText;
    QStringList m_paths;
    QString m_output;
    QString m_errorOutput;
    int m_exitCode = 0;
    int m_step = 0; // 0 idle, 1 find, 2 file
    bool m_running = false;
    bool m_closed = false;
    bool m_keepPaths = true; // paths() of a synchronous listing in turns
    // Where file's output goes as it comes instead of output().
    std::function<void(QByteArrayView)> m_outputReceiver;
};
