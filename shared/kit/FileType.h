// A file-type record of the framework: the display name by which filter texts
// name the type, its extensions, classic codes, MIME type, whether the program
// declares it itself, what it conforms to and its identifier. Both programs'
// registries (FileTypes1) hand these out.
#pragma once

#include <QString>

namespace FileTypes1 {

struct FileType {
    QString Name;
    QString Extensions;   // several joined by ";"
    QString MacType;      // four-character code; empty: unset
    QString MacCreator;
    QString MimeType;
    bool Imported = false;   // false: the program itself declares (exports) the type
    QString ConformsTo;      // uniform type identifiers, ", " between them
    QString UTI;
};

// Filter texts: one type's is its name; adding a type appends ";" and its name.
inline QString operator+(const FileType& first, const FileType& second)
{
    return first.Name + QLatin1Char(';') + second.Name;
}
inline QString operator+(const QString& filter, const FileType& type)
{
    return filter + QLatin1Char(';') + type.Name;
}

} // namespace FileTypes1
