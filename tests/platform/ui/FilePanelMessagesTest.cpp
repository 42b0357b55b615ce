// The native open and save panels by message: an open panel is a kind of save
// panel, the messages both answer are the save panel's, each setting reads
// back as it was set, the save panel's own settings answer nil on an open
// panel, and the chosen items come back after the sheet.
#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"
#include "platform/ui/interaction/NativeOpenPanel.h"
#include "platform/ui/interaction/NativeSavePanel.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/UnansweredMessageCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

namespace {

using kx::ns::Class;

class FilePanelMessagesTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The result is dropped because only the effect matters: the open panel's class, and the
        // save panel's class it derives from, are set up before panel() looks them up by name.
        kx::ui::NativeOpenPanel::nativeClass();
        QDir().mkpath(m_sandbox.path(QStringLiteral("in/folder")));
    }
    // A new panel of the class named, as its class method makes it.
    static kx::ns::Object* panel(const char* className)
    {
        const Class* cls = Class::named(QLatin1String(className));
        // Any name other than NSOpenPanel is sent savePanel, so a further class would need its own
        // maker here.
        const char* maker = QByteArray(className) == "NSOpenPanel" ? "openPanel" : "savePanel";
        return kx::ns::objectFromValue(kx::ns::sendMessage(cls, maker));
    }
};

// An answer as text: nil, YES/NO, "text", a URL's path, [arrays].
QString shown(const QVariant& answer)
{
    // An invalid QVariant is how a nil answer arrives, so it is dealt with before the value's type
    // is looked at.
    if (!answer.isValid())
        return QStringLiteral("nil");
    if (answer.typeId() == QMetaType::Bool)
        return answer.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    if (answer.typeId() == QMetaType::QString)
        return u'"' + answer.toString() + u'"';
    kx::ns::Object* object = kx::ns::objectFromValue(answer);
    // A URL is written as its bare path, while strings get quotes, so the expected texts can tell
    // the two apart.
    if (auto* url = kx::ns::objectCast<kx::ns::Url>(object))
        return url->path();
    if (auto* array = kx::ns::objectCast<kx::ns::Array>(object)) {
        QStringList items;
        // Elements go through the same function, so an array of two strings reads
        // ["public.png","txt"] with the quotes of its members and no space after the comma.
        for (const auto& item : array->objects())
            items << shown(kx::ns::objectValue(item));
        return u'[' + items.join(u',') + u']';
    }
    if (auto* text = kx::ns::objectCast<kx::ns::String>(object))
        return u'"' + text->value() + u'"';
    // A value that holds no object also reads as nil. An object of any other class is shown by its
    // description.
    return object ? object->description() : QStringLiteral("nil");
}

kx::ns::Ref<kx::ns::Array> strings(std::initializer_list<const char*> texts)
{
    QList<kx::ns::Ref<kx::ns::Object>> items;
    for (const char* text : texts)
        items << kx::ns::String::make(QString::fromLatin1(text));
    return kx::ns::Array::make(items);
}

TEST_F(FilePanelMessagesTest, AnOpenPanelIsASavePanelAndAddsOnlyItsOwnMessages)
{
    const Class* open = kx::ui::NativeOpenPanel::nativeClass();
    const Class* save = kx::ui::NativeSavePanel::nativeClass();
    EXPECT_EQ(open->superclass(), save);
    const QList<QByteArray> saveOwn = save->ownSelectors();
    // Neither list of own selectors may contain the other's entries. An open panel therefore
    // cannot redefine a save panel message, and differences between the kinds in shared messages
    // have to come from elsewhere.
    for (const QByteArray& selector : open->ownSelectors())
        EXPECT_FALSE(saveOwn.contains(selector)) << selector.constData();
    // The list mixes the open panel's own messages, such as canChooseFiles, with inherited ones
    // such as prompt. Both must count as answered.
    for (const char* selector : {"canChooseFiles", "setResolvesAliases:", "allowsMultipleSelection", "URLs",
                                 "setCanDownloadUbiquitousContents:", "prompt", "setDirectoryURL:", "orderOut:",
                                 "beginSheetModalForWindow:completionHandler:"})
        EXPECT_TRUE(open->instancesRespondToSelector(selector)) << selector;
}

