// Settings for a source that is a single executable rather than a bundle:
// the reverse-DNS prefix of its signing identifier, whether the window shows
// the page for these options, and the further files signed with it.
#pragma once

#include "shared/document/DocumentDictionary.h"

#include "platform/foundation/Array.h"

class kxdSingleFileOptions : public DocumentDictionary {
public:
    // Wraps a stored dictionary as it is, or a new empty one.
    explicit kxdSingleFileOptions(kx::ns::Object* handle = nullptr);

    QString identifierPrefix() const { return textValue(QStringLiteral("identifierPrefix")); }
    void setIdentifierPrefix(const QString& text) { setTextRule(QStringLiteral("identifierPrefix"), text); }
    bool shouldShow() const { return booleanValue(QStringLiteral("shouldShow")); }
    void setShouldShow(bool on) { setBooleanRule(QStringLiteral("shouldShow"), on); }

    // The stored "includeWithCodesign" array itself (borrowed), unconverted;
    // nil when absent. The setter writes straight into the native dictionary,
    // without events, so its caller marks the document.
    kx::ns::Object* additionalItemsToCodesign() const;
    void setAdditionalItemsToCodesign(kx::ns::Object* array);

    // True when "includeWithCodesign" is an array with at least one element.
    bool hasAdditionalItemsToCodesign() const;

    // Only ASCII letters, digits, "." and "-" stay, in order.
    static QString cleanFileName(const QString& name);
};
