// One HTML page of a help book while the search index is built: its title,
// description and keywords, read from the head by a small tag scanner (not an
// HTML parser: only tags are looked at, names compared ignoring letter case,
// texts taken as they stand, no character references decoded).
//
// Pages come from outside. Any bytes give a result: text that is not UTF-8 is
// read as Latin-1 (a byte-order mark names UTF-16 or UTF-32), unclosed tags
// and titles end the scan or are passed over, and every search in the scanner
// moves forward only, so a hostile page costs time in proportion to its size.
#pragma once

#include "app/tools/help/FoldedKeyMap.h"

#include "platform/core/FileItem.h"
#include "platform/core/JSONItem.h"

#include <QString>
#include <QStringList>

#include <functional>

class HTMLPage {
public:
    // Asked after each tag; true ends the scan with what was found so far.
    using CancelTest = std::function<bool()>;

    explicit HTMLPage(const kx::FileItem& file);
    virtual ~HTMLPage();

    // Reads the page file and scans it. False with "Unable to read the file,
    // code: " and the system's error number when it cannot be read; the fields
    // then keep their values.
    virtual bool decomposeHTML(QString& error, const CancelTest& userCancelled = {});
    // The page record: "desc", "keyw" (only when there are keywords), "rPth", "titl".
    virtual kx::JSONItem JSONItemValue() const;

    // The scan of decomposeHTML on text already read; always succeeds.
    void decomposeText(const QString& text, const CancelTest& userCancelled = {});
    // The page's bytes as text: by byte-order mark, else UTF-8, else Latin-1.
    static QString decodePage(const QByteArray& bytes);

    kx::FileItem folderitemValue;
    QString title;
    QString description;
    QStringList keywords;
    QString relativePath;

    // Attribute text of a tag ("name=value" pairs, double quotes only) to a
    // table of values by attribute name.
    static HelpIndex::FoldedKeyMap<QString> extractProperties(const QString& attributes,
                                                              const CancelTest& userCancelled = {});
    // A keywords text split at whichever of ",", ";" and ":" first occurs
    // furthest into it; parts trimmed, empty parts dropped. Without any of the
    // three the text itself is the one keyword.
    static QStringList extractArray(const QString& text);
};
