// A source application that was moved into the Trash after the document took
// it (the file it holds follows the move) is never checked, wrapped or made a
// source again: emptying the Trash would delete what the run made of it, and
// the build that now stands at the document's place would go unreleased.
// The run takes the application standing at the place the document recorded
// for its source, when there is one, and says so; otherwise it stops.
#pragma once

#include <QString>

#include <memory>

class DocumentSourceApplication;
class kestrixDocument;
class TWSourceApplication;

namespace trashedSource {

struct Outcome {
    enum class Kind { Stays, Replaced, Stops };
    Kind kind = Kind::Stays;
    // Replaced: the application now at the recorded place.
    std::shared_ptr<TWSourceApplication> replacement;
    // Replaced: the sentence that says which one is used; Stops: why not.
    QString message;
    // Stops: what the user can do.
    QString advice;
};

// The place the document recorded for its source: its "Last-Sources" link,
// else where the application stood when it became the source. Empty: none.
QString recordedPlace(const kestrixDocument& document, const DocumentSourceApplication& source);

// What a run does with `document`'s source. Looks only; the caller makes the
// replacement the source.
Outcome resolve(const kestrixDocument& document);

// The same for an application a run was handed (a helper run's source): the
// application itself when it lies outside the Trash, the one at the
// document's recorded place otherwise, or none with the reason.
Outcome resolveHanded(const kestrixDocument& document, const std::shared_ptr<TWSourceApplication>& handed);

} // namespace trashedSource
