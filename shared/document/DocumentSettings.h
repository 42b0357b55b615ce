// The top-level settings of a document's settings file, each described once:
// its key, how a stored value is taken into the document, and what the writer
// stores for it. Opening (in both programs' builds) and saving go through this
// one table, so a setting is read and written alike everywhere.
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
};

// In the order the reader takes them (the writer stores them in the order of
// DocumentSettingsKeys::kAllKeys).
const std::vector<DocumentSetting>& documentSettings();
// The setting under `key`; none for a key that is not a setting.
const DocumentSetting* documentSetting(const QString& key);
