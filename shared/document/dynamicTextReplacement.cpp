#include "shared/document/dynamicTextReplacement.h"

dynamicTextReplacement::dynamicTextReplacement() : currentDate(kx::DateTime::now())
{
}

std::shared_ptr<kestrixDocument> dynamicTextReplacement::document() const
{
    return mOwnedDocument ? mOwnedDocument : mDocument.lock();
}

void dynamicTextReplacement::setDocument(const std::shared_ptr<kestrixDocument>& newDocument, bool owning)
{
    mOwnedDocument = owning ? newDocument : nullptr;
    mDocument = newDocument;
}
