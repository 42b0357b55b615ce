// What the developer tools answer the tools probe (xcode-select -p,
// xcodebuild -version, otool -l of a found tool), as the probe reads it. The
// same output goes to each reader. Besides not crashing:
// - the Xcode folder is a start of the path xcode-select printed, and for a
//   developer folder inside an application below folders named by the
//   input's first line, it is the first folder whose name ends in ".app";
// - the version read from xcodebuild ends in its "(build)" and the
//   minimum-version rule decides on any text;
// - a tool's source version is one field, without blanks.

#include "app/document/preflight/XcodeToolsOutput.h"
#include "shared/bundle/XcodeToolVersion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString path = output.trimmed();
    for (int extra : {0, 1}) {
        const QString folder = Xcodecheck::cutAfterApp(path, extra);
        if (!path.startsWith(folder))
            std::abort();
    }

    QString application;
    for (const QString& part : output.section(QLatin1Char('\n'), 0, 0).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        application += QLatin1Char('/') + part;
        if (part.endsWith(QLatin1String(".app")))
            break;
    }
    if (!application.endsWith(QLatin1String(".app")))
        application += QStringLiteral("/Xcode.app");
    if (Xcodecheck::cutAfterApp(application + QStringLiteral("/Contents/Developer")) != application)
        std::abort();

    const QString version = Xcodecheck::xcodeVersionOfXcodebuild(output);
    if (!version.endsWith(QLatin1Char(')')))
        std::abort();
    (void)Xcodecheck::notarizationAcceptsXcode(version);
    (void)Xcodecheck::notarizationAcceptsXcode(path);

    const QString source = Xcodecheck::sourceVersionInOtoolOutput(output);
    for (const QChar c : source)
        if (c.isSpace())
            std::abort();
    return 0;
}
