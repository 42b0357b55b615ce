// The checker of a bundle: finds its main executable and Info.plist, and
// checks that the Info.plist names that executable (CFBundleExecutable, letter
// case aside) and has an identifier. A fix pass repairs both keys and writes
// the Info.plist back as an XML property list; a missing Info.plist is then
// started afresh. The subclass's hook decides where the Info.plist belongs
// (infoPlistFile) and may choose another executable.
#pragma once

#include "helper/codesign/appCheckerExecutable.h"
#include "helper/codesign/componentBundle.h"

#include "shared/bridge/OSObject.h"

#include <memory>

class appCheckBundle : public appCheckerExecutable {
public:
    // The bundle's main executable; none when the bundle names none.
    kx::FileItem executableFile;
    // The bundle object of the last pass.
    std::unique_ptr<Foundation::OSObject> bundle;
    // Where the Info.plist is read and written; none counts as missing.
    kx::FileItem infoPlistFile;

    // CFBundleExecutable, else the folder's name without its extension.
    QString executableName() const;
    // CFBundleIdentifier, empty when there is none.
    QString identifier() const;

    static inline const QString kLogKey = QStringLiteral("checkBundle");
    static inline const QString kFixedIdentifierPrefix = QStringLiteral("com.whoKnows.fixedBundle.");

protected:
    void processExecutable(bool checkOnly) final;
    // The hook of this class, for its subclass.
    virtual void processBundle(bool checkOnly);

    // The bundle object held by `bundle`; null before the first pass.
    componentBundle* bundleObject() const;

private:
    void saveInfoPlist(const kx::ns::Dictionary& contents);
};

