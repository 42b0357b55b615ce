// The checker of a framework's folder layout, the most-derived component
// checker and the one the helper makes. It tells the versioned layout
// ("Versions/<v>" folders, a "Versions/Current" link to one of them, and links
// at the top: the executable to "Versions/Current/<executable>", "Resources"
// to "Versions/Current/Resources") from the flat one (no "Versions" at all),
// reports what does not fit, and in a fix pass deletes strays, creates a
// missing "Resources" folder and remakes the links, always with relative
// targets. It hands the executable and the Info.plist it settles on to the
// bundle checks that follow in the same pass.
//
// Names and link targets compare without regard to letter case, and entries
// are looked up that way too, as on the usual macOS volume. An entry is taken
// as itself: links are never followed.
//
// A fix pass never removes a framework's only valid version: a real folder
// named "Current" sorts after every other valid version, so another one is
// chosen when there is one, and when it is the only one it is renamed to the
// first free capital letter ("A" first) before "Current" is made a link to it.
#pragma once

#include "helper/codesign/appCheckBundle.h"

#include <QString>

#include <functional>

class appCheckFramework : public appCheckBundle {
public:
    // The entry "Versions" of the framework, looked up afresh by every pass.
    kx::FileItem versionsFolder;

    // Top-level links other than the executable and "Resources" must point
    // below this.
    static inline const QString kAcceptedLinkPrefix = QStringLiteral("Versions/Current/");

    virtual void checkMacFramework(bool checkOnly);
    virtual void checkiOSFlatFramework(bool checkOnly);

protected:
    void processBundle(bool checkOnly) final;

private:
    QString relativePath(const kx::FileItem& item) const;
    // A folder the repair needs, made beneath the held folder; a failure is
    // logged and the repair goes on.
    void makeFolder(const kx::FileItem& folder);
};

