// How the layer sends native messages at its Qt moments (window controller,
// canvas view, scroller selectors): through the run-time's sendMessage, or
// through a messenger a test installs to record and answer them.
#pragma once

#include "platform/foundation/Runtime.h"

#include <QByteArray>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace kx::ui {

using Messenger = std::function<QVariant(kx::ns::Handle receiver, const QByteArray& selector, const QVariantList& arguments)>;

// nullptr puts kx::ns::sendMessage back.
void setMessenger(Messenger messenger);
QVariant sendNative(kx::ns::Handle receiver, const char* selector, const QVariantList& arguments = {});

} // namespace kx::ui
