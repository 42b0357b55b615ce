// What the platform's file tool says about one item, in its own words: the
// kinds that the bundle scan tells apart (folders, links, Mach-O files with
// their architectures, universal files with one line per slice, property
// lists, archives, alias files) and plain text are described here; everything
// else is left to this machine's magic database (or its file tool), whose
// wording is then put in the platform's.
//
// The platform's tool names slices by the system's architecture names
// ("armv7", "x86_64h") in "(for architecture …)" and by its magic table's words
// ("arm_v7") inside descriptions; both are kept.
#pragma once

#include <QList>
#include <QString>

namespace kx::tools::filekind {

struct SliceLine {
    QString architecture;   // as "(for architecture …)" names it
    QString description;
};

struct Described {
    QString description;
    QList<SliceLine> slices;       // universal files only
    bool delegated = false;        // the machine's own tool must describe it
};

// `followLinks` is -L; the platform's tool does not follow by default (-h).
// Without `classifyText` plain text is left to the machine as well.
Described describe(const QString& path, bool followLinks, bool classifyText = true);

// This machine's file(1) wording put in the platform's ("POSIX shell script,
// ASCII text executable" → "POSIX shell script text executable, ASCII text").
QString platformWording(const QString& description);

// Control characters and bytes outside printable text as "\ooo", as the
// platform's tool writes names and link targets.
QString printable(const QString& text);

} // namespace kx::tools::filekind
