// Every item still to process gets the file mode the listing chose for it
// ("755" for folders, code, links and scripts, "644" for the rest), through
// /bin/chmod in commands of up to 1000 files, one file per command where a
// batch fails. chmod runs from argument lists; the command lines are written
// out (with escaped paths) only for the log and the error records.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

class halvaneProcessor;

namespace kx {
class Shell;
}

namespace kxhelper::checks {

class PermissionReset {
public:
    explicit PermissionReset(halvaneProcessor& processor) : m_hv(processor) {}

    // Pages through the rows of each mode, "755" first. Every row moves the
    // page on, named or not. In single-file mode every path is tried and each failure gets its
    // own error record.
    void permissionsReset2();
    // The older form: one command per mode, "644" first, without paging or
    // single-file mode.
    void permissionsReset();

    static constexpr int kPageSize = 1000;
    // How many pages' rows are read and looked at together: the folder
    // walks they share are then made once, for a few MiB held.
    static constexpr int kPagesReadAtOnce = 4;

private:
    // `mode` as chmod is given it, `bits` the same as a mode; `rows` how
    // many rows it has, none when they could not be counted. Its rows are
    // read a few pages at a time as the pages are reached.
    void resetMode(kx::Shell& shell, const QString& mode, mode_t bits, std::optional<qint64> rows);
    // Runs chmod with the mode over the paths; the exit code.
    static int runChmod(kx::Shell& shell, const QString& mode, const QStringList& paths);
    // The command line of such a run, paths escaped, for the log: made only
    // when it is shown, since escaping a thousand paths per page is most of
    // what a page costs beyond the chmod itself.
    static QString chmodText(const QString& mode, const QStringList& paths);

    halvaneProcessor& m_hv;
};

} // namespace kxhelper::checks
