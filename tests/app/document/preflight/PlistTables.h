// Tables of property lists for the Info.plist checks: every row's plist
// written by one run of python3's plistlib (starting python per row costs
// more than the checks themselves), then read back as the checks keep one.
#pragma once

#include "tests/app/document/preflight/CheckFixture.h"

#include "shared/kit/NSMutableDictionary.h"

namespace kxtest {

// Writes <folder>/<index>.plist for each Python dictionary and gives the
// dictionaries back in the same order (null where one did not read).
inline QList<std::shared_ptr<Foundation::NSMutableDictionary>> plistTable(const QString& folder,
                                                                           const QStringList& pythonDicts)
{
    QDir().mkpath(folder);
    QString script = "import plistlib,sys\nfor i, d in enumerate([\n";
    for (const QString& dictionary : pythonDicts)
        script += "  " + dictionary + ",\n";
    script += "]):\n  open('%s/%d.plist' % (sys.argv[1], i), 'wb').write(plistlib.dumps(d, fmt=plistlib.FMT_XML))\n";
    QProcess python;
    python.start("python3", {"-c", script, folder});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QList<std::shared_ptr<Foundation::NSMutableDictionary>> read;
    for (qsizetype i = 0; i < pythonDicts.size(); ++i)
        read << Foundation::NSMutableDictionary::createWithFile(kx::FileItem(folder + "/" + QString::number(i) + ".plist"));
    return read;
}

} // namespace kxtest
