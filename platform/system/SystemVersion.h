// The macOS version this machine pretends to run. KX_MACOS_VERSION gives it as
// "14.5", "10.13.6" or with a build, "14.5 (23F79)" / "14.5 23F79"; unset or
// unreadable, the machine runs the default below. The build number of a version
// without one comes from a table of released builds, or is made up in the same
// shape for versions the table does not know.
#pragma once

#include <QString>

#include <optional>

namespace kx::system {

class SystemVersion {
public:
    static constexpr const char* kDefault = "14.5";

    // The version the emulated machine runs now (read afresh on every call, so
    // a test can change it).
    static SystemVersion current();

    // Nothing when the text is not a version.
    static std::optional<SystemVersion> parse(const QString& text);

    int major() const { return m_major; }
    int minor() const { return m_minor; }
    int patch() const { return m_patch; }
    QString build() const { return m_build; }

    // "14.5", "14.5.1", "10.13.6": the patch is left out when it is 0.
    QString productVersion() const;

    // The system's own version text: "Version 14.5 (Build 23F79)".
    QString versionString() const;

private:
    SystemVersion(int major, int minor, int patch, QString build);

    int m_major = 0;
    int m_minor = 0;
    int m_patch = 0;
    QString m_build;
};

} // namespace kx::system
