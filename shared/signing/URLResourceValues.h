// The resource values a file URL answers (NSURL getResourceValue:forKey:
// error:) for the destination report: the URL of the volume that holds an
// item, the volume's facts by their "NSURLVolume…Key" names, and whether an
// item is kept in iCloud. The facts come from the platform's mount table; no
// folder here is ever synchronised with iCloud, so that answer is always
// false and no item has a downloading status (nil). Tests put a scripted source in place to produce failures.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Url.h"

#include <QString>

#include <memory>

namespace signingTools {

class URLResourceValues {
public:
    virtual ~URLResourceValues() = default;

    // True with `value` set (nil when the item has none), or false with `error`.
    virtual bool getResourceValue(const kx::ns::Url& url, const QString& key, kx::ns::Ref<kx::ns::Object>& value,
                                  kx::ns::Ref<kx::ns::Error>& error);

    // The source the reports ask; null puts the platform's back.
    static void setCurrent(std::shared_ptr<URLResourceValues> source);
    static std::shared_ptr<URLResourceValues> current();
};

} // namespace signingTools
