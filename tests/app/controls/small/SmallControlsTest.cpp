// The required-field marker (its position and fades, the one shared image),
// the path field (texts, images and the field's span; drags and the ring;
// the owner's events) and the action button (styles, rows and picks).
#include "app/controls/small/TWActionButton.h"
#include "app/controls/small/darkSegmentedControl.h"
#include "app/controls/small/pathField.h"
#include "app/controls/small/requiredIcon.h"

#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"

#include "tests/app/controls/wrappers/HostedFixture.h"
#include "tests/shared/kit/WorkspaceRecord.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/appkit/NSImage.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

class SmallControlsTest : public kxtest::HostedTest {
protected:
    // The animation switch is application-wide, so it is set back here, where it also runs after a
    // failed assertion; a case that left it off would change the fades of the next.
    void TearDown() override
    {
        Tarnkit::animationDisabledForApplication(false);
        HostedTest::TearDown();
    }

    static kx::ui::DragItem fileDrag(const QString& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        return kx::ui::DragItem(&data, QPoint(4, 4));
    }
};

// ---- required-field marker ----

TEST_F(SmallControlsTest, MarkerPositionIsWhereTheFieldEnds)
{
    struct Case {
        bool visible;
        int expected;
    };
    // With the marker at 524 and 22 wide, a shown marker gives 524 - 12 = 512, leaving a gap
    // before it, and a hidden one gives its right edge, 524 + 22 = 546, so a field can take over
    // its room.
    for (const Case c : {Case{true, 512}, Case{false, 546}}) {
        requiredIcon marker;
        marker.setFrame(524, 10, 22, 22);
        marker.visible(c.visible);
        EXPECT_EQ(marker.position(), c.expected) << c.visible;
    }
}

TEST_F(SmallControlsTest, MarkerFadesInFromTransparentAndHidesOnlyByAlpha)
{
    // Time moves only when the test advances it, so the value read straight after visible(true) is
    // the true start of the fade and not a moment somewhere within it.
    kx::ManualClock clock;
    for (const bool animate : {true, false}) {
        SCOPED_TRACE(animate);
        Tarnkit::animationDisabledForApplication(!animate);
        auto win = window();
        auto* marker = win->addControl(std::make_unique<requiredIcon>());
        marker->setFrame(20, 20, 22, 22);
        win->Show();
        // Hides the control itself first, so the check below shows that visible(true) also brings
        // the control back and does not merely raise its alpha.
        marker->setVisible(false);
        marker->visible(true);
        // The marker's own visible(bool) hides the base class's getter of the same name, hence the
        // qualified call.
        EXPECT_TRUE(marker->kx::ui::Control::visible());
        // Animated: still transparent until the fade has run.
        EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*marker), animate ? 0.0 : 1.0);
        // One second is long enough for the whole fade; with animation off the value is already
        // final and must stay so.
        clock.advanceSeconds(1);
        EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*marker), 1.0);

        marker->visible(false);
        clock.advanceSeconds(1);
        // A hidden marker stays a visible control with alpha 0. Code that asks the base class
        // whether the marker shows would therefore get the wrong idea.
        EXPECT_TRUE(marker->kx::ui::Control::visible());
        EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*marker), 0.0);
        // Hidden again, so the position is the right edge: 20 + 22 = 42.
        EXPECT_EQ(marker->position(), 42);
    }
}

TEST_F(SmallControlsTest, MarkersShareOneRedImage)
{
    auto win = window();
    auto* first = win->addControl(std::make_unique<requiredIcon>());
    first->setFrame(10, 10, 22, 22);
    auto* second = win->addControl(std::make_unique<requiredIcon>());
    second->setFrame(40, 10, 20, 20);
    win->Show();
    // Object identity is compared, not looks: two markers of different sizes must point at the
    // very same image.
    kx::ns::Object* shared = requiredIcon::sharedIcon();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(first->NSImage(), shared);
    EXPECT_EQ(second->NSImage(), shared);
    // A red image, not the plain template.
    auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(shared);
    ASSERT_NE(image, nullptr);
    const QImage pixels = image->rendered(2.0);
    // One nearly opaque, clearly red pixel is enough and ends both loops. The limits are loose so
    // that the exact shade and the smoothing of edges do not matter.
    bool red = false;
    for (int y = 0; y < pixels.height() && !red; ++y)
        for (int x = 0; x < pixels.width() && !red; ++x) {
            const QColor c = pixels.pixelColor(x, y);
            red = c.alpha() > 200 && c.red() > 180 && c.green() < 100 && c.blue() < 100;
        }
    EXPECT_TRUE(red);
    // The red image must be an object apart from the named template, which other controls may draw
    // in its plain form.
    EXPECT_NE(shared, AppKit::NSImage_withName(QStringLiteral("NSImageNameInvalidDataFreestandingTemplate")));
    screenshot(win->widget(), QStringLiteral("required-markers"));
}

