#include "platform/tools/notary/ArchiveUnpacker.h"

#include "platform/core/BeneathRoot.h"
#include "platform/tools/archive/IsoImage.h"
#include "platform/tools/archive/PackagePayload.h"
#include "platform/tools/archive/ProductArchiveReader.h"
#include "platform/tools/archive/Udif.h"
#include "platform/tools/archive/Xar.h"
#include "platform/tools/ditto/ZipArchive.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <new>

#include <sys/stat.h>


namespace kx::tools {

// ditto's extractor reports through these; the notary keeps its reasons to
// itself (a broken archive is one issue in the log).
void reportDittoFailure(const QString&, const QString&) {}
void writeDittoMessage(const QString&) {}

} // namespace kx::tools

namespace kx::notary {

namespace {

constexpr std::uint64_t kMostExpandedImage = kMostUnpacked;

} // namespace

bool unpackZip(const QString& archive, const QString& destination, std::uint64_t most)
{
    tools::DittoOptions options;
    options.quarantine = false;
    options.mostExtracted = most;
    return tools::extractZip(archive, destination, options);
}

bool unpackDiskImage(const QString& image, const QString& destination, std::uint64_t most, std::uint64_t* expanded)
{
    if (expanded)
        *expanded = 0;
    // The disk is expanded into a sparse scratch file and read from there, so
    // its zero fill costs nothing; memory that runs out all the same makes
    // the image one that could not be read, never the end of the service.
    try {
        QFile file(image);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        auto udif = archive::UdifImage::read(bytes);
        if (!udif)
            return false;
        // What the disk's data would write must fit what is left before
        // anything is written; what it took is then charged.
        if (udif->dataBytes() > most)
            return false;
        auto disk = udif->expandIntoScratchFile(kMostExpandedImage);
        if (!disk)
            return false;
        struct stat scratch {};
        const std::uint64_t written = ::fstat(disk->get(), &scratch) == 0 ? std::uint64_t(scratch.st_blocks) * 512 : udif->dataBytes();
        if (expanded)
            *expanded = written;
        if (written >= most)
            return false;
        // The volume as it is stored, for judging: modes as the image keeps them.
        return QDir().mkpath(destination)
            && archive::extractIsoImage(disk->get(), destination, archive::VolumeModes::AsStored, most - written);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool unpackPackagePayloads(const archive::XarArchive& package, const QString& destination, QString* refusedEntry,
                           std::uint64_t most)
{
    if (!QDir().mkpath(destination))
        return false;
    auto folder = BeneathRoot::open(destination);
    if (!folder)
        return false;
    // As a Mac unpacks them: a later component's file replaces an earlier
    // one's, dates are kept.
    archive::PayloadRules rules;
    rules.replaceExisting = true;
    rules.keepDates = true;
    // Memory that runs out makes the package one that could not be read.
    try {
        std::uint64_t written = 0;
        for (const archive::XarEntry& entry : package.entries()) {
            if (entry.type != QStringLiteral("file") || !entry.path.endsWith(QStringLiteral(".pkg/Payload")))
                continue;
            // Read as it is unpacked: an encoded payload is never held whole.
            auto payload = package.open(entry);
            if (!payload)
                return false;
            // The payload's own statement where its component has one, never
            // more than what is left of the submission's share.
            rules.limit = archive::PayloadLimit{most - std::min(written, most), std::nullopt, false};
            const QString infoPath = entry.path.chopped(int(qstrlen("Payload"))) + QStringLiteral("PackageInfo");
            if (const archive::XarEntry* info = package.find(infoPath)) {
                const auto text = package.data(*info, archive::kMostPackageXmlBytes);
                if (!text)
                    return false;
                const auto facts = archive::readPackageInfo(*text);
                if (!facts)
                    return false;
                rules.limit.entries = facts->numberOfFiles;
                if (facts->installKBytes && *facts->installKBytes <= rules.limit.bytes / 1024) {
                    rules.limit.bytes = *facts->installKBytes * 1024;
                    rules.limit.stated = true;
                }
            }
            const auto unpacked = archive::unpackPayload([&payload] { return payload->next(); }, *folder, rules);
            if (!unpacked) {
                if (refusedEntry)
                    *refusedEntry = unpacked.error().entry;
                return false;
            }
            if (!payload->finish())
                return false;
            written += unpacked->bytes;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace kx::notary
