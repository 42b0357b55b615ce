// Project documents that neither program may work with, one row each, made
// in a folder by python3's plistlib (or as links and plain files), with the
// reader's reason that both programs give for them. The document model's,
// the helper's and the GUI's opening tests walk this one table.
#pragma once

#include "tests/support/Plistlib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

namespace kxtest::badDocuments {

enum class Make {
    Settings,       // mainData.plist written by plistlib from `content`
    RawSettings,    // mainData.plist holding the bytes of `content`
    LoopInside,     // mainData.plist a link to itself
    PlainFile,      // the package a plain file
    LinkToItself,   // the package a link to itself
};

struct Row {
    const char* package;   // a name ending ".kx4"
    Make make;
    QString content;
    // The reason; "<file>" stands for the package's settings file.
    QString reason;
    // Refused outright: no document (a locked one with defaults otherwise).
    bool refused = true;
};

inline QString wrong(const QString& held, const QString& key, const QString& belongs)
{
    return QStringLiteral("The settings file \"<file>\" holds %1 under \"%2\", where %3 belongs.").arg(held, key, belongs);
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
        {"Truncated.kx4", Make::RawSettings, "<?xml version=\"1.0\"?><plist><dict><key>",
         "Unable to read the main data in this file: The data couldn\u2019t be read because it isn\u2019t in the "
         "correct format: XML property list line 1, column 39: Premature end of document.",
         false},
        {"LoopInside.kx4", Make::LoopInside, {},
         "Unable to read mainData as its link cannot be followed: it leads back to itself.", false},
        {"PlainFile.kx4", Make::PlainFile, {},
         "Don't recognize this file type, sorry. Maybe it's from a newer version, or simply has the wrong file "
         "extension?"},
        {"LinkToItself.kx4", Make::LinkToItself, {}, "The file is a link that cannot be followed: it leads back to itself."},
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
        }
    }
    return plistlib::write(settings);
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
