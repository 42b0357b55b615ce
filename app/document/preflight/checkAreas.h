// The areas of the pre-flight check, in the order their rows show and their
// checks run. One row per area holds everything the layers agree on: the key
// the window gives its result row and the run dispatches on, the row's title,
// picture and help page, when the area applies to a document, and the check
// the run calls for it. The launch lays out its rows by walking the table,
// the checking thread finds its checks in it; a new area is one row here and
// its check in AreaChecks.
#pragma once

#include "app/document/preflight/AreaChecks.h"

#include "platform/core/FileItem.h"

#include <QString>

#include <optional>
#include <span>

class kestrixDocument;

namespace kx::ns {
class Object;
} // namespace kx::ns

// What the rows of one launch depend on, read from the document once, on
// the main thread, before the first row is made.
struct CheckScene {
    // The document being checked; it has a source application.
    const kestrixDocument* document = nullptr;
    // Whether the source is an application bundle rather than one executable.
    bool bundle = false;
    quint64 channel = 0;
    // The profile set's answer for the channel (0: no profile goes in).
    qint64 profileAnswer = 0;
    // The folder the result goes to; none when the document names none.
    std::optional<kx::FileItem> destination;
    // Set when the document's "To folder" path names no folder: the path.
    std::optional<QString> invalidDestination;
    // The destination's volume; null, with the reason, when it cannot be
    // reached. Only read with a destination.
    kx::FileItem volume;
    QString volumeError;

    // The scene of a document with a source application.
    static CheckScene of(const kestrixDocument& document);
    // Whether there is a destination folder to report on.
    bool hasDestination() const { return destination && !destination->isNull(); }
};

// A message the list shows in an area's place when the area has no row.
struct CheckNotice {
    QString title;
    QString detail;
};

struct CheckArea {
    // The result row's key, which the run dispatches on (letter case aside).
    const char* identifier = nullptr;
    // The title: fixed text, or worked out from the scene when the text is
    // null.
    const char* title = nullptr;
    QString (*titleFor)(const CheckScene&) = nullptr;
    kx::ns::Object* (*picture)(const CheckScene&) = nullptr;
    // The area's page in the help book.
    const char* help = nullptr;
    // Whether the area has a row for the scene; null: always.
    bool (*shows)(const CheckScene&) = nullptr;
    // Why the area cannot be checked in the scene (empty: it can). Such a
    // row has no key and no help page, shows the reason as its first
    // message and never goes to the run.
    QString (*whyNotChecked)(const CheckScene&) = nullptr;
    // For an area without a row: the stop message that stands in its place,
    // if any.
    std::optional<CheckNotice> (*standInNotice)(const CheckScene&) = nullptr;
    // The check the run calls for the area's row.
    void (AreaChecks::*check)() = nullptr;

    QString identifierText() const { return QString::fromLatin1(identifier); }
    QString titleIn(const CheckScene& scene) const { return title ? QString::fromUtf8(title) : titleFor(scene); }
    QString helpPage() const { return QString::fromLatin1(help); }
};

// Every area, in checking order.
std::span<const CheckArea> checkAreas();
// The area of a row's key, letter case ignored; null for a key of none.
const CheckArea* checkAreaNamed(const QString& identifier);
