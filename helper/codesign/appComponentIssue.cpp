#include "helper/codesign/appComponentIssue.h"

appComponentIssue::appComponentIssue(qint64 code, const QString& message, const QString& resolution,
                                     const QString& filePath, bool canBeFixed)
    : code(code)
    , message(message)
    , filePath(filePath)
    , resolution(resolution)
    , canBeFIxed(canBeFixed)
{
}

QString appComponentIssue::fileName() const
{
    return filePath.mid(filePath.lastIndexOf(u'/') + 1);
}

