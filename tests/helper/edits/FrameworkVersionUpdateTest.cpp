// -RadoVer written into the application framework's own Info.plist.
#include "helper/edits/FrameworkVersionUpdate.h"
#include "helper/run/InfoPlistOptions.h"

#include "tests/helper/edits/EditTestSupport.h"

#include <QFileInfo>

namespace {

using kxhelper::edits::RadoVersionUpdate;

// Relative to the bundle, with its leading slash, so it can be appended directly. The log messages
// are expected to show this same path.
const char* kFrameworkInfo = "/Contents/Frameworks/RadoFramework.framework/Versions/A/Resources/Info.plist";

class FrameworkVersionUpdate : public edittest::EditTest {
protected:
    void SetUp() override
    {
        edittest::EditTest::SetUp();
        bundle = sandbox().path("My App.app");
        // The framework itself is not created, so a test that writes no plist meets a missing
        // file.
        QDir().mkpath(bundle + "/Contents");
        run.appToProcess = std::make_shared<edittest::BundleOnDisk>(bundle);
    }
    void passVersion(const QString& version)
    {
        // A new dictionary each time, so that the version is the only value passed.
        run.passedPlistValues = kx::Dictionary();
        run.passedPlistValues.setValue(kxhelper::infoPlistOption::kFrameworkVersion, version);
    }
    QString bundle;
};

TEST_F(FrameworkVersionUpdate, BothKeysGetTheVersionUnchanged)
{
    writePlist(bundle + kFrameworkInfo, "{'CFBundleShortVersionString': '2019r1', 'CFBundleVersion': '2019.01', "
                                        "'CFBundleName': 'RadoFramework'}");
    passVersion(" 2023.02 ");
    RadoVersionUpdate(run);
    const QJsonObject plist = plistlibRead(bundle + kFrameworkInfo);
    // The spaces around the version must survive: the value is written as given, without trimming.
    EXPECT_EQ(plist["CFBundleShortVersionString"].toString(), " 2023.02 ");
    EXPECT_EQ(plist["CFBundleVersion"].toString(), " 2023.02 ");
    EXPECT_EQ(plist["CFBundleName"].toString(), "RadoFramework");
    // The old value in the log is the short version, "2019r1", not the build "2019.01".
    EXPECT_EQ(logged("RadoVersionUpdate"), QStringList{"Version updated \"2019r1\" -> \" 2023.02 \"."});
}

TEST_F(FrameworkVersionUpdate, AbsentShortVersionShowsAsEmptyQuotes)
{
    writePlist(bundle + kFrameworkInfo, "{'CFBundleName': 'RadoFramework'}");
    passVersion("2023.02");
    RadoVersionUpdate(run);
    EXPECT_EQ(logged("RadoVersionUpdate"), QStringList{"Version updated \"\" -> \"2023.02\"."});
}

TEST_F(FrameworkVersionUpdate, FailuresAreLoggedAndChangeNothing)
{
    // The three failures follow the order of the work: no file at the path, a file that isn't a
    // property list, and a readable one that may not be written.
    passVersion("2023.02");
    RadoVersionUpdate(run);
    EXPECT_EQ(logged("RadoVersionUpdate"),
              QStringList{"Failed with invalid path \"" + bundle + kFrameworkInfo + "\"."});

    log.clear();
    QDir().mkpath(QFileInfo(bundle + kFrameworkInfo).path());
    QFile broken(bundle + kFrameworkInfo);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a property list");
    broken.close();
    RadoVersionUpdate(run);
    EXPECT_EQ(logged("RadoVersionUpdate"),
              QStringList{"Failed to open the plist file at \"" + bundle + kFrameworkInfo + "\"."});

    // The framework's Resources a link to a folder outside: read through
    // it, never written.
    log.clear();
    const QString resources = QFileInfo(bundle + kFrameworkInfo).path();
    const QString outside = sandbox().path("Outside/Resources");
    QDir().mkpath(sandbox().path("Outside"));
    // The broken plist moves along with its folder, so a valid one is written over it below;
    // otherwise opening would fail again and the write would not be reached.
    ASSERT_TRUE(QDir().rename(resources, outside));
    ASSERT_TRUE(QFile::link(outside, resources));
    writePlist(outside + "/Info.plist", "{'CFBundleVersion': '1'}");
    RadoVersionUpdate(run);
    EXPECT_EQ(logged("RadoVersionUpdate"),
              QStringList{"Failed to update the plist file at \"" + bundle + kFrameworkInfo + "\"."});
    EXPECT_EQ(plistlibRead(outside + "/Info.plist")["CFBundleVersion"].toString(), "1");
    // These failures appear in the log alone, with no error record.
    EXPECT_TRUE(errorRecords().isEmpty());
}

TEST_F(FrameworkVersionUpdate, OtherKindsAreLeftAlone)
{
    for (auto kind : {DocumentSourceApplication::executableFolder, DocumentSourceApplication::singleFile}) {
        run.appToProcess = std::make_shared<edittest::BundleOnDisk>(bundle, kind);
        passVersion("2023.02");
        RadoVersionUpdate(run);
    }
    // The bundle has no framework, so if either kind were processed, the "invalid path" line would
    // show up here.
    EXPECT_TRUE(log.empty());
}

} // namespace
