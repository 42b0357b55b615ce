// NSRunningApplication of the running program: its localised name (the main
// bundle's display name or name, else the program file's name), its process
// identifier and its launch date (when the process started). Tests set the
// name and launch date to pose as a given program.
#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"

#include <QString>

#include <optional>

namespace AppKit {

class RunningApplication : public kx::ns::Object {
public:
    static RunningApplication* currentApplication();
    static const kx::ns::Class* objectClass();

    QString localizedName() const;
    std::int64_t processIdentifier() const;
    // Nil when the system does not know it.
    kx::ns::Ref<kx::ns::Date> launchDate() const;

    // Tests.
    void setLocalizedName(const std::optional<QString>& name) { m_name = name; }
    void setLaunchDate(const std::optional<kx::ns::Ref<kx::ns::Date>>& date) { m_launchDate = date; }

    QString description() const override { return QStringLiteral("<NSRunningApplication>"); }

private:
    RunningApplication();
    std::optional<QString> m_name;
    std::optional<kx::ns::Ref<kx::ns::Date>> m_launchDate;
};

} // namespace AppKit
