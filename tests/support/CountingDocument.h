// A document that counts how often it is marked as changed, for tests that
// a change marks it exactly once.
#pragma once

#include "shared/document/kestrixDocument.h"

#include <memory>

namespace kxtest {

class CountingDocument : public kestrixDocument {
public:
    // A new document, clean and with the count at 0.
    static std::shared_ptr<CountingDocument> make()
    {
        std::shared_ptr<CountingDocument> document(new CountingDocument());
        document->construct();
        document->setNeedsSaving(0);
        document->marks = 0;
        return document;
    }
    void markAsDirty(qint64 flags) override
    {
        ++marks;
        kestrixDocument::markAsDirty(flags);
    }
    int marks = 0;
};

} // namespace kxtest
