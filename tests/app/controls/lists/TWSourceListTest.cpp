// The source list's rows and records, its size modes by selection style and
// from the system's sidebar size, the highlight row, the full-colour icon
// notice, and click selection with the scroll view's selection rectangle.
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/lists/TWSourceList.h"

#include "tests/app/controls/lists/ListsFixture.h"

#include "app/core/kit/ImageConversion.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/NotificationBus.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/appkit/NSImage.h"

#include <QTest>

namespace {

class TWSourceListTest : public kxtest::ListsTest {
protected:
    TWSourceList* addList(int width = 220)
    {
        auto* list = window->addControl(std::make_unique<TWSourceList>());
        list->setFrame(0, 0, width, 300);
        return list;
    }
    // A source list hosted by a scroll view of that selection style, shown.
    std::pair<TWScrollView*, TWSourceList*> hosted(int style)
    {
        auto* view = window->addControl(std::make_unique<TWScrollView>());
        view->setFrame(0, 0, 220, 300);
        view->setSelectionStyle(TWScrollView::selectionStyleValue(style));
        auto* list = addList();
        window->Show();
        view->setDocument(list);
        return {view, list};
    }
    static std::shared_ptr<kx::ui::Picture> picture(int width, int height, QColor colour = Qt::red)
    {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return kx::ui::Picture::fromQImage(image, 1.0);
    }
    void click(TWSourceList* list, int x, int y)
    {
        QWidget* viewport = list->view()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(x, y));
    }
};

TEST_F(TWSourceListTest, SizeModesByScrollViewStyle)
{
    struct Case {
        TWSourceList::listsizeValues size;
        int style;
        int rowHeight, iconEdge, iconLeft, textLeft, iconOffset;
        double fontSize;
    };
    const Case cases[] = {
        {TWSourceList::small, 1, 22, 16, 18, 34, 3, 11},      {TWSourceList::medium, 1, 26, 18, 18, 36, 4, 13},
        {TWSourceList::large, 1, 32, 24, 18, 46, 4, 13},      {TWSourceList::extraLarge, 1, 42, 26, 18, 48, 8, 18},
        {TWSourceList::small, 2, 24, 16, 22, 38, 4, 11},      {TWSourceList::medium, 2, 28, 20, 22, 42, 4, 13},
        {TWSourceList::large, 2, 32, 24, 22, 50, 4, 15},      {TWSourceList::extraLarge, 2, 42, 26, 22, 52, 8, 18},
    };
    auto [view, list] = hosted(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("size %1 style %2").arg(int(c.size)).arg(c.style).toStdString());
        view->setSelectionStyle(TWScrollView::selectionStyleValue(c.style));
        list->setSize(c.size);
        EXPECT_EQ(list->rowHeight(), c.rowHeight);
        EXPECT_EQ(list->iconRect().size.width, c.iconEdge);
        EXPECT_EQ(list->iconRect().size.height, c.iconEdge);
        EXPECT_EQ(list->iconRect().origin.x, c.iconLeft);
        EXPECT_EQ(list->textLeftEdge(), c.textLeft);
        EXPECT_EQ(list->iconInset(), c.iconOffset);
        EXPECT_EQ(list->fontSize(), c.fontSize);
        EXPECT_EQ(list->effectiveSize(), c.size);
    }
}

TEST_F(TWSourceListTest, ChangingTheScrollViewsStyleReappliesTheSize)
{
    auto [view, list] = hosted(1);
    ASSERT_EQ(list->rowHeight(), 26);
    int layouts = 0;
    list->layoutChanged.attach([&](TWSourceList&) { ++layouts; });
    view->setSelectionStyle(TWScrollView::selectionStyleValue::roundedInset);
    EXPECT_EQ(list->rowHeight(), 28);
    EXPECT_EQ(list->iconRect().origin.x, 22);
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(list->size(), TWSourceList::medium);
}

TEST_F(TWSourceListTest, SystemDefaultFollowsTheSidebarSizeSetting)
{
    auto* list = addList();
    window->Show();
    auto* defaults = Foundation::NSUserDefaults_standard();
    const QString key = QString::fromLatin1(TWSourceList::kSizeModeDefaultsKey);
    struct Case {
        std::optional<int> stored;
        TWSourceList::listsizeValues effective;
        int rowHeight;
    };
    const Case cases[] = {
        {std::nullopt, TWSourceList::medium, 26}, {1, TWSourceList::small, 22}, {2, TWSourceList::medium, 26},
        {3, TWSourceList::large, 32},            {0, TWSourceList::medium, 26}, {7, TWSourceList::medium, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(-1));
        if (c.stored)
            ASSERT_TRUE(defaults->setInteger(*c.stored, key));
        else
            ASSERT_TRUE(defaults->removeObjectForKey(key));
        list->setSize(TWSourceList::small == c.effective ? TWSourceList::large : TWSourceList::small);
        list->setSize(TWSourceList::systemDefault);
        EXPECT_EQ(list->size(), TWSourceList::systemDefault);
        EXPECT_EQ(list->effectiveSize(), c.effective);
        EXPECT_EQ(list->rowHeight(), c.rowHeight);
    }
}