TEST_F(FilePanelMessagesTest, EachSettingReadsBackOnTheKindsThatKeepIt)
{
    const QString folder = m_sandbox.path(QStringLiteral("in/folder"));
    const QVariant folderUrl = kx::ns::objectValue(kx::ns::Url::fileURLWithPath(folder, true));
    const QVariant types = kx::ns::objectValue(strings({"public.png", "txt"}));
    // One string and one object that is not a string, to see what each kind of panel does with a
    // mixed list.
    const QVariant someTypes = kx::ns::objectValue(kx::ns::Array::make({kx::ns::String::make(QStringLiteral("zip")),
                                                                        kx::ns::Url::fileURLWithPath(folder, true)}));
    struct Row {
        // A row sends value through setter and compares the getter's answer before and after,
        // separately for the two kinds. "nil" in both columns of a kind says that it does not keep
        // the setting.
        const char* getter;
        const char* setter;
        QVariant value;
        const char* saveBefore;
        const char* saveAfter;
        const char* openBefore;
        const char* openAfter;
    };
    // The Boolean values are the opposite of the default, so that a setter without effect would be
    // noticed: canChooseFiles starts as YES and is sent false. Defaults may differ between the
    // kinds, as with allowedFileTypes, which starts as nil on a save panel and as an empty array
    // on an open panel. The last row sets the file types and reads them back through another
    // getter.
    const Row rows[] = {
        {"canChooseDirectories", "setCanChooseDirectories:", true, "NO", "YES", "NO", "YES"},
        {"showsHiddenFiles", "setShowsHiddenFiles:", true, "NO", "YES", "NO", "YES"},
        {"prompt", "setPrompt:", QStringLiteral("Import"), "\"\"", "\"Import\"", "\"\"", "\"Import\""},
        {"message", "setMessage:", QStringLiteral("Pick one"), "\"\"", "\"Pick one\"", "\"\"", "\"Pick one\""},
        {"title", "setTitle:", QStringLiteral("Add"), "\"\"", "\"Add\"", "\"\"", "\"Add\""},
        {"allowedFileTypes", "setAllowedFileTypes:", types, "nil", "[\"public.png\",\"txt\"]", "[]",
         "[\"public.png\",\"txt\"]"},
        {"canChooseFiles", "setCanChooseFiles:", false, "nil", "nil", "YES", "NO"},
        {"resolvesAliases", "setResolvesAliases:", false, "nil", "nil", "YES", "NO"},
        {"allowsMultipleSelection", "setAllowsMultipleSelection:", true, "nil", "nil", "NO", "YES"},
        {"canDownloadUbiquitousContents", "setCanDownloadUbiquitousContents:", true, "nil", "nil", "NO", "YES"},
        {"canCreateDirectories", "setCanCreateDirectories:", false, "YES", "NO", "nil", "nil"},
        {"canSelectHiddenExtension", "setCanSelectHiddenExtension:", true, "NO", "YES", "nil", "nil"},
        {"isExtensionHidden", "setExtensionHidden:", true, "NO", "YES", "nil", "nil"},
        {"allowsOtherFileTypes", "setAllowsOtherFileTypes:", true, "NO", "YES", "nil", "nil"},
        {"showsTagField", "setShowsTagField:", true, "NO", "YES", "nil", "nil"},
        {"nameFieldStringValue", "setNameFieldStringValue:", QStringLiteral("a.txt"), "\"\"", "\"a.txt\"", "nil", "nil"},
        {"tagNames", "setTagNames:", types, "nil", "[\"public.png\",\"txt\"]", "nil", "nil"},
        {"allowedContentTypes", "setAllowedFileTypes:", types, "nil", "[\"public.png\",\"txt\"]", "nil", "nil"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.getter);
        for (const char* className : {"NSSavePanel", "NSOpenPanel"}) {
            SCOPED_TRACE(className);
            const bool isOpen = QByteArray(className) == "NSOpenPanel";
            const char* before = isOpen ? row.openBefore : row.saveBefore;
            const char* after = isOpen ? row.openAfter : row.saveAfter;
            // Each row and kind starts with a new panel, so the "before" columns are true defaults
            // and no setting carries over from the row above.
            kx::ns::Object* made = panel(className);
            // Has to exist before the first message is sent, because the check below reads from it
            // which messages went unanswered.
            const kxtest::ExpectUnansweredMessages unanswered;
            EXPECT_EQ(shown(kx::ns::sendMessage(made, row.getter)), QString::fromUtf8(before));
            kx::ns::sendMessage(made, row.setter, {row.value});
            EXPECT_EQ(shown(kx::ns::sendMessage(made, row.getter)), QString::fromUtf8(after));
            // A setting is the kind's own or none of its business: a kind that
            // keeps it answers every message, one that does not may leave its
            // getter and setter unanswered (the save panel has no open-panel
            // methods), and nothing else goes unanswered on the way.
            const QString method = QStringLiteral("-[%1 %2]").arg(QLatin1String(className));
            // The class name is filled in first and the selector second, giving for example
            // "-[NSOpenPanel showsTagField]", the form in which unanswered messages are listed.
            const QStringList ownMethods{method.arg(QLatin1String(row.getter)), method.arg(QLatin1String(row.setter))};
            // Both columns are needed: allowedFileTypes on a save panel starts as nil but is kept,
            // as the answer afterwards shows.
            const bool kept = QByteArray(before) != "nil" || QByteArray(after) != "nil";
            for (const QString& sent : unanswered.methods())
                EXPECT_TRUE(!kept && ownMethods.contains(sent)) << sent.toStdString();
        }
    }

    // The folder: only one that exists is taken; a file URL of it reads back.
    for (const char* className : {"NSSavePanel", "NSOpenPanel"}) {
        SCOPED_TRACE(className);
        kx::ns::Object* made = panel(className);
        EXPECT_EQ(shown(kx::ns::sendMessage(made, "directoryURL")), QStringLiteral("nil"));
        // A folder that does not exist is ignored without an error, so the answer stays nil.
        kx::ns::sendMessage(made, "setDirectoryURL:", {kx::ns::objectValue(kx::ns::Url::fileURLWithPath(folder + "-missing", true))});
        EXPECT_EQ(shown(kx::ns::sendMessage(made, "directoryURL")), QStringLiteral("nil"));
        kx::ns::sendMessage(made, "setDirectoryURL:", {folderUrl});
        EXPECT_EQ(shown(kx::ns::sendMessage(made, "directoryURL")), folder);
        // Types that are not strings: the save panel keeps their description, the open panel drops them.
        kx::ns::sendMessage(made, "setAllowedFileTypes:", {someTypes});
        const QString kept = shown(kx::ns::sendMessage(made, "allowedFileTypes"));
        EXPECT_EQ(kept, QByteArray(className) == "NSOpenPanel" ? QStringLiteral("[\"zip\"]") : QStringLiteral("[\"zip\",") + folder + u']');
    }
}

