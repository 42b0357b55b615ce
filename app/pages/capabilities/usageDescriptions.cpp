/*
 * Ties usage fields and entitlement boxes to the document's values and decides when a required
 * mark shows. A change goes from the control through its binding's rule into the Info.plist
 * overrides or the entitlements. The binding's hooks then call the page's updateRequiredFields,
 * which leads to the tests that requirePair registered. Hooks and tests hold the page by reference
 * and the controls by pointer, so they must not outlive them.
 */
#include "app/pages/capabilities/usageDescriptions.h"

#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/core/services/sharedStrings.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/ui/controls/CheckBox.h"

namespace usageDescriptions {

using pageBinding::Blank;
using pageBinding::Rule;
using pageBinding::Target;

pageBinding::Binding fieldBinding(controlsHolder& page, const QString& key, Variant variant, const QString& handler)
{
    const bool always = variant == Variant::A || variant == Variant::B;
    const bool rechecks = variant == Variant::A || variant == Variant::D;
    controlsHolder::Binding binding{.target = Target::infoPlist(key),
                                    .rule = Rule::text(always ? Blank::Removes : Blank::RemovesWhenPresent),
                                    .handler = handler};
    // After the write, or where the guard or a blank text with no key
    // skipped it (a fill included): the mark follows what the document now holds.
    if (rechecks) {
        // The two hooks split the work by the updating flag: this one asks during a fill,
        // afterChange asks at other times. One change to the field therefore starts one pass, not
        // two.
        binding.shown = [&page] {
            if (page.updating)
                page.updateRequiredFields(true);
        };
        binding.afterChange = [&page] {
            if (!page.updating)
                page.updateRequiredFields(true);
        };
    }
    return binding;
}

void bindField(controlsHolder& page, textFieldWithTag* field, const QString& key, const QString& hint,
               Variant variant, const QString& handler)
{
    // The tag must be in place before a mark is tested or a hint looked up, since requirePair and
    // showApplicationHints find the field's key through it.
    field->tag = key;
    field->setHint(hint);
    field->setHelpTag(sharedStrings::kPrivacyHelpTag());
    page.bind(field, fieldBinding(page, key, variant, handler));
}

pageBinding::Binding entitlementBinding(controlsHolder& page, const QString& key, Recheck recheck,
                                        const QString& handler, Blank cleared)
{
    controlsHolder::Binding binding{.target = Target::entitlements(key), .rule = Rule::entitlement(cleared),
                                    .handler = handler};
    // Recheck::Never matches neither branch, so both hooks stay empty and the box asks for no pass
    // of its own.
    if (recheck == Recheck::First)
        binding.shown = [&page] { page.updateRequiredFields(true); };
    else if (recheck == Recheck::AfterWrite)
        binding.afterWrite = [&page] { page.updateRequiredFields(true); };
    return binding;
}


bool markShows(bool ticked, kestrixDocument* document, const QString& key)
{
    // This comes before the null test because requirePair passes a null document for a cleared
    // box. Only a ticked box without a document throws.
    if (!ticked)
        return false;
    if (!document)
        throw kx::NilObjectException(QStringLiteral("usageDescriptions: the page's window holds no document"));
    return !document->hasInfoPlistValue(key);
}

void requirePair(controlsHolder& page, requiredIcon* mark, kx::ui::CheckBox* box, textFieldWithTag* field)
{
    page.requireMark({.mark = mark,
                      .field = field,
                      .missing = [&page, box, field] {
                          // The document's temporary shared pointer lives until the whole call has
                          // ended, so the raw pointer from get() stays valid inside markShows.
                          return markShows(box->value(), box->value() ? page.document().get() : nullptr, field->tag);
                      }});
}

void showApplicationHints(const kestrixDocument& document, const std::vector<textFieldWithTag*>& fields)
{
    if (!document.sourceApp)
        return;
    const std::shared_ptr<Foundation::NSMutableDictionary> info = document.sourceApp->info();
    if (!info)
        return;
    for (textFieldWithTag* field : fields) {
        // A dictionary or array there is no text to show.
        const kx::Variant own = info->value(field->tag);
        if (own.kind() == kx::Variant::Object || own.kind() == kx::Variant::Array)
            continue;
        const QString text = own.toString();
        if (!text.trimmed().isEmpty())
            field->setHint(text);
    }
}

} // namespace usageDescriptions
