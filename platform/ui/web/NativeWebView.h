// The native side of the HTML view: its handle is a "WKWebView" (an NSView)
// that answers the messages callers send the platform's web view:
//   loadFileURL:allowingReadAccessToURL:   two file URLs (Url objects)
//   evaluateJavaScript:completionHandler:  the script, and a ScriptBlock or nothing
//   pageZoom, setPageZoom:                 the page zoom as a double
//   setValue:forKey:, valueForKey:         "drawsBackground"
//   canGoBack, canGoForward, goBack, goForward, URL, title
// A completion block travels as a QVariant holding a ScriptBlock; it gets the
// result as a plain value and the error as an object value (nil when none).
// NSError answers debugDescription: the script error's text, else its description.
#pragma once

#include "platform/foundation/Class.h"

#include <QVariant>

#include <functional>

namespace kx::ui {
class HTMLViewer;
}

namespace kx::ui::web {

using ScriptBlock = std::function<void(const QVariant& result, const QVariant& error)>;

const kx::ns::Class* webViewClass(); // "WKWebView"

// The view behind a live handle of that class, or nullptr.
HTMLViewer* viewerOf(kx::ns::Handle handle);
void bindViewer(kx::ns::Handle handle, HTMLViewer* viewer);
void unbindViewer(kx::ns::Handle handle);

} // namespace kx::ui::web

Q_DECLARE_METATYPE(kx::ui::web::ScriptBlock)
