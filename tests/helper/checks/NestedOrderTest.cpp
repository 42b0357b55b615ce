// Generated trees of nested bundles: every claimed piece of code belongs to
// its nearest checked bundle, lies deeper than it, and the signing order
// (inherited by nestedDepth and id, descending; then the main choices; then
// the main bundle) puts every item before its container.
#include "tests/helper/checks/ScanTestSupport.h"

#include "helper/checks/OverridesApply.h"
#include "helper/scan/halvaneCodesigningOptions.h"
#include "helper/scan/halvaneProcessor.h"

#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QRandomGenerator>

#include <algorithm>

using namespace kxtest::checks;

namespace {

// Generates ten bundle trees from fixed seeds, scans each one and works out ownership and signing
// order again from the rows, independently of the code under test. fillBundle creates the tree on
// disk, the scan claims the code in it, and an override then gives the root its main entitlements.
// The test derives the expected owner of each inherited item from the paths, sorts the items, and
// finally compares that order with the run's own signing plan. A seed reproduces its tree because
// all choices come from one generator in a fixed sequence of draws.
class NestedOrderTest : public kxtest::SandboxTest {};

// Places where code lands, good and bad, so placement warnings never stop a claim.
const QStringList kCodeFolders{"MacOS", "Helpers", "Resources", "Library/LoginItems", "Frameworks", "PlugIns"};

// Fills one bundle and calls itself for the bundles it nests. The path is relative to the root and
// empty for the root itself. The counter is passed by reference through all levels, so no two
// items in a tree share a number. An added or reordered draw changes every later choice and thus
// the trees behind the seeds.
void fillBundle(const LayoutBuilder& b, const QString& bundle, QRandomGenerator& random, int depth, int& serial)
{
    const int tools = int(random.bounded(3));
    for (int i = 0; i < tools; ++i) {
        const QString folder = kCodeFolders.at(int(random.bounded(kCodeFolders.size())));
        b.machO(bundle + "/Contents/" + folder + "/tool" + QString::number(serial++));
    }
    if (random.bounded(2) == 0)
        b.file(bundle + "/Contents/Resources/notes" + QString::number(serial++) + ".txt");
    // The root is depth 0, so bundles reach down to depth 3; those at 3 still get tools and notes
    // but no bundles of their own.
    if (depth >= 3)
        return;
    const int children = int(random.bounded(3));
    for (int i = 0; i < children; ++i) {
        const QString id = QString::number(serial++);
        switch (random.bounded(4)) {
        case 0: {
            const QString app = bundle + "/Contents/Library/LoginItems/H" + id + ".app";
            b.bundle(app, "H" + id);
            fillBundle(b, app, random, depth + 1, serial);
            break;
        }
        case 1: {
            const QString plugin = bundle + "/Contents/PlugIns/P" + id + ".plugin";
            b.bundle(plugin, "P" + id);
            fillBundle(b, plugin, random, depth + 1, serial);
            break;
        }
        case 2: {
            const QString xpc = bundle + "/Contents/XPCServices/X" + id + ".xpc";
            b.bundle(xpc, "X" + id);
            fillBundle(b, xpc, random, depth + 1, serial);
            break;
        }
        // Frameworks end the branch: they get one extra helper under Versions/A/Resources, code
        // that does not lie in the usual place for the framework's binary.
        default: {
            const QString framework = bundle + "/Contents/Frameworks/F" + id + ".framework";
            b.framework(framework);
            b.machO(framework + "/Versions/A/Resources/helper" + id);
            break;
        }
        }
    }
}

TEST_F(NestedOrderTest, ClaimsAndSigningOrderHoldOnGeneratedTrees)
{
    for (quint32 seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        const LayoutBuilder b(sandbox().path(QStringLiteral("tree%1/Root.app").arg(seed)));
        b.bundle(QString(), QStringLiteral("Root"));
        // The random part may add no tools or children at all, so this tool makes sure there is
        // something to inherit and the later check for an empty list holds for each seed.
        b.machO(QStringLiteral("Contents/Helpers/base"));
        int serial = 0;
        fillBundle(b, QString(), random, 0, serial);
        auto hv = scanned(b.root());
        // Has to follow the scan, since it changes the root's existing row. It makes the root the
        // single item signed with the main choice.
        kxhelper::checks::OverridesApply(*hv).overridesApply(
            {{QString(), std::make_shared<halvaneOverride>(halvaneOverride::sign, QStringLiteral("_mainEntitlements"))}});

        const QList<Row> all = rows(*hv);
        QHash<QString, Row> byPath;
        QHash<qint64, Row> byID;
        for (const Row& r : all) {
            byPath.insert(r.path(), r);
            byID.insert(r.id, r);
        }
        // A checked bundle has its main executable tied to it.
        QSet<qint64> checked;
        for (const Row& r : all) {
            if (r.action == 1)
                checked.insert(r.bundleID);
        }
        // Walks up from the item's parent folder, so a bundle is not taken as its own owner. From
        // Root.app/Contents/PlugIns/P1.plugin/Contents/MacOS/tool2 it tries MacOS and Contents and
        // stops at P1.plugin if that is checked; otherwise it goes on up to Root.app. It returns 0
        // when no folder fits.
        auto nearestChecked = [&](const QString& path) -> qint64 {
            QString folder = path;
            while (folder.contains('/')) {
                folder = folder.left(folder.lastIndexOf('/'));
                const auto found = byPath.constFind(folder);
                if (found != byPath.constEnd() && found->itemType == 3 && checked.contains(found->id))
                    return found->id;
            }
            return 0;
        };

        QList<Row> inherited;
        QList<Row> mainChoice;
        for (const Row& r : all) {
            if (r.action != 2)
                continue;
            if (r.entitlements == QLatin1String("_inheritedEntitlements")) {
                inherited << r;
                EXPECT_EQ(r.bundleID, nearestChecked(r.path())) << r.path().toStdString();
                // An unknown id would give a default row below, and the depth comparison would
                // then prove nothing.
                ASSERT_TRUE(byID.contains(r.bundleID));
                // This is what makes the sort work: if a piece is deeper than its owner,
                // descending depth signs it first.
                EXPECT_GT(r.nestedDepth, byID.value(r.bundleID).nestedDepth) << r.path().toStdString();
            } else {
                mainChoice << r;
            }
        }
        ASSERT_FALSE(inherited.isEmpty());
        ASSERT_EQ(mainChoice.size(), 1);   // the root only
        EXPECT_EQ(mainChoice.first().id, 1);

        std::sort(inherited.begin(), inherited.end(), [](const Row& a, const Row& b) {
            // Rows of equal depth go by descending id, which makes the order total, so it can be
            // compared item by item with the plan.
            return a.nestedDepth != b.nestedDepth ? a.nestedDepth > b.nestedDepth : a.id > b.id;
        });
        QList<qint64> order;
        for (const Row& r : inherited)
            order << r.id;
        order << mainChoice.first().id;
        for (const Row& r : inherited) {
            // Every container up to the root comes later.
            qint64 container = r.bundleID;
            // The owners form a chain that ends at id 1, the root. A container absent from the
            // order gives index -1 and fails the comparison, so this also proves that each
            // container is signed at all.
            while (container != 0) {
                EXPECT_LT(order.indexOf(r.id), order.indexOf(container)) << r.path().toStdString();
                container = container == 1 ? 0 : byID.value(container).bundleID;
            }
        }

        // The run's own plan signs in exactly this order.
        const kxhelper::SigningPlan plan = hv->codesign->signingPlan();
        QStringList planned;
        // The root folder is taken off so that the plan's paths take the form of the rows, parent
        // path plus name.
        for (const QString& path : plan.inherited + plan.main)
            planned << (path.startsWith(hv->rootPath) ? path.mid(hv->rootPath.size()) : path);
        QStringList expected;
        for (const qint64 id : order)
            expected << byID.value(id).parentPath + byID.value(id).name;
        EXPECT_EQ(planned, expected);
    }
}

} // namespace