TEST_F(TWSourceListTest, OpeningSetsTheListUpAndAsksForIcons)
{
    auto* list = addList();
    list->setHasBorder(true);
    list->setColumnCount(3);
    list->setHasHeading(true);
    QStringList raised;
    list->Open.attach([&](TWSourceList&) { raised << QStringLiteral("Open"); });
    list->updateIconsEvent.attach([&](TWSourceList&) { raised << QStringLiteral("updateIcons"); });
    window->Show();
    EXPECT_EQ(raised, (QStringList{QStringLiteral("Open"), QStringLiteral("updateIcons")}));
    EXPECT_FALSE(list->hasBorder());
    EXPECT_TRUE(list->transparent());
    EXPECT_EQ(list->columnCount(), 1);
    EXPECT_FALSE(list->hasHeading());
    EXPECT_EQ(list->rowHeight(), 26);
    EXPECT_TRUE(list->drawsRowSelection()) << "no scroll view: the list draws its selection";
    EXPECT_NE(TWSourceList::selectionColorActive(), nullptr);
    EXPECT_NE(TWSourceList::selectionColorInActive(), nullptr);
}

TEST_F(TWSourceListTest, TheFullColourIconNoticeAsksEveryListOnce)
{
    auto* first = addList();
    auto* second = addList();
    window->Show();
    int firstAsked = 0, secondAsked = 0;
    first->updateIconsEvent.attach([&](TWSourceList&) { ++firstAsked; });
    second->updateIconsEvent.attach([&](TWSourceList&) { ++secondAsked; });
    twNotificationCenter::send(QString::fromLatin1(TWSourceList::kFullColorIconsNotification), true);
    twNotificationCenter::send(QStringLiteral("SomethingElse"));
    deliver();
    EXPECT_EQ(firstAsked, 1);
    EXPECT_EQ(secondAsked, 1);
}

TEST_F(TWSourceListTest, RecordsBehindTheRowTags)
{
    auto* list = addList();
    window->Show();
    list->addHeader(QStringLiteral("PROJECT"));
    list->addItem(QStringLiteral("General"), QStringLiteral("general"));
    list->AddRow(QStringLiteral("plain"));

    auto header = list->rowAttributes(0);
    EXPECT_TRUE(header->isHeader());
    EXPECT_TRUE(header->unselectable);
    EXPECT_TRUE(header->tag.isNil());
    header->setIsHeader(false);
    EXPECT_FALSE(header->unselectable) << "clearing the header flag makes the row selectable";

    EXPECT_EQ(list->rowTag(1).toString(), QStringLiteral("general"));
    EXPECT_EQ(list->rowTagAt(1).toString(), QStringLiteral("general"));
    EXPECT_EQ(list->NSImage(1), nullptr) << "addItem without an icon";
    EXPECT_EQ(list->rowPicture(1), nullptr);
    EXPECT_EQ(list->rowBadge(1), nullptr);

    EXPECT_TRUE(list->rowTag(2).isNil());
    EXPECT_TRUE(list->kx::ui::ListBox::rowTag(2).isNil()) << "reading the tag makes no record";
    EXPECT_EQ(list->rowBadge(2), nullptr);
    EXPECT_TRUE(list->kx::ui::ListBox::rowTag(2).isNil()) << "neither does reading the badge";
    list->setRowTag(2, 42);
    EXPECT_EQ(list->rowTag(2).toInt(), 42);
    ASSERT_NE(list->kx::ui::ListBox::rowTag(2).toObject<TWSourceListAttributes>(), nullptr);

    // The slot is the record's: anything else there is a cast error.
    list->AddRow(QStringLiteral("foreign"));
    list->kx::ui::ListBox::setRowTag(3, QStringLiteral("not a record"));
    EXPECT_THROW(list->rowTag(3), kx::TypeMismatchException);
    EXPECT_THROW(list->rowAttributes(3), kx::TypeMismatchException);
}

