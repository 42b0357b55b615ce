// The frames of the pages on the document window's "General" entry, in one
// table: title, section icon, identifier (the key of the page's collapsed
// state), layout height, whether the page collapses, and the header button
// that fades while it is collapsed. A page makes its frame from its row:
//
//     pageFrame& made = makeFrame(generalFrames::design(QStringLiteral("cGroupURLTypes")));
//     made.addHeaderControl(addButton, pageFrame::HeaderLook::Faded);
//
// Icons are looked up when the icon well opens; one that cannot be found
// leaves the well empty and is not reported.
#pragma once

#include "app/pages/base/pageFrame.h"

#include <QString>

#include <vector>

namespace generalFrames {

struct Frame {
    // The page's class name, by which it finds its row.
    QString pageClass;
    pageFrame::Design design;
    // The header control that fades out while the page is collapsed; empty
    // for pages without one.
    QString fadedButton;
};

// The eight pages, in the order the page builder stacks them.
const std::vector<Frame>& all();

// The row of a page class; throws std::out_of_range for a class not in the
// table (a page of another entry asking is a programming error).
const Frame& frame(const QString& pageClass);
const pageFrame::Design& design(const QString& pageClass);

// The icons, by where they come from (the table's lookups, for tests and the
// pages that replace their icon later).
// An image resource of the system's CoreTypes bundle (imageForResource:).
kx::ns::Object* coreTypesImage(const QString& resource);

} // namespace generalFrames
