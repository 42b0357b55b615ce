// Builds a bundle's resource seal (`_CodeSignature/CodeResources`): walks the
// signed unit's folder in name order, decides each path by the rule of
// highest weight, and records regular files by their hashes, symbolic links
// by their target text and nested code (bundles and Mach-O files in the
// nested-code places) by its cdhash and designated requirement.
//
// Nested code must already be signed: sealing records it, it never signs it.
// Unsigned or broken nested code fails the seal with the nested path, as the
// real tool reports it "In subcomponent:".
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/BundleLayout.h"
#include "platform/security/CodeResources.h"

#include <functional>

namespace kx::codesign {

struct SealFailure {
    QString message;        // the system's wording ("code object is not signed at all")
    QString subcomponent;   // absolute path of the nested item at fault, or empty
};

class BundleSealer {
public:
    static Expected<CodeResources, SealFailure> seal(const BundleLayout& layout);
    // The same seal's text, the bytes seal()->serialize() gives, written
    // straight from the sealed items without the seal's maps of entries.
    static Expected<QByteArray, SealFailure> sealText(const BundleLayout& layout);
    // The same text given to `sink` a piece at a time as it is made, in
    // order: no more of it held than a few thousand entries' worth, and the
    // sealed items let go as their last list is written, so a big bundle's
    // seal never holds its whole text beside its items.
    using TextSink = std::function<void(QByteArrayView piece)>;
    static Expected<void, SealFailure> writeSealText(const BundleLayout& layout, const TextSink& sink);
};

} // namespace kx::codesign
