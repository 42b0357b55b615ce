// One problem that a component checker found: a kind code (-1 the code
// signature, -2 the bundle, its layout or its Info.plist, 3 a stray item that
// a fix pass deletes, 4 a symbolic link that a fix pass remakes), what is
// wrong, what to do, the item concerned and whether a fix pass can repair it.
// Issues do not change once made.
#pragma once

#include <QString>

class appComponentIssue {
public:
    // Note the order: the resolution comes before the file path.
    appComponentIssue(qint64 code, const QString& message, const QString& resolution, const QString& filePath,
                      bool canBeFixed);
    virtual ~appComponentIssue() = default;

    qint64 code = 0;
    QString message;
    QString filePath;
    QString resolution;
    bool canBeFIxed = false;

    // The last "/" field of filePath: the whole path without "/", empty when
    // the path is empty or ends in "/".
    QString fileName() const;
};

