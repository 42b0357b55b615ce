// The save-changes question in its two forms, with the file name and type
// word put in as they are, in that order.
#include "app/core/kit/SaveChangesPrompt.h"

#include "tests/support/GuiFixture.h"

#include "platform/core/LocalizedText.h"
#include "platform/ui/windows/Window.h"

#include <gtest/gtest.h>

namespace {

using SaveChangesPrompt = kxtest::GuiTest;

TEST_F(SaveChangesPrompt, FormsAndTokens)
{
    struct Case {
        QString title;
        QString type;
        bool untitled;
        QString message;
        QString explanation;
        QString alternate;
    };
    const QString ordinaryExplanation = QStringLiteral(
        "If you click \"Don't Save\" these changes will be lost. This operation can not be undone. Once they're gone, they're gone for good.");
    const QString untitledExplanation = QStringLiteral(
        "You can choose to save your changes, or delete this document immediately. You can't undo this action.");
    const QList<Case> cases = {
        {"Report.kx4", "", false, "Do you want to save changes made to the document \"Report.kx4\"?", ordinaryExplanation, "Don't Save"},
        {"Credits", "Credits", false, "Do you want to save changes made to the Credits \"Credits\"?", ordinaryExplanation, "Don't Save"},
        {"Untitled", "Kestrix Project", true, "Do you wish to keep the Kestrix Project \"Untitled\"?", untitledExplanation, "Delete"},
        // The name goes in first: a title holding "<type/>" gets the type word
        // too, a type word holding "<fileName/>" keeps it.
        {"A <type/> B", "list", false, "Do you want to save changes made to the list \"A list B\"?", ordinaryExplanation, "Don't Save"},
        {"Info", "<fileName/>", true, "Do you wish to keep the <fileName/> \"Info\"?", untitledExplanation, "Delete"},
        {"He said \"hi\", & left.", "", false, "Do you want to save changes made to the document \"He said \"hi\", & left.\"?",
         ordinaryExplanation, "Don't Save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        kx::ui::Window window;
        window.setTitle(c.title);
        const kx::MessageDialog dialog = Tarnkit::askToSaveChangesPrepareDialog(window, c.type, c.untitled);
        EXPECT_EQ(dialog.message, c.message);
        EXPECT_EQ(dialog.explanation, c.explanation);
        EXPECT_EQ(dialog.actionButton.caption, "Save");
        EXPECT_TRUE(dialog.actionButton.visible);
        EXPECT_EQ(dialog.alternateButton.caption, c.alternate);
        EXPECT_TRUE(dialog.alternateButton.visible);
        EXPECT_EQ(dialog.cancelButton.caption, "Cancel");
        EXPECT_TRUE(dialog.cancelButton.visible);
    }
}

TEST_F(SaveChangesPrompt, TextsComeFromTheLocalisationTables)
{
    kx::LocalizedText::addTranslations(QStringLiteral("de"), {
        {QStringLiteral("Tarnkit.kDialogCaptionSave"), QStringLiteral("Sichern")},
        {QStringLiteral("Tarnkit.kCaptionDelete"), QStringLiteral("Löschen")},
        {QStringLiteral("Tarnkit.kCaptionDocument"), QStringLiteral("Dokument")},
        {QStringLiteral("Tarnkit.kDialogCaptionAskToConfirmChangesUntitledTitle"),
         QStringLiteral("Möchten Sie das <type/> „<fileName/>“ behalten?")},
    });
    kx::LocalizedText::setCurrentLanguage(QStringLiteral("de"));
    kx::ui::Window window;
    window.setTitle(QStringLiteral("Ohne Titel"));
    const kx::MessageDialog dialog = Tarnkit::askToSaveChangesPrepareDialog(window, {}, true);
    kx::LocalizedText::setCurrentLanguage({});
    kx::LocalizedText::removeAllTranslations();
    EXPECT_EQ(dialog.message, "Möchten Sie das Dokument „Ohne Titel“ behalten?");
    EXPECT_EQ(dialog.actionButton.caption, "Sichern");
    EXPECT_EQ(dialog.alternateButton.caption, "Löschen");
    EXPECT_EQ(dialog.cancelButton.caption, "Cancel") << "no translation: the English text";
}

} // namespace
