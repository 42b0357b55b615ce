// The developer-tools probe as the reports and pre-flight checks use it: run
// its checks, read the findings (level and text, in the order found) and ask
// whether Xcode's licence has been agreed to.
//
// The probe itself is an object behind these functions so that the pre-flight
// code can put its full probe in place and tests a scripted one. Until one is
// set, a probe with no checks of its own answers: it finds nothing, and its
// licence question runs "/usr/bin/xcodebuild -license check".
//
// Other headers add functions to this namespace (the tool-version reader).
#pragma once

#include "platform/core/Pair.h"

#include <QList>
#include <QString>

#include <memory>

namespace Xcodecheck {

// Shell modes of the probe.
inline constexpr int kShellSynchronous = 0;
inline constexpr int kShellAsynchronous = 1;

class Probe {
public:
    virtual ~Probe() = default;

    int shellMode() const { return m_shellMode; }
    virtual void setShellMode(int mode) { m_shellMode = mode; }

    // Empties the findings and runs the checks; in synchronous mode it returns
    // when every check is done.
    virtual void check() { m_messages.clear(); }
    // Pairs of a level (an integer) and a text.
    virtual QList<kx::Pair> messages() const { return m_messages; }
    // "YES" and true when the licence check ends with 0; otherwise the exit
    // code, a space and the tool's trimmed output, and false.
    virtual bool XcodeLicenseActive(QString& result);

protected:
    QList<kx::Pair> m_messages;

private:
    int m_shellMode = kShellSynchronous;
};

// The probe the functions below use; a null probe puts the default back.
void setProbe(std::shared_ptr<Probe> probe);
std::shared_ptr<Probe> probe();

// Sets the probe's shell mode and runs its checks (its findings are emptied
// first, so each call starts afresh).
void check(int shellMode = kShellSynchronous);
// The probe's findings.
QList<kx::Pair> messages();
bool XcodeLicenseActive(QString& result);

} // namespace Xcodecheck
