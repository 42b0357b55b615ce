// NSHelpManager as the kit asks it: opening an anchor of a help book. The GUI
// registers its help viewer as the AppKit services' help manager; the console
// helper has none.
#pragma once

#include "platform/foundation/Object.h"

#include <QString>

namespace AppKit {

class HelpManager : public kx::ns::Object {
public:
    static const kx::ns::Class* objectClass();
    // openHelpAnchor:inBook:
    virtual void openHelpAnchor(const QString& anchor, const QString& book) = 0;
    QString description() const override { return QStringLiteral("<NSHelpManager>"); }

protected:
    HelpManager();
};

} // namespace AppKit
