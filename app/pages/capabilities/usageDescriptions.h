// The privacy usage texts of the access pages and the required marks beside
// them, shared by the hardware and personal-data pages (the network page
// uses the field rows only).
//
// A usage field is a control-table row on the Info.plist overrides: its whole
// text is stored untrimmed under the field's tag; a text that is blank once
// trimmed removes the key. Four variants differ in two ways:
//   A  blank removes always,          re-checks the marks after every change
//   B  blank removes always,          no re-check
//   C  blank removes only when there, no re-check
//   D  blank removes only when there, re-checks the marks after every change
// The re-check also runs when the page's updating guard skipped the write
// (so a fill asks once for each A and D field).
//
// A required pair (entitlement box, usage field, mark) shows its mark while
// the box is ticked on screen and the document knows no non-blank text for
// the field's key (its overrides, else the source application's own
// Info.plist). The page base runs the pass over every pair of the page:
// once without animation at the end of each fill, and with animation
// whenever a box or field asks, holding the current control animator for
// the whole pass so that every width change plays as one animation.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <QString>

#include <vector>

class requiredIcon;
class textFieldWithTag;

namespace kx::ui {
class CheckBox;
}

namespace usageDescriptions {

enum class Variant { A, B, C, D };

// Gives the field its key, hint and the privacy advice as tooltip, and binds
// it as a row of the page's table under the handler name given
// ("cameraUsage_TextChange").
void bindField(controlsHolder& page, textFieldWithTag* field, const QString& key, const QString& hint,
               Variant variant, const QString& handler);

// When an entitlement box re-checks the marks: never, before the updating
// guard (so also when a fill changes the box), or after its write (so only
// for the user's changes).
enum class Recheck { Never, First, AfterWrite };

// Binds a Boolean entitlement box to `key` of the entitlements: ticked
// stores YES, cleared removes the key (always, or only when present: pass
// pageBinding::Blank::RemovesWhenPresent); NO is never written.
void bindEntitlementBox(controlsHolder& page, kx::ui::CheckBox* box, const QString& key, Recheck recheck,
                        const QString& handler, pageBinding::Blank cleared = pageBinding::Blank::Removes);

// Adds the pair with the next index of the page's pass.
void requirePair(controlsHolder& page, requiredIcon* mark, kx::ui::CheckBox* box, textFieldWithTag* field);

// Whether the pair's mark shows for the document: the box ticked and no
// non-blank text known for the key. The document is asked only when ticked.
bool markShows(bool ticked, kestrixDocument* document, const QString& key);

// The source application's own non-blank text for each field's key becomes
// the field's hint, as stored (untrimmed); otherwise the hint is left as it
// is, so an earlier application's text stays. The document is the one being
// filled.
void showApplicationHints(const kestrixDocument& document, const std::vector<textFieldWithTag*>& fields);

} // namespace usageDescriptions
