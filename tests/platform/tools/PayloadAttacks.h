// Crafted installer packages for the tests of everything that unpacks package
// payloads (the installer, the notary). Payloads are odc cpio archives that
// bsdtar makes from real folders of files and links, renamed on the way with
// its -s substitutions; the package around them is written by the archive
// library's own xar and bill-of-materials writers.
//
// The attacks aim at one folder, `aim`, which lies three levels above the
// folder the payload is unpacked into: each attack that gets through leaves
// a file named "escaped-…" there.
#pragma once

#include "platform/tools/archive/Bom.h"
#include "platform/tools/archive/Xar.h"

#include "tests/support/Program.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kxtest {

// A gzip-compressed odc cpio payload of `entries` (in that order, no
// recursion), taken from `folder` with bsdtar's extra options before them.
inline QByteArray bsdtarPayload(const QString& folder, const QStringList& options, const QStringList& entries)
{
    const QString payload = folder + ".cpio.gz";
    const auto made = runProgram("bsdtar", QStringList{"-c", "-z", "--format", "cpio", "-f", payload} + options
                                               + QStringList{"-C", folder} + entries);
    EXPECT_EQ(made.exitCode, 0) << made;
    QFile file(payload);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << payload.toStdString();
    return file.readAll();
}

// The bill of materials of a component that lists nothing but its top folder.
inline QByteArray topFolderBom()
{
    kx::archive::BomEntry top;
    top.path = ".";
    top.kind = kx::archive::BomEntry::Kind::Folder;
    top.mode = 0755;
    const auto bom = kx::archive::writeBom({top});
    EXPECT_TRUE(bom);
    return bom ? *bom : QByteArray();
}

// A product archive of one component "A.pkg" with this payload, written to
// `path`; `statement` is what its PackageInfo says of the payload (a
// <payload/> element), if anything.
inline QString componentPackage(const QString& path, const QByteArray& payload,
                                const QString& installLocation = QStringLiteral("/Applications"),
                                const QByteArray& statement = {})
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QByteArray bom = topFolderBom();
    const QByteArray distribution = "<?xml version=\"1.0\"?><installer-gui-script minSpecVersion=\"2\">"
                                    "<pkg-ref id=\"x\">#A.pkg</pkg-ref></installer-gui-script>";
    const QByteArray info = "<?xml version=\"1.0\"?><pkg-info identifier=\"x\" install-location=\"" +
                            installLocation.toUtf8() + "\">" + statement + "</pkg-info>";
    const auto xar = kx::archive::writeXar({{"Distribution", false, distribution, 0644, now},
                                            {"A.pkg", true, {}, 0755, now},
                                            {"A.pkg/PackageInfo", false, info, 0644, now},
                                            {"A.pkg/Bom", false, bom, 0644, now},
                                            {"A.pkg/Payload", false, payload, 0644, now}},
                                           std::nullopt, now);
    EXPECT_TRUE(xar);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(xar ? *xar : QByteArray());
    return path;
}

struct PayloadAttack {
    QString name;
    QByteArray payload;
    QString refused;        // the entry that must be refused, as the payload names it
    QString link;           // the link entry the attack goes through, if any
    bool absoluteLink = false;
};

// An install location whose depth lets every relative link of the attacks
// stay on the volume, so that only the writes through them are left to refuse.
inline constexpr const char* kAttackInstallLocation = "/Library/Kestrix/Tests";

// The same attacks for every extractor; their folders are made in `work`.
inline QList<PayloadAttack> payloadAttacks(const QString& work, const QString& aim)
{
    const auto file = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
        out.write("planted\n");
    };
    const auto link = [](const QString& target, const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::link(target, path)) << path.toStdString();
    };
    // Renames the folder "y" of the real tree to `to` in the archive.
    const auto renameY = [](const QString& to) { return QStringList{"-s", ",^\\./y/," + to + ","}; };
    QList<PayloadAttack> attacks;

    const QString throughLink = work + "/through-link";
    link("../../..", throughLink + "/x");
    file(throughLink + "/y/escaped-through-link.txt");
    attacks.append({"a link, then an entry through it",
                    bsdtarPayload(throughLink, renameY("./x/"), {"./x", "./y/escaped-through-link.txt"}),
                    "./x/escaped-through-link.txt", "./x"});

    const QString climbing = work + "/climbing";
    file(climbing + "/y/escaped-climbing.txt");
    attacks.append({"a name with \"..\"", bsdtarPayload(climbing, QStringList{"-P"} + renameY("../../../"), {"./y/escaped-climbing.txt"}),
                    "../../../escaped-climbing.txt", {}});

    const QString absolute = work + "/absolute";
    file(absolute + "/y/escaped-absolute.txt");
    attacks.append({"an absolute name", bsdtarPayload(absolute, QStringList{"-P"} + renameY(aim + "/"), {"./y/escaped-absolute.txt"}),
                    aim + "/escaped-absolute.txt", {}});

    const QString absoluteLink = work + "/absolute-link";
    link(aim, absoluteLink + "/x");
    file(absoluteLink + "/y/escaped-absolute-link.txt");
    attacks.append({"a link to an absolute path, then an entry through it",
                    bsdtarPayload(absoluteLink, renameY("./x/"), {"./x", "./y/escaped-absolute-link.txt"}),
                    "./x/escaped-absolute-link.txt", "./x", true});

    // The second name of a file, put beyond a link made before it.
    const QString hardLink = work + "/hard-link";
    link("../../..", hardLink + "/x");
    file(hardLink + "/a.txt");
    QDir().mkpath(hardLink + "/y");
    EXPECT_EQ(::link(QFile::encodeName(hardLink + "/a.txt").constData(),
                     QFile::encodeName(hardLink + "/y/escaped-hard-link.txt").constData()), 0);
    attacks.append({"a hard link out", bsdtarPayload(hardLink, renameY("./x/"), {"./x", "./a.txt", "./y/escaped-hard-link.txt"}),
                    "./x/escaped-hard-link.txt", "./x"});
    return attacks;
}

} // namespace kxtest
