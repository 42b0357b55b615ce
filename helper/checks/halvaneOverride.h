// One choice of the project document for one item of the bundle: sign it
// (with the inherited, the main or a named entitlements file), leave it
// alone, or delete it. The caller pairs it with the item's path inside the
// bundle.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <utility>

class halvaneOverride {
public:
    enum typeOption : int {
        sign = 1,
        ignore = 2,
        remove = 3,
        // Further values of the enumeration; no caller makes them and they
        // change nothing.
        reserved4 = 4,
        reserved5 = 5,
    };

    halvaneOverride(int type, const QString& entitlementFileName)
        : type(type), entitlementFileName(entitlementFileName)
    {
    }
    virtual ~halvaneOverride() = default;

    int type = 0;
    // For sign: "_inheritedEntitlements", "_mainEntitlements" or the name of
    // another entitlements file; empty otherwise.
    QString entitlementFileName;
};

// The key is the item's path without the bundle's own name ("Contents/…" or
// "/Contents/…"); an empty key is the bundle itself.
using halvaneOverrideList = QList<std::pair<QString, std::shared_ptr<halvaneOverride>>>;
