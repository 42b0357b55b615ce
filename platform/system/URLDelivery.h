// Handing launch arguments (files, kx4: URLs) to the program that handles
// them when it is already running: a per-user local socket whose path is
// derived from HOME and KX_ROOT, so every emulated Mac has its own. The
// running program listens (app/shell); a second launch, the `open` tool
// and the workspace connect here. With nobody listening the handler is
// started: an application declaring the scheme in the emulated Applications
// folders, or the one the program recorded at its last start.
#pragma once

#include "platform/core/Expected.h"
#include "platform/core/FileDescriptor.h"

#include <QString>
#include <QStringList>

namespace kx::system::delivery {

// The socket's path. Its folder is the first of "$TMPDIR/kx4-<uid>" and
// "~/Library/Caches/kx4" that is either missing or this user's own folder
// that nobody else may enter: a folder another user made first at the shared
// place is passed over, never used, so the listener and its senders, taking
// the same rule, meet at the same one.
QString socketPath();

// The socket's place: its folder, held open once chosen, and its name there.
// Binding and connecting name the socket through the held folder
// (`address`), so the address stays short however deep the folder lies, and
// a folder put in the chosen one's place after its checks is not the one
// used.
struct SocketPlace {
    QString path;           // the socket's path, for messages
    FileDescriptor folder;  // invalid when the folder is missing (a sender's)
    QString name;
    // "/proc/self/fd/<folder>/<name>": valid while `folder` is held.
    QString address() const;
};

// The listener's side of the same: the folder made (mode 0700) when missing.
// `passedOver` receives why each folder before it was not used; the reasons
// for all of them when none could be.
Expected<SocketPlace> prepareSocketPlace(QStringList* passedOver = nullptr);

// How long a sender waits for the listener's answer.
inline constexpr int kAcknowledgeMilliseconds = 10000;

// Sends the arguments to the listener as one message (below); the listener
// answers "1" once it has them all. True once it acknowledged them.
// False (nothing delivered) when nobody listens or the peer refuses.
bool deliver(const QStringList& arguments);
// The same, telling a message nobody took from one written to a listener
// that did not answer in time (which may still take it).
enum class Delivery { Delivered, NobodyListens, NotAnswered };
Delivery deliverOnce(const QStringList& arguments, int acknowledgeMilliseconds = kAcknowledgeMilliseconds);

// The message: the length of what follows in 4 bytes (most significant
// first), then each argument in UTF-8 ended by NUL.
QByteArray encodeMessage(const QStringList& arguments);

// Arguments are a few paths and URLs of at most 128 KB each; a message that
// states a longer length is refused unread.
inline constexpr qint64 kMaximumMessage = 4 * 1024 * 1024;

// What the bytes a listener has received so far hold. Complete: the
// arguments of the message at their start (empty ones left out, bytes after
// the message ignored). Incomplete: wait for more. TooLong: refuse.
struct ReceivedMessage {
    enum class State { Incomplete, Complete, TooLong };
    State state = State::Incomplete;
    QStringList arguments;
};
ReceivedMessage readMessage(const QByteArray& received);

// The bundle recorded by the running program at its start, for the scheme
// (`recordHandler`), else the first application in the Applications folders
// whose Info.plist declares the scheme in CFBundleURLTypes. Empty when none.
// The program's own kx4 scheme goes only to the program itself: the bundle
// its record or its shared helper link names, when that bundle carries the
// program's identifier, declares the scheme and nobody else may change it.
QString handlerForScheme(const QString& scheme);
void recordHandler(const QString& scheme, const QString& bundlePath);

// What openURL answers when the URL was written to a listener that did not
// answer in time: it is delivered late, when the program gets to it, so
// nothing is started and nothing sent again.
inline const QString kNotAnswered = QStringLiteral("Kestrix did not answer within 10 s");

// Delivers a URL, or starts its handler's executable with it. The program's
// own kx4 URLs never stand on a command line: its executable is started with
// "kx4://" alone and the URL is delivered once it listens (waiting at most
// kStartMilliseconds, and only while it runs). A URL written to a listener
// that does not answer within `acknowledgeMilliseconds` fails with
// kNotAnswered and starts nothing. Any other failure's wording follows the
// system's: LaunchServices error -10814.
Expected<void> openURL(const QString& url, int acknowledgeMilliseconds = kAcknowledgeMilliseconds);
inline constexpr int kStartMilliseconds = 60000;

} // namespace kx::system::delivery
