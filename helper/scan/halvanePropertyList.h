// One property list of the scanned bundle as the checks read it: its top-level
// dictionary, the row the scan made for it (or -1 when the scan has none) and
// the keys a check would want added. Nothing here writes the file.
#pragma once

#include "platform/core/Dictionary.h"
#include "platform/core/JSONItem.h"

#include <QString>

class halvanePropertyList {
public:
    halvanePropertyList(const QString& relativePath, const QString& rootPath);
    virtual ~halvanePropertyList() = default;

    // Reads rootPath + relativePath into `data`, or says why not in `error`.
    virtual void loadData();

    bool hasChanges() const { return changes.count() > 0; }

    kx::Dictionary data;
    qint64 id = -1;
    QString relativePath;
    kx::JSONItem changes = kx::JSONItem::newObject();
    QString error;
    QString rootPath;
};
