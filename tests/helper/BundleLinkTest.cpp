// Links inside the bundle of a deploy run, through the built kxhelper with the
// stand-in tools: a Contents folder, MacOS folder or main executable that is a
// link leading out of the bundle is refused before anything is written, and
// what it leads to stays byte for byte as it was; a linked Info.plist is
// replaced as the link, so what it leads to stays as well.

#include "tests/helper/WrapKit.h"

#include "shared/bridge/Foundation.h"

#include "tests/support/Fixtures.h"
#include "tests/support/HelperRunFixture.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <functional>

namespace kxtest {
namespace {

using wrapkit::WrapDocument;

class BundleLinkTest : public HelperRunTest {
protected:
    // -CFBundleVersion asks for the Info.plist write and the Mach-O edit of
    // the source version; the document's team for the signing.
    ProgramResult wrap(const QString& app, const QString& document)
    {
        return runHelper({app, "-doc", document, "-v", "-deploy", "-CFBundleVersion", "9.8.7"});
    }

    static QStringList tree(const QString& root) { return wrapkit::contentTree(root, true); }
};

// Moves the item `name` of the bundle into `outside` and leaves an absolute
// link to it in its place.
void moveOut(const QString& app, const QString& name, const QString& outside)
{
    const QString target = outside + "/" + QFileInfo(name).fileName();
    QDir().mkpath(outside);
    ASSERT_TRUE(QDir().rename(app + "/" + name, target)) << name.toStdString();
    ASSERT_TRUE(QFile::link(target, app + "/" + name)) << name.toStdString();
}

TEST_F(BundleLinkTest, AMainPlaceThatLinksOutIsRefusedAndItsTargetStaysAsItWas)
{
    if (kxtest::ranAgainAsNobody())
        return;
    ASSERT_EQ(wrapkit::installSigningKeychain(fixturesDir() + "/certs", wrapkit::kAllIdentities), QString());
    struct Case {
        const char* name;
        QString linked; // beneath the bundle
    };
    const QList<Case> cases = {
        {"Contents, an absolute link to a folder outside", "Contents"},
        {"Contents/MacOS, a link to a folder outside", "Contents/MacOS"},
        {"the main executable, a link to a Mach-O file outside", "Contents/MacOS/Sample"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = sandbox().path(QStringLiteral("Case%1").arg(++index));
        const QString app = place + "/In/Sample.app";
        const QString outside = place + "/Outside";
        const QString out = place + "/Out";
        makeSampleApp(app);
        moveOut(app, c.linked, outside);
        QDir().mkpath(out);
        const QString document = place + "/Sample.kx4";
        WrapDocument spec;
        spec.destination = out;
        spec.infoPlist = {{"NSHumanReadableCopyright", "Changed by the run"}};
        ASSERT_EQ(wrapkit::saveWrapDocument(document, spec), QString());
        const QStringList outsideBefore = tree(outside);
        const QStringList sourceBefore = tree(place + "/In");

        const ProgramResult run = wrap(app, document);
        EXPECT_EQ(run.exitCode, 1) << run;
        const QList<QJsonObject> found = wrapkit::errorRecords(run.outLines());
        ASSERT_EQ(found.size(), 1) << run;
        const QString path = app + "/" + c.linked;
        EXPECT_EQ(found.first().value("message").toString(),
                  "\"" + path + "\" is a symbolic link that leads out of the application, to \"" + outside + "/"
                      + QFileInfo(c.linked).fileName() + "\"; a wrap writes only inside the application.")
            << run;
        EXPECT_FALSE(run.outText().contains("plist:")) << "nothing is written: " << run;
        EXPECT_EQ(tree(outside), outsideBefore) << "what the link leads to is unchanged";
        EXPECT_EQ(tree(place + "/In"), sourceBefore);
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }
}

// An Info.plist that is a link, absolute to a file outside or relative to one
// elsewhere in the bundle: the release's Info.plist is a file of its own with
// the document's value, and neither the file the link leads to nor anything
// else of the source changes.
TEST_F(BundleLinkTest, ALinkedInfoPlistIsReplacedAsTheLink)
{
    if (kxtest::ranAgainAsNobody())
        return;
    ASSERT_EQ(wrapkit::installSigningKeychain(fixturesDir() + "/certs", wrapkit::kAllIdentities), QString());
    struct Case {
        const char* name;
        QString target; // beneath the case's folder
        QString link;   // empty: the target's absolute path
    };
    const QList<Case> cases = {
        {"an absolute link to a file outside", "Outside/Info.plist", {}},
        {"a relative link to a file in the bundle", "In/Sample.app/Contents/Resources/Info.plist", "Resources/Info.plist"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = sandbox().path(QStringLiteral("Plist%1").arg(++index));
        const QString app = place + "/In/Sample.app";
        const QString out = place + "/Out";
        makeSampleApp(app);
        QDir().mkpath(place + "/Outside");
        QDir().mkpath(out);
        const QString target = place + "/" + c.target;
        ASSERT_TRUE(QDir().rename(app + "/Contents/Info.plist", target));
        ASSERT_TRUE(QFile::link(c.link.isEmpty() ? target : c.link, app + "/Contents/Info.plist"));
        const QString document = place + "/Sample.kx4";
        WrapDocument spec;
        spec.destination = out;
        spec.infoPlist = {{"NSHumanReadableCopyright", "Changed by the run"}};
        ASSERT_EQ(wrapkit::saveWrapDocument(document, spec), QString());
        const QStringList sourceBefore = tree(place + "/In");
        const QStringList outsideBefore = tree(place + "/Outside");

        const ProgramResult run = wrap(app, document);
        EXPECT_EQ(run.exitCode, 0) << run;
        const QString written = out + "/Sample.app/Contents/Info.plist";
        EXPECT_FALSE(QFileInfo(written).isSymLink());
        const ProgramResult read = runProgram(
            "python3", {"-c", "import plistlib,sys; print(plistlib.load(open(sys.argv[1],'rb'))['NSHumanReadableCopyright'])",
                        written});
        EXPECT_EQ(read.outText(), "Changed by the run\n") << read;
        EXPECT_EQ(tree(place + "/In"), sourceBefore) << "the source and what its link leads to are unchanged";
        EXPECT_EQ(tree(place + "/Outside"), outsideBefore);
    }
}

} // namespace
} // namespace kxtest
