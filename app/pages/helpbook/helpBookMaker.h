// Turns a help book manifest into an Apple help book bundle: Info.plist, one
// copied folder per manifest folder (a language folder named by its code and
// ".lproj", with hiutil's search index and optionally the help viewer's),
// and the book's icon. Also checks a manifest before a build and makes
// file-safe names.
//
// A build never leaves a half-made book where the old one was: it is made in
// a staging folder beside the destination, and only a build whose every step
// succeeded replaces the old book; a failed one removes the staging folder
// and leaves the old book and the manifest as they were. Names formed from
// the manifest (language folders, the index file) always name one entry of
// the folder they are made in, whatever another's manifest holds.
//
// The build runs on the calling (main) thread and blocks it while hiutil and
// the viewer's indexer run.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <memory>

namespace kx::system {
class HeldFolder;
}

class kxdAppleHelpManifest;

class helpBookMaker {
public:
    virtual ~helpBookMaker() = default;

    std::shared_ptr<kxdAppleHelpManifest> manifest;
    kx::FileItem destination;
    // Why the last validate() or make() failed (make() may leave the
    // manifest save's reason here although it succeeded).
    QString errorMessage;
    // The anchor listing of the last search index built.
    QString anchors;

    // Builds the book at destination from a manifest that passed validate(),
    // then records the build in the manifest and saves it.
    virtual bool make();
    // Letters and digits only: "my help book" gives "myHelpBook".
    virtual QString makeSafeName(const QString& text);
    // Checks the manifest and what it names; may rewrite its title page path
    // to the bare file name.
    virtual bool validate();

    // "Title" without its spaces, ".helpindex" appended, as one file name.
    static QString indexName(const QString& title);
    // The folder a manifest folder is copied to inside "Resources": its
    // code and ".lproj", or the source folder's own name; one entry name.
    static QString targetName(const QString& languageCode, const QString& sourcePath);

private:
    // `book`'s contents made beneath `held`, the book's staging folder held.
    bool build(const kx::FileItem& book, const kx::system::HeldFolder& held);
};
