/*
 * Turns the arguments into options and names, has describeAll describe the names, and prints the
 * answers in the order given. The list of descriptions runs parallel to the list of names, so one
 * index pairs them throughout. Text is built in runs, each into its own buffer, and the buffers
 * are joined in order once the runs are done.
 */
#include "platform/tools/file/FileTool.h"

#include "platform/tools/common/SystemTool.h"
#include "platform/tools/file/FileKinds.h"
#include "platform/tools/file/Listing.h"

#include "platform/core/AtOnce.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace kx::tools {

using namespace filekind;

namespace {

constexpr const char* kUsage = "Usage: file [-bchIiLNnprsvz0] [--apple] [--extension] [--mime-encoding] [--mime-type]\n"
                               "            [-e testname] [-F separator] [-f namefile] [-m magicfiles] file ...\n";

struct Options {
    bool brief = false;
    bool followLinks = false;
    bool nulAfterName = false;
    QStringList files;
};

// Options and names may be mixed: "a -b" still sets brief for a. False means an unknown option or
// no name at all, and the caller then prints the usage.
bool parse(const QStringList& arguments, Options& options)
{
    bool optionsEnd = false;
    for (const QString& argument : arguments) {
        // A lone "-" counts as a name, as does everything after "--".
        if (optionsEnd || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            options.files.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (argument == QLatin1String("--print0")) {
            options.nulAfterName = true;
            continue;
        }
        if (argument.startsWith(QLatin1String("--")))
            return false;
        // Letters may share one dash, as in "-bL0"; of -h and -L the last one given wins.
        for (const QChar flag : argument.mid(1)) {
            switch (flag.unicode()) {
            case 'b': options.brief = true; break;
            case 'h': options.followLinks = false; break;
            case 'L': options.followLinks = true; break;
            case 'N': break; // names are never padded here
            case '0': options.nulAfterName = true; break;
            default: return false;
            }
        }
    }
    return !options.files.isEmpty();
}

QByteArray nameField(const QString& name, const Options& options)
{
    // Tested first, so -b drops the name even when -0 is given.
    if (options.brief)
        return {};
    // The explicit length keeps the NUL, which would otherwise end the literal and leave it empty.
    if (options.nulAfterName)
        return QFile::encodeName(name) + QByteArray("\0", 1) + ':';
    return printable(name).toUtf8() + ':';
}

// An item's line and the lines of its slices.
void appendLines(QByteArray& out, const QString& name, const Described& described, const Options& options)
{
    out += nameField(name, options);
    if (!options.brief)
        out += ' ';
    out += described.description.toUtf8() + '\n';
    for (const SliceLine& slice : described.slices) {
        out += nameField(name + QStringLiteral(" (for architecture ") + slice.architecture + QLatin1Char(')'), options);
        if (!options.brief)
            out += '\t';
        out += slice.description.toUtf8() + '\n';
    }
}

constexpr qsizetype kItemsPerRun = 512;

} // namespace

int fileTool(const QStringList& arguments)
{
    Options options;
    if (!parse(arguments, options)) {
        writeErr(QByteArray(kUsage));
        return 1;
    }

    const QList<Described> described = describeAll(options.files, options.followLinks);

    // The lines are made in runs of items, several runs at once, and written
    // in the items' order: a bundle's listing of ten thousand names took as
    // long to put in text as to describe on four threads.
    const qsizetype count = described.size();
    // Rounded up so that a partial last run counts: 1025 items make 3 runs, the last with one
    // item.
    const qsizetype runs = (count + kItemsPerRun - 1) / kItemsPerRun;
    std::vector<QByteArray> text(static_cast<std::size_t>(runs));
    const QStringList& names = options.files;
    kx::forEachAtOnce(runs, [&](qsizetype run) {
        // Each run appends to its own element only, so the runs need no lock.
        QByteArray& out = text[std::size_t(run)];
        for (qsizetype i = run * kItemsPerRun; i < std::min(count, (run + 1) * kItemsPerRun); ++i)
            appendLines(out, names[i], described[i], options);
    });
    QByteArray out;
    for (QByteArray& part : text) {
        out += part;
        // Releases the run's memory as soon as it is copied.
        part = QByteArray();
        // Written out whenever more than 1 MiB has gathered, which bounds the joined copy.
        if (out.size() > (1 << 20)) {
            writeOut(out);
            out.clear();
        }
    }
    writeOut(out);
    // An item that cannot be opened does not change the status; its line carries the error.
    return 0;
}

} // namespace kx::tools
