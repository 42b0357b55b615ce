/*
 * Checks how cursors pushed during a drag stack above the application's own cursor, and that each
 * cursor kind has usable artwork. The stacking test follows the state twice, once through Cursors
 * and once through Qt's override cursor, so that the two cannot drift apart. Cursors is used
 * through static calls, so its state is shared by the whole process, and the first test ends by
 * clearing what it set. The second test walks all kinds and then paints them on one sheet.
 */
#include "platform/ui/art/Cursors.h"
#include "tests/support/GuiFixture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

using kx::ui::CursorKind;
using kx::ui::Cursors;

class CursorsTest : public kxtest::GuiTest {};

TEST_F(CursorsTest, StackOverTheApplicationsCursor)
{
    EXPECT_EQ(Cursors::current(), CursorKind::Arrow);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "nothing set: the default";

    Cursors::setApplicationCursor(CursorKind::ContextualMenu);
    EXPECT_EQ(Cursors::current(), CursorKind::ContextualMenu);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);

    // Drag feedback: enter pushes, exit pops, a second drag nests.
    Cursors::push(CursorKind::DragCopy);
    Cursors::push(CursorKind::OperationNotAllowed);
    EXPECT_EQ(Cursors::current(), CursorKind::OperationNotAllowed);
    // The depth counts pushed cursors only. The application's cursor lies beneath them and is not
    // included, which is why the depth can be 0 while that cursor still shows.
    EXPECT_EQ(Cursors::depth(), 2);
    EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), Cursors::hotSpot(CursorKind::OperationNotAllowed));
    Cursors::pop();
    EXPECT_EQ(Cursors::current(), CursorKind::DragCopy);
    Cursors::pop();
    EXPECT_EQ(Cursors::current(), CursorKind::ContextualMenu) << "the application's cursor shows again";
    Cursors::pop();
    EXPECT_EQ(Cursors::depth(), 0) << "popping an empty stack does nothing";

    Cursors::setApplicationCursor(std::nullopt);
    EXPECT_EQ(Cursors::current(), CursorKind::Arrow);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "every override given back";
}

TEST_F(CursorsTest, EveryCursorHasArtAndASelector)
{
    for (CursorKind kind : Cursors::all()) {
        const QString selector = Cursors::selector(kind);
        SCOPED_TRACE(selector.toStdString());
        EXPECT_EQ(Cursors::fromSelector(selector), kind);
        const QImage single = Cursors::image(kind);
        const QImage twice = Cursors::image(kind, 2);
        EXPECT_EQ(single.size(), QSize(Cursors::kSize, Cursors::kSize));
        EXPECT_EQ(twice.size(), QSize(2 * Cursors::kSize, 2 * Cursors::kSize));
        EXPECT_TRUE(hasContent(single));
        const QPoint spot = Cursors::hotSpot(kind);
        EXPECT_TRUE(QRect(0, 0, Cursors::kSize, Cursors::kSize).contains(spot));
        // Either the hot spot's own pixel or the one directly below it may carry the ink, since
        // the two alpha values are added.
        EXPECT_GT(qAlpha(single.pixel(spot)) + qAlpha(single.pixel(spot + QPoint(0, 1))), 0) << "the hot spot is on the drawing";
    }
    EXPECT_FALSE(Cursors::fromSelector(QStringLiteral("disappearingItemCursor")));

    // Every cursor at 2× on a light and a dark strip, for people to look at.
    const QList<CursorKind> kinds = Cursors::all();
    // Each cursor gets a cell 56 wide, and the two strips of 56 make up the height of 112. The
    // images start 4 pixels into their cell, at y 4 and 56 + 4 = 60.
    QPixmap sheet(int(kinds.size()) * 56, 112);
    sheet.fill(QColor(0xED, 0xED, 0xED));
    {
        // The inner scope ends the painter before the pixmap is handed to the label.
        QPainter painter(&sheet);
        painter.fillRect(0, 56, sheet.width(), 56, QColor(0x31, 0x31, 0x33));
        for (int i = 0; i < kinds.size(); ++i) {
            painter.drawImage(QPointF(i * 56 + 4, 4), Cursors::image(kinds[i], 2));
            painter.drawImage(QPointF(i * 56 + 4, 60), Cursors::image(kinds[i], 2));
        }
    }
    QLabel label;
    label.setPixmap(sheet);
    label.resize(sheet.size());
    EXPECT_TRUE(hasContent(screenshot(&label, QStringLiteral("cursors"))));
}

} // namespace