TEST_F(SmallControlsTest, DarkSegmentedControlPassesItsOpenOn)
{
    auto win = window();
    auto* control = win->addControl(std::make_unique<darkSegmentedControl>());
    int opened = 0;
    // The event comes while the window is being shown, so the handler has to be attached before
    // Show().
    control->Open.attach([&](darkSegmentedControl&) { ++opened; });
    win->Show();
    EXPECT_EQ(opened, 1);
}

// ---- path field ----

class PathFieldTest : public SmallControlsTest {
protected:
    // The change counter is attached before the caller shows the window, so a change raised on
    // opening would be counted too.
    pathField* place(kx::ui::Window& win, int& changes)
    {
        auto* field = win.addControl(std::make_unique<pathField>());
        field->setFrame(10, 10, 300, 22);
        field->pathChanged.attach([&changes](pathField&) { ++changes; });
        return field;
    }
    // A null pointer or an object of another type gives the invalid size -1 by -1, which cannot
    // pass for a real image size in the comparisons.
    static QSizeF sizeOf(kx::ns::Object* image)
    {
        auto* picture = dynamic_cast<kx::ui::appkit::NSImage*>(image);
        return picture ? picture->size() : QSizeF();
    }
};

TEST_F(PathFieldTest, TextDecidesButtonImageSpanAndValidity)
{
    QTemporaryDir work;
    ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("relative")));
    const QString previous = QDir::currentPath();
    // Makes "relative" a folder that a lookup through the working directory would find, so its row
    // in the table can tell a refused relative path from one that is simply missing.
    QDir::setCurrent(work.path());
    kx::ns::Object* follow = AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"));
    kx::ns::Object* caution = AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution"));
    // Taken before the field uses the caution image, to compare with once the rows have shown
    // their scaled version of it.
    const QSizeF cautionSize = sizeOf(caution);

    // For a given text: whether the reveal button shows, whether the path counts as valid, and
    // whether the button has the arrow and not the caution image. Blank text hides the button, so
    // its image is not checked.
    struct Case {
        QString text;
        bool button;
        bool valid;
        bool arrow;
    };
    const Case cases[] = {
        {QString(), false, false, false},
        {QStringLiteral("   "), false, false, false},
        {work.path(), true, true, true},
        {work.path() + QStringLiteral("/missing"), true, false, false},
        // Not resolved against the working folder, though it exists there.
        {QStringLiteral("relative"), true, false, false},
        // The blank counts for the existence test.
        {QLatin1Char(' ') + work.path(), true, false, false},
    };
    auto win = window(400, 80);
    int changes = 0;
    pathField* field = place(*win, changes);
    win->Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        field->nativePath(QStringLiteral("x"));   // a change, whatever came before
        const int before = changes;
        field->nativePath(c.text);
        // Each assignment of a different text raises pathChanged exactly once.
        EXPECT_EQ(changes, before + 1);
        EXPECT_EQ(field->nativePath(), c.text);
        EXPECT_EQ(field->showInFinder()->visible(), c.button);
        EXPECT_EQ(field->isValidPath, c.valid);
        // The field's right edge never moves.
        EXPECT_EQ(field->TextField1()->left(), c.button ? 22 : 0);
        // Left edge and width must change together: 22 + 188 with the button, 0 + 210 without it.
        EXPECT_EQ(field->TextField1()->left() + field->TextField1()->width(), 210);
        if (!c.button)
            continue;
        if (c.arrow) {
            EXPECT_EQ(field->showInFinderImage(), follow);
        } else {
            // The warning is a 16 by 16 image of its own. Resizing the shared one instead would
            // shrink it for everything else that shows it.
            EXPECT_NE(field->showInFinderImage(), caution);
            EXPECT_EQ(sizeOf(field->showInFinderImage()), QSizeF(16, 16));
        }
    }
    // The shared caution image keeps its own size.
    EXPECT_EQ(sizeOf(caution), cautionSize);
    // Done before the temporary folder is deleted, so the process is not left in a directory that
    // no longer exists.
    QDir::setCurrent(previous);

    // One more character completes an existing path: the arrow comes back.
    field->nativePath(work.path().chopped(1));
    EXPECT_FALSE(field->isValidPath);
    // Real key events go to the inner text field and bypass nativePath(), which shows that typing
    // runs the same check as assigning a path.
    QTest::keyClicks(field->TextField1()->widget(), work.path().right(1));
    EXPECT_TRUE(field->isValidPath);
    EXPECT_EQ(field->showInFinderImage(), follow);
    screenshot(win->widget(), QStringLiteral("path-field-valid"));
    field->nativePath(work.path() + QStringLiteral("/missing"));
    screenshot(win->widget(), QStringLiteral("path-field-missing"));
    field->nativePath(QString());
    field->hint(QStringLiteral("Choose a folder"));
    screenshot(win->widget(), QStringLiteral("path-field-empty"));
}

