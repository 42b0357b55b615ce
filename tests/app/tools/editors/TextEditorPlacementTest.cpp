// Where the credits editor opens: over the window it was opened from (its
// document's window), and centred on the screen when no window is open, never
// in the screen's corner its design frame names.
#include "app/tools/editors/textEditor.h"

#include "tests/app/tools/editors/EditorWindowFixture.h"

#include "platform/ui/windows/Screens.h"
#include "platform/ui/windows/Window.h"

#include <QDir>

#include <cmath>

namespace {

class TextEditorPlacementTest : public kxtest::EditorWindowTest {};

TEST_F(TextEditorPlacementTest, TheCreditsEditorOpensOverTheWindowItWasOpenedFrom)
{
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("main"), {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1.0}});
    // Closed windows go at once, without their fade.
    setReduceMotion(true);
    const kx::FileItem credits(QDir::tempPath() + QStringLiteral("/Placed/Credits.rtf"));

    auto document = std::make_shared<kx::ui::Window>(kx::ui::Window::Type::Document);
    document->setBounds(700, 300, 700, 500);
    document->Show();
    const QRectF under = document->frameRect();
    textEditor* editor = textEditor::open(credits);
    ASSERT_NE(editor, nullptr);
    editor->Show();
    const QRectF over = editor->contentRect();
    EXPECT_EQ(over.left(), under.left() + (under.width() - over.width()) / 2) << "centred over its document's window";
    EXPECT_EQ(over.top(), under.top() + std::floor((under.height() - over.height()) / 3));
    editor->Close();
    document->Close();

    // No window to stand over: centred on the screen.
    textEditor* alone = textEditor::open(credits);
    ASSERT_NE(alone, nullptr);
    alone->Show();
    EXPECT_EQ(alone->frameRect().center().x(), 720);
    EXPECT_GT(alone->frameRect().top(), 25) << "not in the screen's corner";
    alone->Close();
    kx::ui::Screens::script(std::nullopt);
}

} // namespace
