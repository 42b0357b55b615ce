// Bundle layouts scanned for real: who claims which piece of code, with which
// action and entitlements, and which findings the checks record.
#include "tests/helper/checks/ScanTestSupport.h"

#include "helper/scan/halvaneProcessor.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kxtest::checks;

namespace {

const QString S = QStringLiteral("Sample.app");
// The finding for loose code outside the expected folders. Log entries are compared as a whole, so
// this has to match the scan's wording exactly.
const QString kGeneralPlace = QStringLiteral("Should be in \"MacOS\", \"Helpers\" or \"Frameworks\"");

// The expected state of one scanned item: what is done with it, which bundle it belongs to and
// which entitlements it gets.
struct Claim {
    QString path;
    qint64 action;
    // Left empty, the owner is not checked at all, as for the stray file in a framework.
    QString bundle;        // relative path of the claiming bundle
    // Unlike the bundle, this is compared even when empty: an empty value demands that the item
    // has no entitlements.
    QString entitlements;
};

// One case: the sample application, changed by build, with the claims and findings the scan must
// then show. Entries only have to be present, and quietPaths sets the limit on additional ones.
struct Layout {
    const char* name;
    std::function<void(const LayoutBuilder&)> build;
    QList<Claim> claims;
    QList<LogEntry> entries;     // itemID 0 here: filled from the path (or -1 kept)
    QStringList quietPaths;      // paths with no code-32 or code-64 entry
    // Passed on to makeSampleApp, for cases in which the sample itself is to be made differently
    // and not changed afterwards.
    const char* variant = "";
    std::function<void(halvaneProcessor&)> verify = {};
};

class BundleLayoutTest : public kxtest::SandboxTest {};

TEST_F(BundleLayoutTest, ClaimsAndFindingsFollowTheLayout)
{
    const QString C = S + QStringLiteral("/Contents");
    const QString demo = C + QStringLiteral("/Frameworks/Demo.framework");
    const QString widget = C + QStringLiteral("/PlugIns/Widget.appex");
    const QString inherited = QStringLiteral("_inheritedEntitlements");

    // The pattern behind all claims: a bundle's main executable has action 1, belongs to that
    // bundle and has no entitlements entry, while nested code has action 2, belongs to the bundle
    // around it and inherits. So Widget.appex is claimed by Sample.app, but the executable inside
    // it by Widget.appex. A plain resource has action 0.
    const QList<Claim> regularClaims{
        {C + "/MacOS/Sample", 1, S, {}},
        {demo, 2, S, inherited},
        {demo + "/Versions/A/Demo", 1, demo, {}},
        {widget, 2, S, inherited},
        {widget + "/Contents/MacOS/Widget", 1, widget, {}},
        {C + "/Helpers/sample-tool", 2, S, inherited},
        {C + "/Resources/Sample.icns", 0, S, {}},
    };

    const QList<Layout> layouts{
        {"regular", [](const LayoutBuilder&) {}, regularClaims, {}, {S, demo, widget, C + "/Helpers/sample-tool"}},
        {"framework without Versions/Current",
         [](const LayoutBuilder& b) { b.remove("Contents/Frameworks/Demo.framework/Versions/Current"); },
         {{demo, 2, S, inherited}, {demo + "/Versions/A/Demo", 1, demo, {}}},
         {{16, QStringLiteral("Add SymLink \u25B8 \"A\"."), demo + "/Versions/Current", -1}},
         {demo}},
        {"stray files beside the versioned layout", [](const LayoutBuilder&) {},
         {{demo + "/stray.txt", 8, {}, {}}, {demo + "/Versions/A/Demo", 1, demo, {}}},
         {{8, QStringLiteral("it shouldn't be here"), demo + "/stray.txt", 0}},
         {demo},
         "stray-framework-files"},
        {"code in Resources", [](const LayoutBuilder& b) { b.machO("Contents/Resources/tool"); },
         {{C + "/Resources/tool", 2, S, inherited}},
         {{32, kGeneralPlace, C + "/Resources/tool", 0}},
         {}},
        {"application inside the application",
         [](const LayoutBuilder& b) {
             b.bundle("Contents/Library/LoginItems/Helper.app", "Helper");
             // The tool belongs to Helper.app, the nearest bundle around it, and not to
             // Sample.app. It is still reported, since Resources is no place for code in a nested
             // bundle either.
             b.machO("Contents/Library/LoginItems/Helper.app/Contents/Resources/tool");
         },
         {{C + "/Library/LoginItems/Helper.app", 2, S, inherited},
          {C + "/Library/LoginItems/Helper.app/Contents/MacOS/Helper", 1, C + "/Library/LoginItems/Helper.app", {}},
          {C + "/Library/LoginItems/Helper.app/Contents/Resources/tool", 2, C + "/Library/LoginItems/Helper.app",
           inherited}},
         {{32, kGeneralPlace, C + "/Library/LoginItems/Helper.app/Contents/Resources/tool", 0}},
         {C + "/Library/LoginItems/Helper.app"}},
        {"XPC services",
         [](const LayoutBuilder& b) {
             b.bundle("Contents/XPCServices/Svc.xpc", "Svc");
             // The same kind of bundle in another folder: it is claimed just like the first, with
             // action 2 and inherited entitlements, and the wrong place only adds a finding.
             b.bundle("Contents/Helpers/Other.xpc", "Other");
         },
         {{C + "/XPCServices/Svc.xpc", 2, S, inherited},
          {C + "/XPCServices/Svc.xpc/Contents/MacOS/Svc", 1, C + "/XPCServices/Svc.xpc", {}},
          {C + "/Helpers/Other.xpc", 2, S, inherited}},
         {{32, QStringLiteral("Should be in \"XPCServices\""), C + "/Helpers/Other.xpc", 0}},
         {C + "/XPCServices/Svc.xpc"}},
        {"plug-in with its own framework",
         [](const LayoutBuilder& b) {
             b.bundle("Contents/PlugIns/P.plugin", "P");
             // Ownership goes down step by step: the application claims the plug-in, the plug-in
             // claims its framework, and the framework claims its executable.
             b.framework("Contents/PlugIns/P.plugin/Contents/Frameworks/F.framework");
         },
         {{C + "/PlugIns/P.plugin", 2, S, inherited},
          {C + "/PlugIns/P.plugin/Contents/Frameworks/F.framework", 2, C + "/PlugIns/P.plugin", inherited},
          {C + "/PlugIns/P.plugin/Contents/Frameworks/F.framework/Versions/A/F", 1,
           C + "/PlugIns/P.plugin/Contents/Frameworks/F.framework", {}}},
         {},
         {C + "/PlugIns/P.plugin", C + "/PlugIns/P.plugin/Contents/Frameworks/F.framework"}},
        {"Quick Look generator in Library",
         [](const LayoutBuilder& b) { b.bundle("Contents/Library/QuickLook/Preview.qlgenerator", "Preview"); },
         {{C + "/Library/QuickLook/Preview.qlgenerator", 2, S, inherited}},
         {{32,
           QStringLiteral("Should be in \"Automator\", \"Spotlight\", \"LoginItems\", \"LaunchServices\""),
           C + "/Library/QuickLook/Preview.qlgenerator", 0}},
         {}},
        {"framework in PlugIns",
         [](const LayoutBuilder& b) { b.framework("Contents/PlugIns/G.framework"); },
         {{C + "/PlugIns/G.framework", 2, S, inherited}},
         {{32, QStringLiteral("Should be in \"Frameworks\""), C + "/PlugIns/G.framework", 0}},
         {}},
        {"sibling whose name begins with the bundle's",
         [](const LayoutBuilder& b) {
             b.bundle("Contents/PlugIns/Foo.plugin", "Foo");
             // "Foo.plugin.old" begins with "Foo.plugin", so comparing paths without the
             // separating slash would hand this tool to the plug-in. It has to go to the
             // application.
             b.machO("Contents/PlugIns/Foo.plugin.old/tool");
         },
         {{C + "/PlugIns/Foo.plugin.old/tool", 2, S, inherited}, {C + "/PlugIns/Foo.plugin", 2, S, inherited}},
         {{32, kGeneralPlace, C + "/PlugIns/Foo.plugin.old/tool", 0}},
         {}},
        {"underscore in a bundle's name matches only itself",
         [](const LayoutBuilder& b) {
             // In an SQL LIKE pattern "_" stands for any one character, so "my_tool.bundle" used
             // as a pattern would also match "myXtool.bundle" and claim its code.
             b.bundle("Contents/PlugIns/my_tool.bundle", "T");
             // A bundle without Info.plist stops early and leaves its code to the app.
             b.machO("Contents/PlugIns/myXtool.bundle/Contents/MacOS/tool");
         },
         {{C + "/PlugIns/myXtool.bundle/Contents/MacOS/tool", 2, S, inherited},
          {C + "/PlugIns/my_tool.bundle/Contents/MacOS/T", 1, C + "/PlugIns/my_tool.bundle", {}}},
         {},
         {},
         "",
         [C](halvaneProcessor& hv) {
             const QString stopped = C + "/PlugIns/myXtool.bundle";
             // Checked here because the entries table cannot express it: there a 0 becomes the id
             // of the entry's own path, whereas this entry has the path of Info.plist and the id
             // of the bundle.
             EXPECT_TRUE(scanLog(hv).contains(LogEntry{64, QStringLiteral("Missing key \"CFBundleExecutable\"."),
                                                       stopped + "/Contents/Info.plist", row(hv, stopped).id}));
         }},
    };

    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // One folder for each layout, with spaces turned into dashes, so that a scan finds nothing
        // left over from another case.
        const QString folder = sandbox().path(QString::fromUtf8(layout.name).replace(' ', '-'));
        const LayoutBuilder builder(folder + QLatin1Char('/') + S);
        kxtest::makeSampleApp(builder.root(), QString::fromUtf8(layout.variant));
        // Must come after makeSampleApp, since some cases remove parts of the sample, and before
        // the scan.
        layout.build(builder);
        auto hv = scanned(builder.root());

        for (const Claim& claim : layout.claims) {
            SCOPED_TRACE(claim.path.toStdString());
            const Row item = row(*hv, claim.path);
            EXPECT_EQ(item.action, claim.action);
            // An empty bundle compares the item's owner with itself and always passes. Otherwise
            // the owner's path is turned into its row id, which is not known before the scan.
            EXPECT_EQ(item.bundleID, claim.bundle.isEmpty() ? item.bundleID : row(*hv, claim.bundle).id);
            EXPECT_EQ(item.entitlements, claim.entitlements);
        }
        const QList<LogEntry> log = scanLog(*hv);
        // A copy, because the id is filled in. An itemID of -1 stays as it is, as for the missing
        // Versions/Current link, which has no row.
        for (LogEntry wanted : layout.entries) {
            if (wanted.itemID == 0)
                wanted.itemID = row(*hv, wanted.path).id;
            EXPECT_TRUE(log.contains(wanted)) << wanted.code << " " << wanted.message.toStdString() << " "
                                              << wanted.path.toStdString();
        }
        if (layout.verify)
            layout.verify(*hv);
        // Quiet does not mean without any entry: only codes 32 and 64 are ruled out, so a finding
        // with another code, such as 8 or 16, is allowed on these paths.
        for (const QString& quiet : layout.quietPaths) {
            for (const LogEntry& entry : scanLogFor(*hv, quiet))
                EXPECT_TRUE(entry.code != 32 && entry.code != 64) << quiet.toStdString() << ": "
                                                                  << entry.message.toStdString();
        }
    }
}

} // namespace