TEST_F(PathFieldTest, ChooseAsksTheOwnerAndWiderFieldKeepsItsInset)
{
    auto win = window(400, 80);
    int changes = 0;
    pathField* field = place(*win, changes);
    int asked = 0;
    // The choose button picks nothing by itself: it raises selectPath, and the path changes only
    // because this handler sets it.
    field->selectPath.attach([&](pathField& sender) {
        ++asked;
        sender.nativePath(QDir::homePath());
    });
    win->Show();
    field->PushButton1()->Push();
    EXPECT_EQ(asked, 1);
    // The single change is the handler's assignment, so neither opening the window nor the push
    // itself raised one.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(field->isValidPath);
    // The extra 60 goes to the text field: its width grows from 188 to 248, and its right edge
    // from 210 to 270. The choose button moves along and keeps its gap of 6, at 276.
    field->setWidth(360);
    EXPECT_EQ(field->TextField1()->left(), 22);
    EXPECT_EQ(field->TextField1()->width(), 248);
    EXPECT_EQ(field->PushButton1()->left(), 276);
}

TEST_F(PathFieldTest, ShowInFinderRevealsTheTypedPathOrNothing)
{
    kxtest::WorkspaceRecord record(m_sandbox);
    QTemporaryDir folder;
    auto win = window(400, 80);
    int changes = 0;
    pathField* field = place(*win, changes);
    win->Show();
    field->nativePath(folder.path());
    field->showInFinder()->Push();
    // A missing item: where it would be.
    field->nativePath(folder.path() + QStringLiteral("/later/file.txt"));
    // The containing folder is asked for even though "later" does not exist either; the path is
    // cut by one component and not walked up to the nearest folder that does.
    field->showInFinder()->Push();
    // A relative path names nothing: nothing happens, nothing is said.
    field->nativePath(QStringLiteral("relative/path"));
    field->showInFinder()->Push();
    const QList<kxtest::WorkspaceAction> actions = record.actions();
    // Three pushes but two actions, since the relative path adds none. The assertion is fatal
    // because the entries are indexed below.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].action, QStringLiteral("reveal"));
    EXPECT_EQ(actions[0].arguments, QStringList{folder.path()});
    EXPECT_EQ(actions[1].arguments, QStringList{folder.path() + QStringLiteral("/later")});
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

TEST_F(PathFieldTest, RingShowsOnlyForAcceptedDragsAndGoesBeforeTheOwnerHears)
{
    QTemporaryDir folder;
    auto win = window(400, 80);
    int changes = 0;
    pathField* field = place(*win, changes);
    bool refuse = false;
    int entered = 0;
    // Optionals keep "the handler never ran" apart from "it ran and the ring was off"; a plain
    // bool starting at false would pass in both cases.
    std::optional<bool> ringAtExit, ringAtDrop;
    // Returning true refuses the drag, and Event_DragEnter hands the same answer back to its
    // caller.
    field->dragEnter.attach([&](pathField&, kx::ui::DragItem&, int) {
        ++entered;
        return refuse;
    });
    field->dragExit.attach([&](pathField& sender, kx::ui::DragItem&, int) { ringAtExit = sender.dropRing()->shouldDraw(); });
    field->dropObject.attach([&](pathField& sender, kx::ui::DragItem& item, int) {
        ringAtDrop = sender.dropRing()->shouldDraw();
        sender.nativePath(item.FolderItem().nativePath());
    });
    field->acceptFileDrop(QStringLiteral("public.folder"));
    win->Show();
    // The file type is registered on the inner text field and not on the path field around it, so
    // drags arrive at the text field and are passed up from there.
    EXPECT_TRUE(field->TextField1()->acceptedFileTypes().contains(QStringLiteral("public.folder")));
    EXPECT_TRUE(field->acceptedFileTypes().isEmpty());

    kx::ui::DragItem drag = fileDrag(folder.path());
    refuse = true;
    EXPECT_TRUE(field->Event_DragEnter(drag, 1));
    // The owner is asked before the ring is turned on, so a refused drag leaves it off.
    EXPECT_FALSE(field->dropRing()->shouldDraw());

    refuse = false;
    EXPECT_FALSE(field->Event_DragEnter(drag, 1));
    EXPECT_TRUE(field->dropRing()->shouldDraw());
    // Over the whole path field.
    EXPECT_EQ(field->dropRing()->widget()->parentWidget(), field->widget());
    EXPECT_EQ(field->dropRing()->widget()->geometry(), field->widget()->rect());
    screenshot(win->widget(), QStringLiteral("path-field-drop-ring"));
    field->Event_DragExit(drag, 1);
    // The ring was on just before the exit, so false here means it was turned off before the
    // owner's handler ran.
    EXPECT_EQ(ringAtExit, std::optional<bool>(false));

    // A real drag over the text field goes the same way, and the drop's path is the owner's to set.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder.path())});
    // Sent to the inner widget as Qt would do it, with the point in that widget's coordinates, to
    // cover the forwarding that the direct Event_DragEnter calls skip.
    QDragEnterEvent enter(QPoint(30, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(field->TextField1()->widget(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(field->dropRing()->shouldDraw());
    QDropEvent drop(QPointF(30, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(field->TextField1()->widget(), &drop);
    EXPECT_EQ(ringAtDrop, std::optional<bool>(false));
    EXPECT_EQ(field->nativePath(), folder.path());
    EXPECT_TRUE(field->isValidPath);
    // One refused entry, one accepted entry and one real drag; the exit and the drop do not count
    // as entries.
    EXPECT_EQ(entered, 3);
}

// ---- action button ----

class ActionButtonTest : public SmallControlsTest {
protected:
    // At 64 by 64 the picture is larger than a menu icon, so a row that skipped the scaling would
    // show in its sizes.
    static kx::ns::Object* bigImage()
    {
        QImage picture(64, 64, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        kx::ns::Object* image = kx::ns::objectFromValue(kx::ui::appkit::imageValue(picture));
        return image;
    }
};

TEST_F(ActionButtonTest, RowsHeadersAndSeparatorsAndEveryPickReported)
{
    auto win = window();
    auto* button = win->addControl(std::make_unique<TWActionButton>());
    button->setFrame(20, 20, 50, 20);
    QStringList order;
    // Open and buildMenu both run during Show(), in that order, so all the handlers are attached
    // first.
    button->Open.attach([&](TWActionButton&) { order << QStringLiteral("Open"); });
    button->buildMenu.attach([&](TWActionButton& sender) {
        order << QStringLiteral("buildMenu");
        // The builder can run again on a rebuild, and rows are appended, so it starts by clearing
        // the old ones.
        sender.RemoveAllRows();
        // Row 0 is the face of the pull-down and not a choice. It is added without an image, yet
        // the button puts its gear there once the builder returns.
        sender.AddRow(QString(), kx::Variant(), nullptr);
        sender.addHeader(QStringLiteral("Options"), bigImage());
        sender.AddRow(QStringLiteral("Copy"), kx::Variant(7), bigImage());
        sender.addSeperator();
        sender.AddRow(QStringLiteral("Paste"), kx::Variant(), nullptr);
    });
    QList<std::pair<QString, kx::Variant>> picks;
    button->action.attach([&](TWActionButton&, const QString& caption, const kx::Variant& tag) { picks.append({caption, tag}); });
    win->Show();
    EXPECT_EQ(order, (QStringList{QStringLiteral("Open"), QStringLiteral("buildMenu")}));
    EXPECT_TRUE(button->pullsDown());
    EXPECT_FALSE(button->autoenablesItems());
    // The face, the header, Copy, the separator and Paste, at indexes 0 to 4; the separator takes
    // up an index as well.
    ASSERT_EQ(button->RowCount(), 5);
    EXPECT_FALSE(button->rowImage(0).isNull());            // the gear on the face
    EXPECT_FALSE(button->rowEnabled(1));                    // the header
    EXPECT_TRUE(button->itemAtIndex(3)->isSeparator());
    // Scaled and padded to the menu icon size; the header's keeps its own.
    EXPECT_EQ(button->rowImage(2).availableSizes().value(0), QSize(32, 32));
    // The header's 64-point picture is listed as 128 pixels, twice its size, so the 32 pixels of
    // the Copy row above stand for a 16-point icon.
    EXPECT_EQ(button->rowImage(1).availableSizes().value(0), QSize(128, 128));
    EXPECT_TRUE(button->RowTagAt(4).isNil());

    // Copy is picked twice running to show that choosing the same row again is still reported. The
    // answer is set up before openMenu(), which consumes it.
    for (const QString& title : {QStringLiteral("Copy"), QStringLiteral("Copy"), QStringLiteral("Paste")}) {
        interaction().pick(title);
        button->openMenu();
    }
    ASSERT_EQ(picks.size(), 3);
    EXPECT_EQ(picks[0].first, QStringLiteral("Copy"));
    EXPECT_EQ(picks[0].second.toInt(), 7);
    EXPECT_EQ(picks[1].first, QStringLiteral("Copy"));
    EXPECT_EQ(picks[2].first, QStringLiteral("Paste"));
    // Paste was added with a nil tag, and the handler gets it as nil, not as a zero or an empty
    // string.
    EXPECT_TRUE(picks[2].second.isNil());
    // The face still shows row 0.
    EXPECT_FALSE(button->rowImage(0).isNull());
    screenshot(win->widget(), QStringLiteral("action-button"));

    // A rebuild puts the gear back; an empty build fails nothing.
    button->buildMenu.detach();
    button->buildMenu.attach([](TWActionButton& sender) { sender.RemoveAllRows(); });
    button->rebuildMenu();
    // With no rows there is no row 0 to carry the gear, and the rebuild has to cope with that.
    EXPECT_EQ(button->RowCount(), 0);
}

TEST_F(ActionButtonTest, StylesApplyAtOpenUnlessStandardAndOnEveryAssignment)
{
    struct Case {
        int style;
        bool bordered;
        int bezel;
    };
    // Style 1 gives bezel 11, and style 2 drops the border but keeps bezel 1. The value 9 looks
    // just like 0 and is still read back as 9, so an unexpected number is kept and not replaced.
    const Case cases[] = {{0, true, 1}, {1, true, 11}, {2, false, 1}, {9, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // This button is never put in a window, so the look can come only from the assignment
        // itself.
        TWActionButton button;
        button.buttonStyle(TWActionButtonStyle(c.style));
        EXPECT_EQ(int(button.buttonStyle()), c.style);
        EXPECT_EQ(button.bordered(), c.bordered);
        EXPECT_EQ(button.bezelStyle(), c.bezel);
    }
    auto win = window();
    auto* standard = win->addControl(std::make_unique<TWActionButton>());
    // A bezel set by hand on a button whose style was left at its default; opening must not
    // overwrite it.
    standard->setBezelStyle(7);
    auto* textured = win->addControl(std::make_unique<TWActionButton>());
    textured->setFrame(80, 0, 50, 20);
    // Writes the field directly and so bypasses the setter, which leaves opening as the one moment
    // when bezel 11 can be applied.
    textured->mbuttonStyle = TWActionButtonStyle::textured;
    win->Show();
    EXPECT_EQ(standard->bezelStyle(), 7);
    EXPECT_EQ(textured->bezelStyle(), 11);
}

} // namespace
