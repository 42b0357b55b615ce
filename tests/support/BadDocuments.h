// Project documents that neither program may work with, one row each, made
// in a folder by python3's plistlib (or as links and plain files), with the
// reader's reason that both programs give for them. The document model's,
// the helper's and the GUI's opening tests walk this one table.
#pragma once

#include "tests/support/Plistlib.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>

#include <sys/stat.h>

namespace kxtest::badDocuments {

enum class Make {
    Settings,       // mainData.plist written by plistlib from `content`
    BinarySettings, // the same in plistlib's binary form, then `bent`
    RawSettings,    // mainData.plist holding the bytes of `content`
    LoopInside,     // mainData.plist a link to itself
    PlainFile,      // the package a plain file
    LinkToItself,   // the package a link to itself
    PipeInside,     // mainData.plist a named pipe nothing writes to
    PipePackage,    // the package a named pipe
};

struct Row {
    const char* package;   // a name ending ".kx4"
    Make make;
    QString content;
    // The reason; "<file>" stands for the package's settings file.
    QString reason;
    // Refused outright: no document (a locked one with defaults otherwise).
    bool refused = true;
    // Byte strings of a binary file, each found once, replaced by others of
    // the same length: how a file no writer makes is made from one it does.
    QList<QPair<QByteArray, QByteArray>> bent = {};
};

inline QString wrong(const QString& held, const QString& key, const QString& belongs)
{
    return QStringLiteral("The settings file \"<file>\" holds %1 under \"%2\", where %3 belongs.").arg(held, key, belongs);
}

// A number that is not one its key can mean.
inline QString outOfRange(const QString& key, const QString& belongs)
{
    return QStringLiteral("The settings file \"<file>\" holds a number out of range under \"%1\", where %2 belongs.")
        .arg(key, belongs);
}

inline const QList<Row>& rows()
{
    static const QList<Row> table = {
        {"SigningList.kx4", Make::Settings, "{'codesigning': [1], 'UUID': 'U'}", wrong("a list", "codesigning", "a dictionary")},
        {"InfoText.kx4", Make::Settings, "{'info.plist': 'text', 'UUID': 'U'}", wrong("a text", "info.plist", "a dictionary")},
        {"ContentsDictionary.kx4", Make::Settings, "{'bundleContents': {'a': 1}, 'UUID': 'U'}",
         wrong("a dictionary", "bundleContents", "a list")},
        {"AppInfoList.kx4", Make::Settings, "{'appInfo': [1], 'UUID': 'U'}", wrong("a list", "appInfo", "a dictionary")},
        {"OptionsText.kx4", Make::Settings, "{'destination': {'options': '3', 'path': '/tmp'}, 'UUID': 'U'}",
         wrong("a text", "destination.options", "a number")},
        {"HardenList.kx4", Make::Settings, "{'codesigning': {'hardenRuntime': [1]}, 'UUID': 'U'}",
         wrong("a list", "codesigning.hardenRuntime", "a number")},
        {"TeamText.kx4", Make::Settings, "{'codesigning': {'team': 'Acme Inc'}, 'UUID': 'U'}",
         "The settings file \"<file>\" holds a text under \"codesigning.team\" that is not a signing team: "
         "illegal value at offset 1."},
        {"ChannelText.kx4", Make::Settings, "{'channel': 'abc', 'UUID': 'U'}", wrong("a text", "channel", "a number")},
        {"StrayItem.kx4", Make::Settings, "{'bundleContents': [{'path': 'a'}, 'b'], 'UUID': 'U'}",
         wrong("a text", "bundleContents[1]", "a dictionary")},
        {"ItemPathNumber.kx4", Make::Settings, "{'bundleContents': [{'path': 7}], 'UUID': 'U'}",
         wrong("a number", "bundleContents[0].path", "a text")},
        {"SwitchText.kx4", Make::Settings, "{'cleaning': {'languagePacksRemovePartials': 'yes'}, 'UUID': 'U'}",
         wrong("a text", "cleaning.languagePacksRemovePartials", "a true/false value")},
        // Numbers that a reader would turn into some whole number: a wrap
        // with such options would work on the source application itself.
        {"OptionsHalf.kx4", Make::Settings, "{'destination': {'options': 0.5, 'path': '/tmp'}, 'UUID': 'U'}",
         outOfRange("destination.options", "a whole number made of the bits 1 and 2")},
        {"OptionsNaN.kx4", Make::Settings, "{'destination': {'options': float('nan')}, 'UUID': 'U'}",
         outOfRange("destination.options", "a whole number made of the bits 1 and 2")},
        {"OptionsHuge.kx4", Make::Settings, "{'destination': {'options': 1e300}, 'UUID': 'U'}",
         outOfRange("destination.options", "a whole number made of the bits 1 and 2")},
        {"OptionsTop.kx4", Make::Settings, "{'destination': {'options': 2**63}, 'UUID': 'U'}",
         outOfRange("destination.options", "a whole number made of the bits 1 and 2")},
        {"OptionsUnknownBit.kx4", Make::Settings, "{'destination': {'options': 6}, 'UUID': 'U'}",
         outOfRange("destination.options", "a whole number made of the bits 1 and 2")},
        {"ChannelNaN.kx4", Make::Settings, "{'channel': float('nan'), 'UUID': 'U'}",
         outOfRange("channel", "one of the numbers 0, 1, 2 and 8")},
        {"ChannelNegative.kx4", Make::Settings, "{'channel': -1, 'UUID': 'U'}",
         outOfRange("channel", "one of the numbers 0, 1, 2 and 8")},
        {"ChannelTop.kx4", Make::Settings, "{'channel': 2**63, 'UUID': 'U'}",
         outOfRange("channel", "one of the numbers 0, 1, 2 and 8")},
        {"ChannelFraction.kx4", Make::Settings, "{'channel': 2.9, 'UUID': 'U'}",
         outOfRange("channel", "one of the numbers 0, 1, 2 and 8")},
        {"ChannelUnknown.kx4", Make::Settings, "{'channel': 5, 'UUID': 'U'}",
         outOfRange("channel", "one of the numbers 0, 1, 2 and 8")},
        {"HardenNaN.kx4", Make::Settings, "{'codesigning': {'hardenRuntime': float('nan')}, 'UUID': 'U'}",
         outOfRange("codesigning.hardenRuntime", "a whole number made of the bits 1, 2, 4, 8 and 16")},
        {"FormatFraction.kx4", Make::Settings, "{'appInfo': {'formatIdentifier': 3.5}, 'UUID': 'U'}",
         outOfRange("appInfo.formatIdentifier", "a whole number")},
        // Neither is ever newer than this build: the version gate would let them through.
        {"BuildNaN.kx4", Make::Settings, "{'appInfo': {'build': float('nan')}, 'UUID': 'U'}",
         outOfRange("appInfo.build", "a number")},
        {"BuildInfinite.kx4", Make::Settings, "{'appInfo': {'build': float('-inf')}, 'UUID': 'U'}",
         outOfRange("appInfo.build", "a number")},
        {"SwitchTwo.kx4", Make::Settings, "{'cleaning': {'languagePacksRemovePartials': 2}, 'UUID': 'U'}",
         outOfRange("cleaning.languagePacksRemovePartials", "a true/false value")},
        {"ItemChannel.kx4", Make::Settings, "{'bundleContents': [{'path': 'a', 'channel': 8}], 'UUID': 'U'}",
         outOfRange("bundleContents[0].channel", "a whole number made of the bits 1 and 2")},
        {"ModificationOptions.kx4", Make::Settings, "{'bundleModifications': [{'path': 'a', 'options': -8}], 'UUID': 'U'}",
         outOfRange("bundleModifications[0].options",
                    "a whole number made of the bits 8, 32, 128, 256, 512, 1024 and 2048")},
        // Values inside sections that were read as empty without a word.
        {"SignItemsDictionary.kx4", Make::Settings, "{'singleFileOptions': {'includeWithCodesign': {'a': 1}}, 'UUID': 'U'}",
         wrong("a dictionary", "singleFileOptions.includeWithCodesign", "a list")},
        {"SignItemPath.kx4", Make::Settings,
         "{'singleFileOptions': {'includeWithCodesign': [{'relativePath': 'a'}, {'relativePath': 3}]}, 'UUID': 'U'}",
         wrong("a number", "singleFileOptions.includeWithCodesign[1].relativePath", "a text")},
        {"LibraryPathNumber.kx4", Make::Settings, "{'singleFileOptions': {'relativeLibraryPaths': ['a', 3]}, 'UUID': 'U'}",
         wrong("a number", "singleFileOptions.relativeLibraryPaths[1]", "a text")},
        {"ProfileChannelsText.kx4", Make::Settings, "{'profiles': {'channels': '11'}, 'UUID': 'U'}",
         wrong("a text", "profiles.channels", "a number")},
        {"ProfileNameDictionary.kx4", Make::Settings, "{'profiles': {'profileNameDeveloperID': {'a': 1}}, 'UUID': 'U'}",
         wrong("a dictionary", "profiles.profileNameDeveloperID", "a text")},
        {"Truncated.kx4", Make::RawSettings, "<?xml version=\"1.0\"?><plist><dict><key>",
         "Unable to read the main data in this file: The data couldn\u2019t be read because it isn\u2019t in the "
         "correct format: XML property list line 1, column 39: Premature end of document.",
         false},
        // The reader keeps a key's last value; saving would drop the others.
        {"TwiceKeyed.kx4", Make::RawSettings,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>UUID</key><string>U</string>"
         "<key>codesigning</key><dict><key>appSandbox</key><integer>2</integer>"
         "<key>appSandbox</key><integer>0</integer></dict>"
         "<key>UUID</key><string>V</string></dict></plist>",
         "The settings file \"<file>\" holds the keys \"codesigning.appSandbox\" and \"UUID\" more than once in one "
         "dictionary: only the last value is read, and saving would lose the others.",
         false},
        // The same in binary: plistlib writes each key once, so two of its
        // keys are bent into the keys before them.
        {"TwiceKeyedBinary.kx4", Make::BinarySettings,
         "{'UUID': 'U', 'UUIE': 'V', 'codesigning': {'appSandbox': 2, 'appSandboy': 0}}",
         "The settings file \"<file>\" holds the keys \"codesigning.appSandbox\" and \"UUID\" more than once in one "
         "dictionary: only the last value is read, and saving would lose the others.",
         false, {{"UUIE", "UUID"}, {"appSandboy", "appSandbox"}}},
        {"LoopInside.kx4", Make::LoopInside, {},
         "Unable to read mainData as its link cannot be followed: it leads back to itself.", false},
        {"PlainFile.kx4", Make::PlainFile, {},
         "Don't recognize this file type, sorry. Maybe it's from a newer version, or simply has the wrong file "
         "extension?"},
        {"LinkToItself.kx4", Make::LinkToItself, {}, "The file is a link that cannot be followed: it leads back to itself."},
        // Opening a pipe to read waits for a writer: the reader must not.
        {"PipeInside.kx4", Make::PipeInside, {},
         "Unable to read the main data in this file: The file \u201cmainData.plist\u201d couldn\u2019t be opened: it is a "
         "named pipe, not a regular file.",
         false},
        {"PipePackage.kx4", Make::PipePackage, {},
         "Don't recognize this file type, sorry. Maybe it's from a newer version, or simply has the wrong file "
         "extension?"},
    };
    return table;
}

// Makes every row's package in `folder`; false when one could not be made.
inline bool make(const QString& folder)
{
    QList<plistlib::FileToWrite> settings;
    for (const Row& row : rows()) {
        const QString package = folder + QLatin1Char('/') + QLatin1String(row.package);
        const QString file = package + QStringLiteral("/mainData.plist");
        switch (row.make) {
        case Make::Settings:
            QDir().mkpath(package);
            settings.append({file, row.content});
            break;
        case Make::BinarySettings:
            QDir().mkpath(package);
            settings.append({file, row.content, plistlib::Format::Binary});
            break;
        case Make::RawSettings: {
            QDir().mkpath(package);
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(row.content.toUtf8()) < 0)
                return false;
            break;
        }
        case Make::LoopInside:
            QDir().mkpath(package);
            if (!QFile::link(file, file))
                return false;
            break;
        case Make::PlainFile: {
            QFile out(package);
            if (!out.open(QIODevice::WriteOnly) || out.write("not a folder") < 0)
                return false;
            break;
        }
        case Make::LinkToItself:
            if (!QFile::link(package, package))
                return false;
            break;
        case Make::PipeInside:
            QDir().mkpath(package);
            if (::mkfifo(QFile::encodeName(file).constData(), 0644) != 0)
                return false;
            break;
        case Make::PipePackage:
            if (::mkfifo(QFile::encodeName(package).constData(), 0644) != 0)
                return false;
            break;
        }
    }
    if (!plistlib::write(settings))
        return false;
    for (const Row& row : rows()) {
        if (row.bent.isEmpty())
            continue;
        QFile file(folder + QLatin1Char('/') + QLatin1String(row.package) + QStringLiteral("/mainData.plist"));
        if (!file.open(QIODevice::ReadWrite))
            return false;
        QByteArray bytes = file.readAll();
        for (const auto& [from, to] : row.bent) {
            if (bytes.count(from) != 1 || from.size() != to.size())
                return false;
            bytes.replace(from, to);
        }
        if (!file.seek(0) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// The reason of a row for its package in `folder`, the settings file's path
// shown as `shown` makes it (the home folder as "~").
template <typename Shown>
QString reason(const Row& row, const QString& folder, Shown shown)
{
    QString text = row.reason;
    return text.replace(QStringLiteral("<file>"),
                        shown(folder + QLatin1Char('/') + QLatin1String(row.package) + QStringLiteral("/mainData.plist")));
}

} // namespace kxtest::badDocuments
