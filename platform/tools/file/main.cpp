// file: describes each named item the way the platform's tool does.
//
//   file [-bhLN0] [--] <file>...
//
// Each item gives "<name>: <description>"; a universal file adds one line per
// slice, "<name> (for architecture <arch>):", a TAB and the slice's
// description. With -0 the name is written raw and followed by a NUL byte
// before the ":" (also on slice lines), so a reader can take names that hold
// ":" or line breaks; without it, control characters in names are written as
// "\ooo", as the platform's tool does. Descriptions never hold a line break.
//
// Items that the bundle scan does not tell apart are described by this
// machine's file tool, named by its absolute path, in one run for all of them.
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/file/FileKinds.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

using namespace kx::tools;
using namespace kx::tools::filekind;

namespace {

constexpr const char* kSystemFile = "/usr/bin/file";
constexpr const char* kUsage = "Usage: file [-bchIiLNnprsvz0] [--apple] [--extension] [--mime-encoding] [--mime-type]\n"
                               "            [-e testname] [-F separator] [-f namefile] [-m magicfiles] file ...\n";

struct Options {
    bool brief = false;
    bool followLinks = false;
    bool nulAfterName = false;
    QStringList files;
};

bool parse(const QStringList& arguments, Options& options)
{
    bool optionsEnd = false;
    for (const QString& argument : arguments) {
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

// The machine's descriptions of `paths`, one per path, in the platform's words.
QStringList systemDescriptions(const QStringList& paths, bool followLinks)
{
    QStringList arguments{followLinks ? QStringLiteral("-L") : QStringLiteral("-h"), QStringLiteral("-b"),
                          QStringLiteral("--")};
    arguments += paths;
    const SystemToolRun run = runSystemTool(QString::fromLatin1(kSystemFile), arguments);
    QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (run.started && lines.size() == paths.size()) {
        for (QString& line : lines)
            line = platformWording(line);
        return lines;
    }
    // One line per item is what the tool promises; should that ever fail, ask
    // item by item rather than pair names with the wrong descriptions.
    QStringList one;
    for (const QString& path : paths) {
        const SystemToolRun single = runSystemTool(QString::fromLatin1(kSystemFile),
                                                   {arguments[0], arguments[1], arguments[2], path});
        const QString text = QString::fromUtf8(single.out).section(QLatin1Char('\n'), 0, 0);
        one.append(text.isEmpty() ? QStringLiteral("data") : platformWording(text));
    }
    return one;
}

QByteArray nameField(const QString& name, const Options& options)
{
    if (options.brief)
        return {};
    if (options.nulAfterName)
        return QFile::encodeName(name) + QByteArray("\0", 1) + ':';
    return printable(name).toUtf8() + ':';
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    Options options;
    if (!parse(application.arguments().mid(1), options)) {
        writeErr(QByteArray(kUsage));
        return 1;
    }

    QList<Described> described;
    described.reserve(options.files.size());
    QStringList delegatedPaths;
    QList<qsizetype> delegatedIndexes;
    for (const QString& path : options.files) {
        described.append(describe(path, options.followLinks));
        if (described.last().delegated) {
            delegatedPaths.append(path);
            delegatedIndexes.append(described.size() - 1);
        }
    }
    if (!delegatedPaths.isEmpty()) {
        const QStringList texts = systemDescriptions(delegatedPaths, options.followLinks);
        for (qsizetype i = 0; i < delegatedIndexes.size(); ++i)
            described[delegatedIndexes[i]].description = texts.value(i, QStringLiteral("data"));
    }

    QByteArray out;
    for (qsizetype i = 0; i < described.size(); ++i) {
        const QString& name = options.files[i];
        out += nameField(name, options);
        if (!options.brief)
            out += ' ';
        out += described[i].description.toUtf8() + '\n';
        for (const SliceLine& slice : described[i].slices) {
            out += nameField(name + QStringLiteral(" (for architecture ") + slice.architecture + QLatin1Char(')'),
                             options);
            if (!options.brief)
                out += '\t';
            out += slice.description.toUtf8() + '\n';
        }
        if (out.size() > (1 << 20)) {
            writeOut(out);
            out.clear();
        }
    }
    writeOut(out);
    return 0;
}
