// Opening a page of the program's help book, as shared code asks for it. The
// GUI registers its help viewer at start-up; the console helper registers none.
#pragma once

#include <QString>

#include <functional>

namespace DocumentHelpViewer {

// Opens `page` ("troubleshooting/issuesCodeSigning.html") in the viewer,
// creating the viewer first when none is open; failures reach the caller.
using PageOpener = std::function<void(const QString& page)>;
// An empty function removes the viewer again.
void setPageOpener(PageOpener opener);
// Whether a viewer is registered (the program's wiring checks it).
bool hasPageOpener();

// Without a registered viewer the request is logged and dropped.
void showPage(const QString& page);

} // namespace DocumentHelpViewer
