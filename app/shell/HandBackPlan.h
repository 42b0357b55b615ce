// What taking over a helper run would do, told before it happens: a request
// that no helper run vouched for may come from any program of the user, and
// Continue packs the application it names with a document's settings, signs
// the archives with the user's identities and may submit them to Apple under
// the user's account.
#pragma once

#include "app/shell/URLValueTable.h"

#include <QString>
#include <QStringList>

struct HandBackPlan {
    // The application at "continue": name, version and identifier; empty
    // when none can be read there (the hand-back will fail and say why).
    QString application;
    // The document whose settings apply; empty: a new one would be made.
    QString document;
    // The archives made, in the packing order ("zip archive", "installer
    // package", "disk image"); empty: none.
    QStringList formats;
    // Why none, when `formats` is empty.
    QString nothingPacked;
    // Whether the packing jobs start at once ("test" makes them only).
    bool startsNow = true;
    // The identities that sign the installer package and the disk image,
    // when those are made; empty: left unsigned.
    QString installerIdentity;
    QString diskImageIdentity;
    // With Auto-Submit on for the channel and an account set: the account
    // the archives go to Apple under.
    QString submissionAccount;
};

namespace HelperHandBack {

// The plan for `values` as continueProcessingFromHelper would carry it out:
// the document given or found for the application (an open window's own
// settings first), the formats of the URL's channel. Looks only.
HandBackPlan planForHandBack(const URLValueTable& values);

} // namespace HelperHandBack
