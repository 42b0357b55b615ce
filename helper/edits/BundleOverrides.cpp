/*
 * Maps each action value of the document to an override, appends those to the run's list and hands
 * the whole list to overridesApply, whose text reply is then logged line by line. With overrides
 * disabled the document's entries are skipped, yet the list is still applied, so the overrides of
 * imported items take effect.
 */
#include "helper/edits/BundleOverrides.h"

#include "helper/codesign/halvaneResponseCleaner.h"
#include "helper/edits/EditSupport.h"

#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/RuntimeException.h"

namespace kxhelper::edits {

std::shared_ptr<halvaneOverride> overrideForModification(quint64 options, quint64 channel)
{
    const auto make = [](halvaneOverride::typeOption type, const QString& entitlements = {}) {
        return std::make_shared<halvaneOverride>(type, entitlements);
    };
    // The value is one choice, not a set of flags: 8 gives the main entitlements, but 40 (8 + 32)
    // matches no case and gives null. 512 asks for removal on channel 2 alone, 1024 on channel 1
    // alone.
    switch (options) {
    case 8: return make(halvaneOverride::sign, QStringLiteral("_mainEntitlements"));
    case 32: return make(halvaneOverride::ignore);
    case 128: return make(halvaneOverride::sign, QStringLiteral("_inheritedEntitlements"));
    case 256: return make(halvaneOverride::remove);
    case 512: return channel == 2 ? make(halvaneOverride::remove) : nullptr;
    case 1024: return channel == 1 ? make(halvaneOverride::remove) : nullptr;
    case 2048: return make(halvaneOverride::ignore);
    default: return nullptr;
    }
}

void applyBundleModifications(const EditRun& run)
{
    // Stands in when the run has no list; it lives for this call, which is enough for the apply
    // step below.
    halvaneOverrideList scratch;
    halvaneOverrideList& overrides = run.hvCustomOverrides ? *run.hvCustomOverrides : scratch;

    const auto modifications = run.document->bundleModifications;
    if (!run.disableOverrides && modifications) {
        const quint64 channel = run.document->channel();
        const std::uint64_t count = modifications->count();
        for (std::uint64_t index = 0; index < count; ++index) {
            const auto entry = Foundation::NSDictionary::fromVariant(modifications->objectAtIndex(qint64(index)));
            // An entry of another kind ends the step by exception before anything is applied.
            if (!entry)
                throw kx::TypeMismatchException(QStringLiteral("A bundle modification is no dictionary"));
            const QString path = entry->value(QStringLiteral("path")).toString();
            const quint64 options = quint64(entry->value(QStringLiteral("options")).toInt64());
            if (auto override = overrideForModification(options, channel))
                overrides.append({path, std::move(override)});
        }
    }

    // Without a scan the reply is made up in the same "number:text" form, so the reader below
    // needs no second path.
    const QString result = run.overridesApply ? run.overridesApply(overrides)
                                              : QStringLiteral("-1:Overrides not applied as the run has no scan");
    halvaneResponseCleaner reader(result);
    run.printMessage(QStringLiteral("hv.applyoverrides"), reader.summary(run.actionTimer));
    while (!reader.eof()) {
        QString line = reader.readLine();
        if (!run.contentsPath.isEmpty() && Tarnkit::startsWithText(line, run.contentsPath))
            line.remove(0, run.contentsPath.size());
        run.printMessage(QString(), line);
    }
}

} // namespace kxhelper::edits
