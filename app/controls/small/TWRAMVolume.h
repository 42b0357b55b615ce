// A volume that lives in memory: a RAM disk, formatted and mounted under
// /Volumes by the system's disk tools, and unmounted and detached again when
// the object goes. The tools run synchronously as child processes, each with
// an argument list, so a volume name reaches them as it was given.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <memory>

class TWRAMVolume {
public:
    // A new mounted volume `name` of `size` megabytes (1 = 1,048,576 bytes),
    // hidden from the Finder when `hidden`; nullptr with `error` set when the
    // name is blank, the size is 0, or a tool fails (a disk attached for a
    // failed format is detached again).
    static std::shared_ptr<TWRAMVolume> create(const QString& name, qint64 size, bool hidden, QString& error);

    // Unmounts and detaches the volume; failures go to the system log only.
    virtual ~TWRAMVolume();
    TWRAMVolume(const TWRAMVolume&) = delete;
    TWRAMVolume& operator=(const TWRAMVolume&) = delete;

    // The name as given to create, untrimmed.
    QString name() const { return mname; }
    // The mount point, "/Volumes/<name>" on this machine.
    kx::FileItem base() const { return mbase; }

private:
    TWRAMVolume(QString name, kx::FileItem base) : mname(std::move(name)), mbase(std::move(base)) {}

    QString mname;
    kx::FileItem mbase;
};
