/*
 * Keeps one page opener for the process, empty until one is set; showPage() looks it up on each
 * call, so a replacement or removal takes effect at the next request.
 */
#include "shared/document/DocumentHelpViewer.h"

#include "shared/kit/Log.h"

namespace DocumentHelpViewer {

namespace {
PageOpener& opener()
{
    static PageOpener theOpener;
    return theOpener;
}
} // namespace

void setPageOpener(PageOpener pageOpener)
{
    opener() = std::move(pageOpener);
}

bool hasPageOpener()
{
    return bool(opener());
}

void showPage(const QString& page)
{
    if (!opener()) {
        Tarnkit::log(QStringLiteral("DocumentHelpViewer.showPage no help viewer to show \"%1\"").arg(page));
        return;
    }
    opener()(page);
}

} // namespace DocumentHelpViewer
