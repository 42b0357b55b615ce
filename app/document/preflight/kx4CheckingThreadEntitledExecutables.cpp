// Code that runs under the hardened runtime only with exception entitlements:
// the framework's script engine and Electron. Found by name in the bundle
// inventory; reported when the document signs with the hardened runtime but
// neither adds those entitlements itself nor holds them.
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/bundle/gui/halvaneLight.h"

#include "shared/bundle/HardenedRuntimeItems.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/BitMasks.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"

namespace {

// Reports a bundle that contains the script engine or Electron while the document's signing
// settings leave out what they need under the hardened runtime. The signing settings decide first
// whether the check applies to the document's channel. The bundle inventory then tells which of
// the two components is present, and the document's options and own entitlements tell what is
// lacking. Each shortcoming is a separate finding of level stop, so one run can report several.
// Missing prerequisites, such as the document or the inventory's database, are thrown as
// exceptions instead of reported.
const QString kEntitledExecutablesFunction = QStringLiteral("kx4CheckingThread.checkExecutablesRequiringEntitlements");
const QString kAllowUnsignedMemory = QStringLiteral("com.apple.security.cs.allow-unsigned-executable-memory");
const QString kUseEntitlements =
    QStringLiteral("Please select \"Entitlements\" under the \"Code signing\" heading of the left hand sidebar.");
const QString kSelectOption = QStringLiteral("Please select the option under the Hardened Runtime section of the "
                                             "Capabilities page.");

} // namespace

void kx4CheckingThread::checkExecutablesRequiringEntitlements()
{
    const std::shared_ptr<kestrixDocument> checked = document();
    if (!checked)
        throw kx::NilObjectException(QStringLiteral("The document to check could not be copied."));
    const std::shared_ptr<kxdCodeSigning> signing = checked->codesigning();
    if (!signing)
        throw kx::NilObjectException(QStringLiteral("The document has no code signing settings."));
    // One mask holds two kinds of bits: those for the channels that use the hardened runtime, and
    // a separate flag that turns entitlements off. The channel bit is tested first, as the flag
    // matters only under the hardened runtime.
    const quint64 hardenRuntime = signing->hardenRuntime();
    if (!Tarnkit::hasBitSet(hardenRuntime, checked->channel()))
        return;
    const bool entitlementsOff = Tarnkit::hasBitSet(hardenRuntime, kxdCodeSigning::kHardenRuntimeWithoutEntitlements);

    // Has to come before `hvl` is read. The database pointer taken from it is borrowed and is
    // captured by `found`, so `hvl` must stay in place until the last search.
    assembleHVL();
    kx::SQLiteDatabase* database = hvl ? hvl->database() : nullptr;
    if (!database)
        throw kx::DatabaseException(QStringLiteral("The bundle inventory has no database."));
    // An item of that name anywhere in the inventory. A query that fails is
    // the inventory's failure, not an absent item.
    const auto found = [database](const QString& name) {
        // The name is bound as a parameter and must match the whole file name. The parent path
        // plays no part in the match, so a copy deep inside the bundle counts too.
        const std::unique_ptr<kx::SQLiteRowSet> rows = database->select(
            QStringLiteral("SELECT name FROM files WHERE files.name = ? ORDER BY files.parentPath;"), {name});
        if (!rows)
            throw kx::DatabaseException(QStringLiteral("The bundle inventory could not be searched for \"") + name
                                        + QStringLiteral("\": ") + database->errorMessage());
        return rows->rowCount() > 0;
    };
    const std::shared_ptr<DocumentDictionary> entitlements = checked->entitlements();
    // Only the presence of the key counts, not its value. A document without an entitlements
    // dictionary lacks every key.
    const auto lacks = [&entitlements](const QString& key) { return !entitlements || !entitlements->hasKey(key); };
    const quint64 options = quint64(signing->generalOptions());

    if (found(bundleItems::kScriptEngineLibrary)) {
        // This option bit means the document does not add the entitlement itself. It is a fault
        // only if the document's own entitlements lack the key as well.
        if (Tarnkit::hasBitSet(options, kxdCodeSigning::kGeneralOptionNoScriptEngineEntitlements) && lacks(kAllowUnsignedMemory))
            addError(QStringLiteral("Rado Script requires the \"Allow Unsigned Executable Memory\" Hardened Runtime "
                                    "option to work"),
                     kSelectOption, FindingLevel::stop, kEntitledExecutablesFunction);
        // Independent of the test above: with entitlements turned off, a key the document holds
        // does not help, so both findings can appear together.
        if (entitlementsOff)
            addError(QStringLiteral("Rado Script requires the use of Entitlements"), kUseEntitlements,
                     FindingLevel::stop, kEntitledExecutablesFunction);
    }

    // Nothing but the Electron tests follows, so leaving here skips no other check.
    if (!found(bundleItems::kElectronFramework))
        return;
    if (Tarnkit::hasBitSet(options, kxdCodeSigning::kGeneralOptionNoElectronEntitlements)) {
        for (const QString& key : {kAllowUnsignedMemory,
                                   QStringLiteral("com.apple.security.cs.disable-executable-page-protection"),
                                   QStringLiteral("com.apple.security.cs.allow-jit"),
                                   QStringLiteral("com.apple.security.cs.disable-library-validation")}) {
            // Each key is judged alone. A document that holds only allow-jit gets three findings
            // here, one for each of the other keys.
            if (lacks(key))
                addError(QStringLiteral("Electron Apps require the \"") + key
                             + QStringLiteral("\" Hardened Runtime option to work"),
                         kSelectOption, FindingLevel::stop, kEntitledExecutablesFunction);
        }
    }
    // Stands outside the option test, so it is reported even when the document adds the Electron
    // entitlements itself. If the script engine is present too, each component gets its own
    // finding about this.
    if (entitlementsOff)
        addError(QStringLiteral("Electron Apps require the use of Entitlements"), kUseEntitlements, FindingLevel::stop,
                 kEntitledExecutablesFunction);
}
