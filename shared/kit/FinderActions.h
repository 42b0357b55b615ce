// Acting through the desktop on the user's behalf: revealing an item in the
// file manager, opening a file in a given application, opening an anchor of
// the program's help book, and running AppleScript source.
//
// The workspace actions go to the shared workspace that the AppKit start-up
// keeps; before it has run they do nothing.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/foundation/Url.h"

#include <QString>

#include <cstdint>

namespace Tarnkit {

// Shows the item selected in a file-manager window; for an item that does not
// exist, the folder where it would be. No item: the error box says so. An
// item without a parent folder ("/" when missing) raises kx::NilObjectException.
void showInFinder(const kx::FileItem& item);

// Opens the file in the application bundle at `application` (its folder URL,
// as URLForApplicationWithBundleIdentifier gives it). False with `error` set
// when it cannot be opened; `error` is untouched otherwise.
bool openWithApplication(const kx::FileItem& file, const kx::ns::Url* application, QString& error);

// Opens `anchor` of the book named by the main bundle's "CFBundleHelpBookName"
// (an empty name when the key is missing) in the help viewer.
void helpShowAnchor(const QString& anchor);

// Runs AppleScript source (taken as ASCII: other characters become "?").
// 0: it ran; `resultOrError` holds the result's text (empty when it gives
// none). Otherwise the script's error number with its message: -128 the user
// cancelled; 1 a refused privilege escalation, with the message behind
// "macOS Security intervention, denied privilege escalation: "; -1 a failure
// that came without an error number. Main thread only: any other thread
// raises kx::ns::Exception and nothing runs.
std::int64_t appleScriptExecute(const QString& source, QString& resultOrError);

} // namespace Tarnkit
