// The developer-tools probe as the reports and pre-flight checks use it: run
// its checks, read the findings (level and text, in the order found) and ask
// whether Xcode's licence has been agreed to.
//
// Every user makes a probe of its own (a run's findings and shell belong to
// it): start-up registers the maker of the full probe, tests a scripted one.
// Until one is registered, a probe with no checks of its own answers: it finds
// nothing, and its licence question runs "/usr/bin/xcodebuild -license check".
//
// Other headers add functions to this namespace (the tool-version reader).
#pragma once

#include "platform/core/Pair.h"

#include <QList>
#include <QString>

#include <functional>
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

using ProbeMaker = std::function<std::shared_ptr<Probe>()>;
// The maker makeProbe uses; an empty one puts the default back.
void setProbeMaker(ProbeMaker maker);
// A new probe, idle.
std::shared_ptr<Probe> makeProbe();

// The licence question without a probe: runs "/usr/bin/xcodebuild -license
// check" (see Probe::XcodeLicenseActive).
bool XcodeLicenseActive(QString& result);

} // namespace Xcodecheck
