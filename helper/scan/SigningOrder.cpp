#include "helper/scan/SigningOrder.h"

namespace kxhelper {

QString signingOrdering(SigningPass pass)
{
    switch (pass) {
    case SigningPass::Inherited:
        // The deepest first; at one depth, later rows first, since the scan
        // numbers a folder before what it holds.
        return QStringLiteral("nestedDepth DESC, id DESC");
    case SigningPass::Main:
        // The bundle was numbered first, so it comes last.
        return QStringLiteral("id DESC");
    }
    return QStringLiteral("id DESC");
}

} // namespace kxhelper
