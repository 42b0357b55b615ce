// One entry of the single-file options' list of files signed with the
// executable: a dictionary with its "relativePath". Changes go straight into
// the native dictionary, without events, so the page that edits the list
// marks the document itself.
#pragma once

#include "shared/kit/NSMutableDictionary.h"

#include <QString>

class kxdSFOFile : public Foundation::NSMutableDictionary {
public:
    // Wraps (and retains) an entry dictionary, or a new empty one.
    explicit kxdSFOFile(kx::ns::Object* handle = nullptr);

    // Relative to the folder that holds the executable; may hold text tokens.
    QString relativePath() const;
    // A blank text removes the key; any other is stored untrimmed.
    void setRelativePath(const QString& path);
};
