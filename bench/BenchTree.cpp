/*
 * Builds, enlarges and measures the bundles on disk that benchmark programs work on, and prepares
 * their arguments and environment. One builder makes a cheap tree of hard links and reuses it; the
 * other deletes its former output, copies a sample application and writes separate files until a
 * wanted count is reached. Index arithmetic and a fixed random seed decide names, depths and
 * contents, so the layout repeats from run to run. Copying goes through an external cp run by the
 * shared process helper. The floor walk adds up its bytes in one file-level counter, so two walks
 * must not run at the same time.
 */
#include "bench/BenchTree.h"
#include "bench/Smallest.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kxbench {

// Links to folders are not followed, so files reached through a framework's Versions/Current are
// not counted twice. A link to a file does count as a file.
int countFiles(const QString& root)
{
    int count = 0;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

bool runProgram(const QString& program, const QStringList& arguments, QByteArray* out, const QString& workingDirectory)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    // -1 waits without a time limit. False here means the program did not start, and `out` is left
    // as it was.
    if (!process.waitForFinished(-1))
        return false;
    if (out)
        *out = process.readAllStandardOutput();
    // A crashed program has no meaningful exit code, so the exit status is tested too. By now
    // `out` has been filled, even when the result is false.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The original `machO` must be on the same file system as `work`, because a hard link cannot cross
// from one to another.
QString makeLinkedTree(const QString& work, const QString& machO, int files)
{
    // The smallest setting: a tree of at most 200 files.
    files = std::min(files, kxbench::sized(files, 200));
    // The count after the reduction names the folder, so trees of different sizes stand side by
    // side and are not confused.
    const QString root = work + QStringLiteral("/tree-%1/Bench.app").arg(files);
    if (QFile::exists(root))
        return root;
    const QString contents = root + QStringLiteral("/Contents");
    QDir().mkpath(contents + QStringLiteral("/MacOS"));
    // The text original must exist before the loop links to it. It lies beside the trees, not in
    // one, so trees of all sizes share it.
    const QString text = work + QStringLiteral("/original.txt");
    if (!QFile::exists(text)) {
        QFile file(text);
        file.open(QIODevice::WriteOnly);
        file.write("some resource text\n");
    }
    // The target is relative to the folder holding the link, so it means Contents/Resources. That
    // folder does not exist yet; the first file of the last loop creates it.
    QFile::link(QStringLiteral("../Resources"), contents + QStringLiteral("/MacOS/Resources-link"));
    ::link(QFile::encodeName(machO).constData(), QFile::encodeName(contents + QStringLiteral("/MacOS/Bench")).constData());
    QStringList bundles{contents};
    for (int i = 0; i < 20; ++i) {
        // Odd numbers make frameworks (F1 to F19) and even ones extensions (P0 to P18). With the
        // application's own Contents first, the list has 21 folders.
        const QString bundle = i % 2 ? contents + QStringLiteral("/Frameworks/F%1.framework/Versions/A").arg(i)
                                     : contents + QStringLiteral("/PlugIns/P%1.appex/Contents").arg(i);
        QDir().mkpath(bundle);
        bundles.append(bundle);
    }
    // Three remainders place a file. File 34 takes bundles[13], which is P12.appex, goes four
    // levels deep (34 % 6) and is text (34 % 33 is 1); file 33 becomes lib33.dylib in
    // F11.framework, three levels deep. The number in the name keeps names in a shared folder
    // distinct.
    for (int i = 0; i < files; ++i) {
        QString folder = bundles[i % bundles.size()] + QStringLiteral("/Resources");
        for (int level = 0; level < i % 6; ++level)
            folder += QStringLiteral("/level%1").arg(level + 1);
        QDir().mkpath(folder);
        const bool isMachO = i % 33 == 0;
        const QString target = folder + (isMachO ? QStringLiteral("/lib%1.dylib") : QStringLiteral("/file%1.txt")).arg(i);
        ::link(QFile::encodeName(isMachO ? machO : text).constData(), QFile::encodeName(target).constData());
    }
    return root;
}

QString makeBenchTree(const QString& work, const QString& sample, const QString& dylib, const BenchTreeOptions& options)
{
    const QString root = work + QStringLiteral("/In/Bench.app");
    // The old folder goes first: with Bench.app still there, cp would put the sample inside it
    // instead of copying it to that name.
    QDir(work + QStringLiteral("/In")).removeRecursively();
    QDir().mkpath(work + QStringLiteral("/In"));
    if (!runProgram(QStringLiteral("cp"), {QStringLiteral("-a"), sample, root}))
        return {};
    const QString contents = root + QStringLiteral("/Contents");
    // Each framework copy gets an executable of its own name, as a real one has.
    for (int i = 1; i <= 9; ++i) {
        const QString name = QStringLiteral("Demo%1").arg(i);
        const QString framework = contents + QStringLiteral("/Frameworks/") + name + QStringLiteral(".framework");
        runProgram(QStringLiteral("cp"), {QStringLiteral("-a"), contents + QStringLiteral("/Frameworks/Demo.framework"), framework});
        QFile::rename(framework + QStringLiteral("/Versions/A/Demo"), framework + QStringLiteral("/Versions/A/") + name);
        // The copied top-level entry still has the old name, so a link through Versions/Current
        // replaces it: Demo3.framework/Demo3 leads to Versions/Current/Demo3.
        QFile::remove(framework + QStringLiteral("/Demo"));
        QFile::link(QStringLiteral("Versions/Current/") + name, framework + u'/' + name);
        QFile info(framework + QStringLiteral("/Versions/A/Resources/Info.plist"));
        if (info.open(QIODevice::ReadWrite)) {
            QByteArray text = info.readAll();
            text.replace("<string>Demo</string>", "<string>" + name.toUtf8() + "</string>");
            // Copies are taken from the unchanged Demo.framework, so the digits do not pile up:
            // the identifiers end in demo1 to demo9.
            text.replace("com.example.demo", "com.example.demo" + QByteArray::number(i));
            // Reading left the position at the end. Emptying the file moves it back to the start,
            // so the new text replaces the old instead of following it.
            info.resize(0);
            info.write(text);
        }
    }
    // Packing: resources of about 10 KiB on average, so 10,000 files make about 100 MB.
    const int unit = options.packing ? 1190 : 1024;
    // As long as the largest resource, 16 units, so that text.left(size) below can fill any size.
    QByteArray text;
    for (int i = 0; i < 16 * unit; ++i)
        text.append(char('a' + (i * 7 + i / 26) % 26));
    QRandomGenerator random(20261217);
    // Counted only now, so that the sample and its framework copies are part of the total. With
    // 400 files present and 10,000 wanted, 9,600 are added; a negative need adds none.
    const int need = std::min(options.files, kxbench::sized(options.files, 200)) - countFiles(root);
    for (int i = 0; i < need; ++i) {
        if (i % 33 == 0) {
            QFile::copy(dylib, contents + QStringLiteral("/Frameworks/lib%1.dylib").arg(i));
            continue;
        }
        // File 34 goes to group34 and down to level4 by default (34 % 6), but only to level2 when
        // packing (34 % 4).
        QString folder = contents + QStringLiteral("/Resources/group%1").arg(i % 40);
        // Packing keeps folders within the seven levels below an image's top that
        // ISO 9660 holds without moving them (Bench.app/Contents/Resources/group/level1-3).
        const int levels = options.packing ? i % 4 : i % 6;
        for (int level = 0; level < levels; ++level)
            folder += QStringLiteral("/level%1").arg(level + 1);
        QDir().mkpath(folder);
        // Sizes run from 1 to 16 units, 8.5 on average: 8,704 bytes with the default unit, 10,115
        // when packing.
        const int size = unit * (1 + i % 16);
        QFile file(folder + QStringLiteral("/file%1.%2").arg(i).arg(options.packing && i % 3 == 0 ? "bin" : "txt"));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        if (options.packing && i % 3 == 0) {
            QByteArray noise(size, '\0');
            // The count is in 32-bit words and rounds down, so up to two last bytes stay zero:
            // 1,190 bytes take 297 words, which fill 1,188.
            random.fillRange(reinterpret_cast<quint32*>(noise.data()), size / 4);
            file.write(noise);
        } else {
            file.write(text.left(size));
        }
    }
    return root;
}

bool growBenchTree(const QString& root, int copies)
{
    const QString resources = root + QStringLiteral("/Contents/Resources");
    // Listed once, before the first copy, so Copy1 is not taken up into Copy2 and the growth is
    // even: three copies give four times the resources. An empty folder leaves cp without a
    // source, and the result is false.
    const QStringList items = QDir(resources).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (int copy = 1; copy <= copies; ++copy) {
        const QString folder = resources + QStringLiteral("/Copy%1").arg(copy);
        if (!QDir().mkpath(folder))
            return false;
        QStringList arguments{QStringLiteral("-a")};
        for (const QString& item : items)
            arguments << resources + u'/' + item;
        arguments << folder + u'/';
        if (!runProgram(QStringLiteral("cp"), arguments))
            return false;
    }
    return true;
}

std::optional<BundleBenchArguments> takeBundleBenchArguments(int argc, char** argv, const char* program)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <work folder> <Sample.app> <Mach-O dylib> <build folder>\n", program);
        return std::nullopt;
    }
    BundleBenchArguments arguments;
    // The work and build paths end up in environment variables, which a program started in another
    // folder would read differently if they were relative.
    arguments.work = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    arguments.sample = QString::fromLocal8Bit(argv[2]);
    arguments.dylib = QString::fromLocal8Bit(argv[3]);
    arguments.build = QDir(QString::fromLocal8Bit(argv[4])).absolutePath();
    // This deletes the whole work folder, so the sample, the dylib and the build folder must lie
    // outside it.
    QDir(arguments.work).removeRecursively();
    return arguments;
}

