// The part of a wrap run that the bundle edits read and fill: the document,
// the application being processed, the run's action and options, and the
// lists that pass from one edit to a later one. The helper's application
// object makes one of these for each step (they are cheap views), so every
// step sees the run's present state; the lists live in an EditRunState that
// lasts for the whole run.
#pragma once

#include "helper/checks/halvaneOverride.h"
#include "helper/edits/EditedApplication.h"

#include "platform/core/Dictionary.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class kestrixDocument;

namespace Foundation {
class NSMutableDictionary;
}

namespace kx {
class SQLiteDatabase;
}

namespace kxhelper {

using InheritedKeys = QList<std::pair<QString, kx::ns::Ref<kx::ns::Object>>>;

// What one edit leaves for a later one in the same run; never emptied. The
// run keeps these (the helper's application object, or a test), and each
// EditRun points at them.
struct EditRunState {
    // The run's overrides: those of the imported items, then the document's.
    halvaneOverrideList hvCustomOverrides;
    // Help-book keys that the contents import leaves for the Info.plist
    // update; nil until a help book is imported.
    std::shared_ptr<Foundation::NSMutableDictionary> additionalPlistEntries;
    // Hardened-runtime exceptions of the main entitlements, handed to the
    // inherited entitlements in "inheritance plus" mode.
    InheritedKeys inheritHardenRuntimeKeys;
};

struct EditRun {
    std::shared_ptr<kestrixDocument> document;
    std::shared_ptr<EditedApplication> appToProcess;
    // "debug", "deploy" or "scan".
    QString action;
    // -LSC: the detail lines too.
    bool listCodeSigning = false;
    // -disable overrides.
    bool disableOverrides = false;
    // Info.plist values from the command line, keyed by the option's name
    // without its dash (helper/run/InfoPlistOptions.h); none when the
    // command line gave none.
    kx::Dictionary passedPlistValues{nullptr};
    // The ditto options of the run.
    QString sessionCopyArguments;
    // The tick count when the helper's run began.
    double actionTimer = 0;
    // The scan database; null before the scan.
    kx::SQLiteDatabase* scanData = nullptr;
    // The scan database, made by scanning the application when the run has
    // none yet (the language cleaning may run before any scan).
    std::function<kx::SQLiteDatabase*()> scanDatabase;
    // Reports a database failure of a step ("Sorry an error occurred in …").
    std::function<void(const QString& place, const QString& activity)> handleDatabaseError;
    // Applies the whole override list to the scan database; the result text
    // ("0:Overrides Applied", then further lines).
    std::function<QString(const halvaneOverrideList& overrides)> overridesApply;
    // The scan's path prefix of the application's Contents folder.
    QString contentsPath;
    // The lists that pass between the steps; a step given none keeps what
    // it would add to itself.
    halvaneOverrideList* hvCustomOverrides = nullptr;
    std::shared_ptr<Foundation::NSMutableDictionary>* additionalPlistEntries = nullptr;
    InheritedKeys* inheritHardenRuntimeKeys = nullptr;

    // Points the lists at those of `state`.
    void useState(EditRunState& state)
    {
        hvCustomOverrides = &state.hvCustomOverrides;
        additionalPlistEntries = &state.additionalPlistEntries;
        inheritHardenRuntimeKeys = &state.inheritHardenRuntimeKeys;
    }

    bool isDebug() const { return action == QLatin1String("debug"); }
    bool isScan() const { return action == QLatin1String("scan"); }
    // One line of the run's session log under a short key.
    void printMessage(const QString& key, const QString& text) const;
};

} // namespace kxhelper
