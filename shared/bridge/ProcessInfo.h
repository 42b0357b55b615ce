// NSProcessInfo of this machine: the running system's version (the emulated
// macOS version), its readable version text, the physical memory, the process
// identifier and the program's start time. One shared object per process.
// Sudden termination is a count of the program's objections to it: the
// system could end the program unasked only while the count is 0.
#pragma once

#include "shared/bridge/NSOperatingSystemVersion.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"

#include <QString>

#include <atomic>
#include <cstdint>

namespace Foundation {

class ProcessInfo : public kx::ns::Object {
public:
    // The one object (processInfo); registered as the class "NSProcessInfo".
    static ProcessInfo* processInfo();
    static const kx::ns::Class* objectClass();

    NSOperatingSystemVersion operatingSystemVersion() const;
    // "Version 14.5 (Build 23F79)".
    QString operatingSystemVersionString() const;
    std::uint64_t physicalMemory() const;
    std::int64_t processIdentifier() const;
    QString processName() const;
    // When the process started (from the kernel's record of it).
    kx::ns::Ref<kx::ns::Date> startDate() const;
    // Bytes the program holds now (its resident set).
    std::uint64_t residentMemory() const;

    void disableSuddenTermination() { ++m_suddenTerminationObjections; }
    void enableSuddenTermination() { --m_suddenTerminationObjections; }
    int suddenTerminationObjections() const { return m_suddenTerminationObjections; }

    QString description() const override { return QStringLiteral("<NSProcessInfo>"); }

private:
    ProcessInfo();
    std::atomic<int> m_suddenTerminationObjections{0};
};

} // namespace Foundation
