// The top-level settings of a document's settings file, each described once:
// its key, how a stored value is taken into the document, what the writer
// stores for it, and for a dictionary the document's dictionary itself.
// Opening (in both programs' builds) and saving go through this one table,
// and the settings pages find the dictionaries their controls are bound to in
// it, so a setting is read, written and edited alike everywhere.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"

#include <QString>

#include <functional>
#include <vector>

namespace Foundation {
class NSMutableDictionary;
}

class kestrixDocument;

struct DocumentSetting {
    QString key;
    // Takes the value stored under the key into the document; a value of the
    // wrong kind raises kx::TypeMismatchException. None for "appInfo", which
    // only the version gate reads.
    std::function<void(kestrixDocument&, Foundation::NSMutableDictionary& settings)> read;
    // What the writer stores under the key; nil leaves the key out.
    std::function<kx::ns::Ref<kx::ns::Object>(const kestrixDocument&)> write;
    // The console helper never packs, so its reading skips the packing section.
    bool readByHelper = true;
    // The document's dictionary under the key, which pages edit key by key;
    // none for a setting that is no dictionary. The dictionary itself may be
    // missing (a helper's document has no packing section).
    std::function<Foundation::NSMutableDictionary*(kestrixDocument&)> dictionary{};
};

// In the order the reader takes them (the writer stores them in the order of
// DocumentSettingsKeys::kAllKeys).
const std::vector<DocumentSetting>& documentSettings();
// The setting under `key`; none for a key that is not a setting.
const DocumentSetting* documentSetting(const QString& key);