TEST_F(TWSourceListTest, IconsAndBadgesAsPicturesAndNativeImages)
{
    auto* list = addList();
    window->Show();
    list->addItem(QStringLiteral("Signing"), {}, picture(32, 16), picture(20, 14));
    kx::ns::Object* image = list->NSImage(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(kx::ns::sendMessage(image, "size").toSizeF(), QSizeF(32, 16));
    const auto back = list->rowPicture(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(QSize(back->Width(), back->Height()), QSize(32, 16));
    EXPECT_EQ(list->rowBadge(0)->Width(), 20);

    list->setRowPicture(0, true, picture(8, 8));
    auto* templated = dynamic_cast<kx::ui::appkit::NSImage*>(list->NSImage(0));
    ASSERT_NE(templated, nullptr);
    EXPECT_TRUE(templated->isTemplate());
    list->setRowImageAt(0, picture(12, 12));
    auto* plain = dynamic_cast<kx::ui::appkit::NSImage*>(list->NSImage(0));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isTemplate());

    EXPECT_THROW(list->setRowPicture(0, true, nullptr), kx::NilObjectException);
    EXPECT_THROW(list->setRowImageAt(0, nullptr), kx::NilObjectException);
    EXPECT_EQ(list->NSImage(0), plain) << "a failed set keeps the image";

    // The record holds one reference of its own and gives it up when it goes.
    settle();
    plain->retain();
    const int held = plain->retainCount();
    list->RemoveRow(0);
    settle();
    EXPECT_EQ(plain->retainCount(), held - 1);
    plain->release();
}

TEST_F(TWSourceListTest, HighlightRowWaitsForTheNativeView)
{
    TWSourceList loose;
    loose.setHighlightRowID(0);
    EXPECT_EQ(loose.highlightRowID(), -1) << "before the list has its view";
    auto* list = addList();
    window->Show();
    list->setHighlightRowID(2);
    EXPECT_EQ(list->highlightRowID(), 2);
    list->setHighlightRowID(-1);
    EXPECT_EQ(list->highlightRowID(), -1);
    list->setVibrantLabels(true);
    EXPECT_TRUE(list->vibrantLabels());
}

TEST_F(TWSourceListTest, ClicksSelectItemsSkipHeadersAndClearBelowTheLastRow)
{
    auto [view, list] = hosted(1);
    list->addHeader(QStringLiteral("PROJECT"));
    list->addItem(QStringLiteral("General"));
    list->addItem(QStringLiteral("Signing"));
    clock.advanceMilliseconds(1);
    ASSERT_EQ(list->height(), 3 * 26);
    int changes = 0;
    list->Change.attach([&](TWSourceList&) { ++changes; });
    struct Receiver : kx::ui::listSelectionNotificationReceiver {
        int heard = 0;
        void selectionChanged(kx::ui::ListBox&) override { ++heard; }
    } receiver;
    list->addListSelectionNotificationReceiver(&receiver);
    kx::ui::Control* rect = view->selectionRect();

    click(list, 50, 13);
    EXPECT_EQ(list->listIndex(), -1) << "a header is not selectable";
    EXPECT_FALSE(rect->visible());
    EXPECT_EQ(changes, 0);

    click(list, 50, 2 * 26 + 5);
    EXPECT_EQ(list->listIndex(), 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(receiver.heard, 1) << "selection receivers hear of it too";
    EXPECT_TRUE(rect->visible());
    EXPECT_EQ(rect->height(), 26);
    EXPECT_EQ(rect->top() - (list->top() - view->top()), 52) << "at the row's top, in document coordinates";
    EXPECT_FALSE(list->drawsRowSelection());

    click(list, 50, 3 * 26 + 10);
    EXPECT_EQ(list->listIndex(), -1) << "below the last row clears the selection";
    EXPECT_FALSE(rect->visible());
    EXPECT_THROW(list->kx::ui::Control::MouseDown.attach([](kx::ui::Control&, int, int) { return false; }),
                 kx::ui::EventHandlerException)
        << "the list takes the clicks; its owner gets no mouse-down";
    list->removeListSelectionNotificationReceiver(&receiver);
}

TEST_F(TWSourceListTest, WithoutAScrollViewTheListDrawsItsSelection)
{
    auto* list = addList();
    window->Show();
    list->addItem(QStringLiteral("General"));
    list->addItem(QStringLiteral("Signing"));
    click(list, 40, 30);
    EXPECT_EQ(list->listIndex(), 1);
    EXPECT_TRUE(list->drawsRowSelection());
}

} // namespace
