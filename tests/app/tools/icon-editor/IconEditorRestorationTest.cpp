// The icon editor's restoration record: its keys by the window's file and
// compared files, and applying it to a new window through the record's text.
#include "app/tools/icon-editor/iconEditor.h"

#include "tests/app/controls/chrome/ChromeFixture.h"

#include "app/core/services/FileTypes1.h"
#include "app/core/services/MainMenuBar.h"
#include "app/tools/icons/IcnsImageReader.h"

#include "shared/bridge/Foundation.h"

#include "platform/core/JSONItem.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/Slider.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class IconEditorRestorationTest : public kxtest::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        Foundation::init();
        MainMenuBar::resetForTesting();
        IcnsImageReader::registerReader();
        FileTypes1::start();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            window->setContentsChanged(false);
        ChromeTest::TearDown();
        MainMenuBar::resetForTesting();
    }
    kx::FileItem touched(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
        return kx::FileItem(m_dir.filePath(name));
    }
    static std::shared_ptr<iconEditor> shown()
    {
        auto window = std::make_shared<iconEditor>();
        window->Show();
        return window;
    }
    QTemporaryDir m_dir;
};

TEST_F(IconEditorRestorationTest, TheRecordsKeysFollowTheFileAndTheComparedFiles)
{
    struct Case {
        const char* file; // nullptr: untitled
        bool compared;
        QStringList keys;
    };
    const Case cases[] = {
        {"a.icns", true, {"manifest", "comparePaths", "compareIconSize"}},
        {"a.icns", false, {"manifest", "compareIconSize"}},
        {nullptr, false, {"manifest", "compareIconSize"}},
        {"b.lumiMini", true, {"comparePaths", "compareIconSize"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "untitled");
        auto window = shown();
        if (c.file)
            window->setFile(touched(QString::fromLatin1(c.file)));
        if (c.compared)
            window->comparePaths = {QStringLiteral("/x/one.png"), QStringLiteral("/x/two.icns")};
        window->compareSizeSlider().setValue(450);
        const kx::JSONItem record = window->storeData();
        EXPECT_EQ(record.keys(), c.keys);
        EXPECT_EQ(record.value(QStringLiteral("compareIconSize")).toInt(), 450);
        if (c.compared) {
            EXPECT_EQ(record.child(QStringLiteral("comparePaths")).toString(),
                      kx::JSONItem::parse(QStringLiteral("[\"/x/one.png\",\"/x/two.icns\"]")).toString());
        }
        EXPECT_EQ(window->classIdentifier(), QStringLiteral("lumivarMini.iconEditor"));
        EXPECT_FALSE(window->doNotRestore());
        window->Close();
    }
}

TEST_F(IconEditorRestorationTest, RestoringAppendsThePathsAndMovesTheSliderBeforeCompareIsShown)
{
    auto from = shown();
    from->comparePaths = {m_dir.filePath(QStringLiteral("gone.png")), QStringLiteral("/x/two.icns")};
    from->compareSizeSlider().setValue(650);
    const QString text = from->storeData().toString();

    auto to = shown();
    to->comparePaths = {QStringLiteral("/kept.png")};
    bool declined = false;
    to->restoreData(kx::JSONItem::parse(text), declined);
    EXPECT_FALSE(declined);
    EXPECT_EQ(to->comparePaths, (QStringList{QStringLiteral("/kept.png"), m_dir.filePath(QStringLiteral("gone.png")),
                                             QStringLiteral("/x/two.icns")}));
    EXPECT_EQ(to->compareSizeSlider().value(), 650);
    EXPECT_EQ(to->compareIconSize, 768);
    EXPECT_EQ(to->content().value(), 0);
}

TEST_F(IconEditorRestorationTest, NothingOrMembersOfAnotherTypeChangeNothing)
{
    auto window = shown();
    bool declined = false;
    window->restoreData(kx::JSONItem(nullptr), declined);
    window->restoreData(kx::JSONItem::parse(QStringLiteral("{\"comparePaths\":\"/x/one.png\",\"manifest\":[1]}")), declined);
    EXPECT_FALSE(declined);
    EXPECT_TRUE(window->comparePaths.isEmpty());
    EXPECT_EQ(window->compareSizeSlider().value(), 400);
    EXPECT_EQ(window->compareIconSize, 128);
}

} // namespace
