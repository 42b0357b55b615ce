// The standard box that tells the user something failed: what failed, why,
// and the class and method that reports it, with the program's and the
// system's versions added so that a picture of the box is enough for a
// support request. When a file is concerned and still exists, the box offers
// to show it.
//
// Any thread may call it: a call from another thread hands its arguments to
// the main thread and returns at once, so a worker is never held up by the
// user. Without an installed dialog service (the console helper) nothing is
// shown.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/Variant.h"

#include <QString>

namespace Tarnkit {

// On the main thread returns when the box is dismissed.
void msgBoxError(const QString& message, const QString& explanation, const QString& location,
                 const kx::FileItem& file = {});

// The main thread's half of a call from another thread: `value` is the chain
// of pairs (message, (explanation, (location, file))); anything else is
// ignored after the log line.
void msgBoxErrorDelayed(const kx::Variant& value);

} // namespace Tarnkit