TEST_F(FilePanelMessagesTest, TheChosenItemsComeBackAfterTheSheet)
{
    QWidget window;
    window.show();
    const QString folder = m_sandbox.path(QStringLiteral("in/folder"));
    const QString file = m_sandbox.path(QStringLiteral("in/a.txt"));
    QFile made(file);
    // Opening for writing creates the empty file, so that the path chosen later exists on disk.
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    for (const char* className : {"NSSavePanel", "NSOpenPanel"}) {
        SCOPED_TRACE(className);
        const bool isOpen = QByteArray(className) == "NSOpenPanel";
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(ok ? "OK" : "Cancel");
            kx::ns::Object* made = panel(className);
            // Holds the panel across the event loop run below, as it is still questioned after the
            // sheet has closed. The release at the end of the round balances it.
            kx::ns::sendMessage(made, "retain");
            if (isOpen) {
                // The scripted choice for an open panel is a folder and a file, which takes both
                // multiple selection and directories.
                kx::ns::sendMessage(made, "setAllowsMultipleSelection:", {true});
                kx::ns::sendMessage(made, "setCanChooseDirectories:", {true});
            }
            QList<qint64> responses;
            // The answer is arranged before the sheet begins, since no one is there to click once
            // it is up.
            if (ok)
                interaction().choose(isOpen ? QStringList{folder, file} : QStringList{file});
            else
                interaction().cancelPanel();
            // The first argument, the window, is passed as nil. The completion handler is a C++
            // function wrapped in a QVariant.
            kx::ns::sendMessage(made, "beginSheetModalForWindow:completionHandler:",
                                {QVariant(), QVariant::fromValue(kx::ui::ModalCompletion([&](qint64 r) { responses << r; }))});
            EXPECT_EQ(shown(kx::ns::sendMessage(made, "isVisible")), QStringLiteral("YES"));
            // The handler must not run inside the call that begins the sheet. The panel is still
            // visible here, and the response arrives only when events are processed.
            EXPECT_TRUE(responses.isEmpty());
            QCoreApplication::processEvents();
            // The response is 1 for OK and 0 for Cancel. Comparing the whole list also proves that
            // the handler ran exactly once.
            EXPECT_EQ(responses, QList<qint64>{ok ? 1 : 0});
            EXPECT_EQ(shown(kx::ns::sendMessage(made, "isVisible")), QStringLiteral("NO"));
            // With several items chosen, URL answers the first of them, here the folder.
            const QString first = isOpen ? folder : file;
            EXPECT_EQ(shown(kx::ns::sendMessage(made, "URL")), ok ? first : QStringLiteral("nil"));
            // After Cancel an open panel answers URLs with an empty array, whereas URL is nil.
            const QString all = ok ? u'[' + folder + u',' + file + u']' : QStringLiteral("[]");
            {
                // A save panel has no URLs of its own: its one item is URL.
                const kxtest::ExpectUnansweredMessages unanswered;
                EXPECT_EQ(shown(kx::ns::sendMessage(made, "URLs")), isOpen ? all : QStringLiteral("nil"));
                // The comparison is exact: an open panel leaves nothing unanswered, and a save
                // panel leaves precisely this one message.
                EXPECT_EQ(unanswered.methods(), isOpen ? QStringList{} : QStringList{QStringLiteral("-[NSSavePanel URLs]")});
            }
            kx::ns::sendMessage(made, "release");
        }
    }
}

} // namespace
