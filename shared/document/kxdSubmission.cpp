/*
 * Combines the stored channel mask with the current channel of the weakly held document to decide
 * on unasked submission.
 */
#include "shared/document/kxdSubmission.h"

#include "shared/document/kestrixDocument.h"

#include "shared/kit/BitMasks.h"

#include "platform/core/RuntimeException.h"

kxdSubmission::kxdSubmission(kx::ns::Object* handle) : DocumentDictionary(handle)
{
}

bool kxdSubmission::shouldAutoSubmit() const
{
    // The strong reference keeps the document alive until its channel is read.
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        throw kx::NilObjectException(QStringLiteral("kxdSubmission.shouldAutoSubmit has no document"));
    const quint64 channel = owner->channel();
    if (channel == 8)
        return false;
    return Tarnkit::hasBitSet(autoSubmit(), channel);
}