// Only names the folders and creates none. Programs started afterwards inherit the values, so call
// this before starting them.
void useBundleBenchFolders(const BundleBenchArguments& arguments)
{
    setEnvironment("HOME", arguments.work + QStringLiteral("/home"));
    setEnvironment("KX_ROOT", arguments.work + QStringLiteral("/root"));
    setEnvironment("KX_TOOLBOX", arguments.build + QStringLiteral("/toolbox"));
    setEnvironment("TMPDIR", arguments.work + QStringLiteral("/tmp"));
}

void setEnvironment(const char* name, const QString& value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}

namespace {

// nftw passes its callback no context of the caller's, so the total has to live outside both
// functions.
std::size_t gFloorBytes = 0;

int floorVisit(const char* path, const struct stat* info, int kind, struct FTW*)
{
    // nftw reports pipes and devices as FTW_F too; the mode test keeps them out, since opening a
    // pipe could block. A file of 10,000 bytes adds 4,096 and one of 300 adds 300; one that cannot
    // be opened adds nothing.
    if (kind == FTW_F && S_ISREG(info->st_mode)) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char buffer[4096];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            gFloorBytes += got > 0 ? std::size_t(got) : 0;
            ::close(fd);
        }
    }
    // Any other value would end the walk early.
    return 0;
}

} // namespace

std::size_t listingFloorBytes(const QByteArray& root)
{
    // Reset for each walk, or a second listing would add to the first. FTW_PHYS below keeps the
    // walk from following links, so linked folders are not read twice.
    gFloorBytes = 0;
    ::nftw(root.constData(), floorVisit, 64, FTW_PHYS);
    return gFloorBytes;
}

double listingFloorMs(const QByteArray& root)
{
    QElapsedTimer timer;
    timer.start();
    volatile std::size_t bytes = listingFloorBytes(root);
    (void)bytes;
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace kxbench
