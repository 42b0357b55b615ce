/*
 * Prepares an emulated machine before each test, then offers helpers that chain into a
 * notarization run. SetUp() installs signing identities and authorities and registers one account
 * with the service. From there a test typically passes the path returned by signedApp() to
 * zipped() or package(), and that archive to submit(), which hands back the submission id. The
 * helpers check exit results with EXPECT_TRUE, which records a failure but carries on, so a later
 * step may run on the output of one that failed.
 */
#include "tests/platform/tools/notary/NotaryFixture.h"

#include "tests/support/Plistlib.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace notarytest {

using kxtest::fixture;

void NotaryTest::SetUp()
{
    // CI runs as root, who reads and removes whatever the modes say: every
    // test of the tools and the service runs again as an ordinary user, who
    // meets what an archive's modes say, and then goes on here as root.
    kxtest::ranAgainAsNobody();
    ToolTest::SetUp();
    installKitKeychain({"developer-id-application.pem", "developer-id-application.key", "developer-id-installer.pem",
                        "developer-id-installer.key", "mac-installer-distribution.pem", "mac-installer-distribution.key",
                        "developer-id-ca.pem", "wwdr-ca.pem"});
    // The authorities are found where the system keeps them.
    for (const auto& [folder, name] : {std::pair{"TimestampAuthority.keychain", "tsa"}, std::pair{"NotaryAuthority.keychain", "notary"}}) {
        const QString path = sandbox().root() + "/System/Library/Keychains/" + folder;
        // QFile::copy() does not create missing folders, so the keychain folder has to exist
        // before the two copies.
        QDir().mkpath(path);
        QFile::copy(fixture(QStringLiteral("certs/") + name + ".pem"), path + "/" + name + ".pem");
        QFile::copy(fixture(QStringLiteral("certs/") + name + ".key"), path + "/" + name + ".key");
    }
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", std::nullopt);
    sandbox().setEnv("KX_NOTARY_AUTHORITY", std::nullopt);
    sandbox().setEnv("KX_NOTARY_SERVICE", std::nullopt);
    sandbox().setEnv("DEVELOPER_DIR", std::nullopt);
    // Registers the same Apple ID, team and password that credentials() and passwordInput() later
    // present, so the three must change together.
    admin({"add-account", kAppleId, kTeam}, QByteArray(kPassword) + "\n");
}

kxtest::ProgramResult NotaryTest::admin(const QStringList& arguments, const QByteArray& input)
{
    kxtest::RunOptions options;
    options.input = input;
    const auto result = kxtest::runProgram(kxtest::builtProgram("kx-notary"), arguments, options);
    EXPECT_TRUE(result.ok()) << result;
    return result;
}

kxtest::ProgramResult NotaryTest::xcrun(const QStringList& arguments, const kxtest::RunOptions& options)
{
    return tool("/usr/bin/xcrun", arguments, options);
}

QString NotaryTest::signedApp(const QString& name, bool defective)
{
    const QString app = sandbox().path(name);
    kxtest::makeSampleApp(app);
    // These options are shared by the nested code and the app, so a defective app has no runtime
    // option on its nested code either.
    QStringList arguments = {"-f", "-s", kDeveloperId, "--timestamp"};
    if (!defective)
        arguments << "--options" << "runtime";
    // Inside out: nested code first, the app last.
    const QStringList nested = {app + "/Contents/Frameworks/Demo.framework/Versions/A", app + "/Contents/PlugIns/Widget.appex",
                                app + "/Contents/Helpers/sample-tool"};
    auto result = tool("/usr/bin/codesign", arguments + nested);
    EXPECT_TRUE(result.ok()) << result;
    // Works on a copy so that the entitlements reach only the outer app; the nested code has
    // already been signed without them.
    QStringList appArguments = arguments;
    if (defective) {
        const QString entitlements = writeFile("debug.entitlements",
                                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>"
                                               "<key>com.apple.security.get-task-allow</key><true/></dict></plist>\n");
        appArguments << "--entitlements" << entitlements;
    }
    // The app's signature seals the nested code as it is now, so signing a nested item again after
    // this step would break the seal.
    result = tool("/usr/bin/codesign", appArguments + QStringList{app});
    EXPECT_TRUE(result.ok()) << result;
    return app;
}

QString NotaryTest::zipped(const QString& item, const QString& zipName)
{
    const QString zip = sandbox().path(zipName);
    // With --keepParent the bundle folder itself is the top entry: zipping Demo.app stores
    // Demo.app/Contents, not a bare Contents.
    const auto result = tool("/usr/bin/ditto", {"-c", "-k", "--keepParent", item, zip});
    EXPECT_TRUE(result.ok()) << result;
    return zip;
}

QString NotaryTest::package(const QString& app, const QString& identity, const QString& name)
{
    const QString pkg = sandbox().path(name);
    const auto result = tool("/usr/bin/productbuild", {"--component", app, "/Applications", "--sign", identity, pkg});
    EXPECT_TRUE(result.ok()) << result;
    return pkg;
}

QStringList NotaryTest::credentials() const
{
    // Leaves the password out of the arguments, so a call using these needs passwordInput() as its
    // run options too, as in submit().
    return {"--apple-id", kAppleId, "--team-id", kTeam};
}

kxtest::RunOptions NotaryTest::passwordInput() const
{
    kxtest::RunOptions options;
    options.input = QByteArray(kPassword) + "\n";
    return options;
}

QString NotaryTest::submit(const QString& archive)
{
    const auto result = xcrun(QStringList{"notarytool", "submit", archive} + credentials() + QStringList{"--output-format", "json"},
                              passwordInput());
    EXPECT_TRUE(result.ok()) << result;
    const QJsonObject answer = QJsonDocument::fromJson(result.out).object();
    // Output that is not a JSON object, or has no string under "id", yields an empty string here
    // rather than an error.
    return answer.value("id").toString();
}

} // namespace notarytest
