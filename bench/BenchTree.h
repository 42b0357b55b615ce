// The synthetic bundle the wrap and packing benchmarks work on: the sample
// application with nine more copies of its framework, loose dylibs (one file
// in 33) and resources in folders up to five levels deep, every file a real
// copy, `files` files in all.
//
// Resources are text of 1 to 16 KiB by default. With `packing`, they are
// sized so that the bundle holds about 100 MB, and every third resource is
// random bytes (a fixed seed), about a third of all bytes that no compressor
// can shrink: the mix the packing benchmark sets each archive maker against;
// its folders nest at most seven deep, as an ISO 9660 image holds them.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

#include <optional>

namespace kxbench {

struct BenchTreeOptions {
    int files = 10000;
    bool packing = false;
};

// The bundle the listing benchmarks walk: <work>/tree-<files>/Bench.app with
// `files` files (about 3 % Mach-O, the rest text), 20 nested bundles, folders
// up to five levels deep and one symbolic link. Files are hard links to two
// originals (`machO` and a text made in `work`), so a tree costs directory
// entries only; one made before is reused.
QString makeLinkedTree(const QString& work, const QString& machO, int files);

// Makes <work>/In/Bench.app; its path, or empty when it cannot be made.
QString makeBenchTree(const QString& work, const QString& sample, const QString& dylib, const BenchTreeOptions& options = {});
// The bundle at `root` grown: the items of its Contents/Resources copied
// `copies` more times into it, as Resources/Copy1 … Copy<copies>; false when
// a copy fails.
bool growBenchTree(const QString& root, int copies);
int countFiles(const QString& root);

// The least a listing of `root` can cost, walked once: one lstat of every
// item and one read of the first 4 KiB of every file, on one thread. The
// bytes read, so that the walk is not optimised away.
std::size_t listingFloorBytes(const QByteArray& root);
// That walk timed, in milliseconds: the floor side of a listing's pairs.
double listingFloorMs(const QByteArray& root);

// The arguments of a benchmark over that bundle, after benchmark's own
// options: <work folder> <Sample.app> <Mach-O dylib> <build folder>.
struct BundleBenchArguments {
    QString work;     // absolute
    QString sample;
    QString dylib;
    QString build;    // absolute
};
// The arguments with the work folder emptied; nothing, after a usage line on
// standard error, when there are too few.
std::optional<BundleBenchArguments> takeBundleBenchArguments(int argc, char** argv, const char* program);
// HOME, KX_ROOT and TMPDIR in the work folder (home/, root/, tmp/), and the
// build's toolbox as KX_TOOLBOX.
void useBundleBenchFolders(const BundleBenchArguments& arguments);
void setEnvironment(const char* name, const QString& value);
// Runs a program and waits for it; true when it exits with 0.
bool runProgram(const QString& program, const QStringList& arguments, QByteArray* out = nullptr,
                const QString& workingDirectory = {});

} // namespace kxbench
