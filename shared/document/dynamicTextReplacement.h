// The token replacer: fills "$(bundleName)", "$(channel)" and the other text
// tokens of settings texts, from a document and its source application or
// from an application that was already processed. This holds its links and
// its state; the replacement itself is added beside it.
//
// A document owns the replacer it makes for itself, which holds that
// document only weakly so that neither keeps the other alive; any other
// replacer given a document keeps it alive.
#pragma once

#include "shared/document/DocumentSourceApplication.h"

#include "platform/core/DateTime.h"

#include <memory>

class kestrixDocument;

class dynamicTextReplacement {
public:
    // currentDate is the local date and time of construction.
    dynamicTextReplacement();
    virtual ~dynamicTextReplacement() = default;

    std::shared_ptr<kestrixDocument> document() const;
    // With `owning` false the link is weak (a document's own replacer).
    void setDocument(const std::shared_ptr<kestrixDocument>& document, bool owning = true);

    // When set, every replacement reads the processed application.
    std::shared_ptr<DocumentSourceApplication> wrappedApplication;
    kx::DateTime currentDate;

protected:
    bool useXMLEncoding = false;

private:
    std::shared_ptr<kestrixDocument> mOwnedDocument;
    std::weak_ptr<kestrixDocument> mDocument;
};
