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

#include "app/controls/small/checkBoxWithTag.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/core/services/sharedStrings.h"
#include "app/pages/base/controlsHolder.h"
#include "app/pages/base/pageRows.h"

#include <QString>

#include <vector>

class requiredIcon;
class textFieldWithTag;

namespace kx::ui {
class CheckBox;
}

namespace usageDescriptions {

enum class Variant { A, B, C, D };

// A usage field's binding to `key` under the handler name given
// ("cameraUsage_TextChange").
pageBinding::Binding fieldBinding(controlsHolder& page, const QString& key, Variant variant, const QString& handler);

// Gives the field its key, hint and the privacy advice as tooltip, and binds
// it as a row of the page's table (fieldBinding).
void bindField(controlsHolder& page, textFieldWithTag* field, const QString& key, const QString& hint,
               Variant variant, const QString& handler);

// When an entitlement box re-checks the marks: never, before the updating
// guard (so also when a fill changes the box), or after its write (so only
// for the user's changes).
enum class Recheck { Never, First, AfterWrite };

// A Boolean entitlement box's binding to `key` of the entitlements: ticked
// stores YES, cleared removes the key (always, or only when present: pass
// pageBinding::Blank::RemovesWhenPresent); NO is never written.
pageBinding::Binding entitlementBinding(controlsHolder& page, const QString& key, Recheck recheck, const QString& handler,
                                        pageBinding::Blank cleared = pageBinding::Blank::Removes);

namespace detail {
template <class Page>
pageRows::Row<Page> usageField(Page& page, pageRows::Row<Page> row, const char* key, const char* hint, Variant variant,
                               int fill)
{
    const QString tag = QString::fromLatin1(key);
    row.control.handlers = [tag, hint, then = std::move(row.control.handlers)](Page& owner, kx::ui::Control& made) {
        auto& field = kx::ui::table::as<textFieldWithTag>(made);
        field.tag = tag;
        field.setHint(QString::fromLatin1(hint));
        field.setHelpTag(sharedStrings::kPrivacyHelpTag());
        if (then)
            then(owner, made);
    };
    // The maker has kept the field by the time these run.
    const QString handler = QString::fromLatin1(row.control.name) + QStringLiteral("_TextChange");
    return std::move(row).bound(fieldBinding(page, tag, variant, handler), fill);
}
} // namespace detail

// A usage field's row: a field with its key as tag, its hint and the privacy
// advice as tooltip, kept in `member`, bound (fieldBinding, its handler
// named after the row) at fill position `fill`.
template <class Page>
pageRows::Row<Page> usageField(Page& page, kx::ui::table::Row<Page> at, textFieldWithTag* Page::*member, const char* key,
                               const char* hint, Variant variant, int fill = 0)
{
    return detail::usageField(page, pageRows::control(std::move(at), member), key, hint, variant, fill);
}

// The same, kept in slot `slot` of the page's fields.
template <class Page, std::size_t N>
pageRows::Row<Page> usageField(Page& page, kx::ui::table::Row<Page> at, std::array<textFieldWithTag*, N> Page::*fields,
                               std::size_t slot, const char* key, const char* hint, Variant variant, int fill = 0)
{
    return detail::usageField(page, pageRows::control(std::move(at), fields, slot), key, hint, variant, fill);
}

// Where an entitlement box keeps its key: nowhere, in its tag from its
// Open on, or from the start as well (a page filled outside a window has
// it then).
enum class KeyTag { None, OnOpen, Always };

// An entitlement box's row: a box and its caption, kept in `member`, bound
// (entitlementBinding, its handler named after the row) at fill position
// `fill`.
template <class T, class Page>
pageRows::Row<Page> entitlementBox(Page& page, kx::ui::table::Row<Page> at, T* Page::*member, const char* caption,
                                   const QString& entitlement, Recheck recheck, KeyTag tagged = KeyTag::None,
                                   pageBinding::Blank cleared = pageBinding::Blank::Removes, int fill = 0)
{
    static_assert(std::is_base_of_v<TWCheckBox, T>, "an entitlement box is a box with a tag");
    if (tagged != KeyTag::None)
        at.handlers = [entitlement, tagged, then = std::move(at.handlers)](Page& owner, kx::ui::Control& made) {
            auto& box = kx::ui::table::as<T>(made);
            if (tagged == KeyTag::Always)
                box.tag = entitlement;
            box.Open.attach([entitlement](TWCheckBox& opened) { opened.tag = entitlement; });
            if (then)
                then(owner, made);
        };
    const QString handler = QString::fromLatin1(at.name) + QStringLiteral("_Action");
    return pageRows::checkBox(std::move(at), member, caption)
        .bound(entitlementBinding(page, entitlement, recheck, handler, cleared), fill);
}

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
