// Where the release goes: the "destination" section's bits, path and
// sub-folder name as every reader of them sees them.

#include "tests/shared/document/DocumentTestSupport.h"

#include "shared/document/DocumentDestination.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/dynamicTextReplacement.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <optional>

namespace kxtest {
namespace {

using Form = DocumentDestination::PathForm;

// Stands in for the token replacer: fills "$(name)" with a chosen text and
// counts its calls.
class NameReplacer : public dynamicTextReplacement {
public:
    // QString::replace() changes the string it is called on, so it works on a copy of the constant
    // text. The call is counted even when the text holds no token.
    QString replace(const QString& text, const QString&) override
    {
        ++calls;
        return QString(text).replace(QStringLiteral("$(name)"), name);
    }
    QString name;
    int calls = 0;
};

class DocumentDestinationTest : public DocumentTest {
protected:
    // An empty optional leaves its key out, which keeps "not stored" apart from a stored 0 or "".
    // All three left out give an empty section, which is still not the same as no section.
    std::shared_ptr<Foundation::NSMutableDictionary> section(std::optional<qint64> options,
                                                             std::optional<QString> path = std::nullopt,
                                                             std::optional<QString> subFolderName = std::nullopt)
    {
        namespace keys = DocumentSettingsKeys::Destination;
        auto dictionary = Foundation::NSMutableDictionary::createWithCapacity(3);
        if (options)
            dictionary->value(keys::kOptions.key, kx::ns::Number::withInteger(*options).get());
        if (path)
            dictionary->value(keys::kPath.key, kx::ns::String::make(*path).get());
        if (subFolderName)
            dictionary->value(keys::kSubFolderName.key, kx::ns::String::make(*subFolderName).get());
        return dictionary;
    }
};

TEST_F(DocumentDestinationTest, ReadsTheBitsAndThePath)
{
    // `path` is the text as stored and `chosen` the folder expected from it; an empty `chosen`
    // means that no folder may be offered.
    struct Case {
        const char* name;
        bool hasSection;
        std::optional<qint64> options;
        std::optional<QString> path;
        bool toFolder;
        bool useSubfolder;
        Form form;
        std::optional<QString> chosen;
    };
    // The NUL is added as a QChar because a plain C string would end there, and the row would then
    // test an ordinary path.
    const QString withNul = QStringLiteral("/Volumes/Out") + QChar(u'\0') + QStringLiteral("x");
    // Options are bits: 1 is toFolder, 2 is useSubfolder, and 3 sets both. The form of the path is
    // judged without regard to them, so the rows with 0 and 2 still expect Absolute.
    const Case cases[] = {
        {"no destination section", false, std::nullopt, std::nullopt, false, false, Form::Blank, std::nullopt},
        {"no options stored", true, std::nullopt, "/Volumes/Out", false, false, Form::Absolute, std::nullopt},
        {"To folder off keeps the path unused", true, 0, "/Volumes/Out", false, false, Form::Absolute, std::nullopt},
        {"To folder on", true, 1, "/Volumes/Out", true, false, Form::Absolute, "/Volumes/Out"},
        {"Use Subfolder alone", true, 2, "/Volumes/Out", false, true, Form::Absolute, std::nullopt},
        {"both bits, the path cleaned", true, 3, "/Volumes/Out/", true, true, Form::Absolute, "/Volumes/Out"},
        {"To folder with no path", true, 1, std::nullopt, true, false, Form::Blank, std::nullopt},
        {"an empty path", true, 1, "", true, false, Form::Blank, std::nullopt},
        {"white space only", true, 1, " \t ", true, false, Form::Blank, std::nullopt},
        {"a relative path", true, 1, "relative/out", true, false, Form::NotAbsolute, std::nullopt},
        {"~ is no home folder", true, 1, "~/Out", true, false, Form::NotAbsolute, std::nullopt},
        {"a space before the slash", true, 1, " /Volumes/Out", true, false, Form::NotAbsolute, std::nullopt},
        {"a NUL in the path", true, 1, withNul, true, false, Form::NotAbsolute, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held in a variable because of() is given a bare pointer: the dictionary has to live as
        // long as the destination is questioned.
        const auto stored = c.hasSection ? section(c.options, c.path) : nullptr;
        const DocumentDestination destination = DocumentDestination::of(stored.get());
        EXPECT_EQ(destination.toFolder(), c.toFolder);
        EXPECT_EQ(destination.useSubfolder(), c.useSubfolder);
        // path() gives the stored text as it is. For "/Volumes/Out/" the slash stays here, and
        // only chosenFolder() gives the cleaned "/Volumes/Out".
        EXPECT_EQ(destination.path(), c.path.value_or(QString()));
        EXPECT_EQ(destination.pathForm(), c.form);
        const std::optional<kx::FileItem> chosen = destination.chosenFolder();
        // A folder comes back only when bit 1 is set and the path is absolute. Comparing optionals
        // also catches a folder offered where none is expected.
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->nativePath()) : std::nullopt, c.chosen);
    }
}

TEST_F(DocumentDestinationTest, ReadsTheDocumentsSection)
{
    auto document = kestrixDocument::create();
    // A new document: the sub-folder beside the application.
    DocumentDestination destination = DocumentDestination::of(*document);
    EXPECT_FALSE(destination.toFolder());
    EXPECT_TRUE(destination.useSubfolder());

    // The whole section is swapped, so the destination is read from the document again before it
    // is checked.
    document->destination = section(1, "/Volumes/Out");
    destination = DocumentDestination::of(*document);
    EXPECT_TRUE(destination.toFolder());
    EXPECT_EQ(destination.chosenFolder()->nativePath(), "/Volumes/Out");

    // A document whose section is gone altogether reads as one with the bit off, and must not
    // crash.
    document->destination = nullptr;
    EXPECT_FALSE(DocumentDestination::of(*document).toFolder());
}

TEST_F(DocumentDestinationTest, SubFolderIsOneFilledPathComponent)
{
    // `calls` tells whether the replacer was asked at all: a name that cannot be used must not
    // cost a replacement.
    struct Case {
        const char* name;
        qint64 options;
        std::optional<QString> stored;
        QString filled;  // what "$(name)" becomes
        QString expected;
        int calls;
    };
    // The result is made a single path component after the tokens are filled, since the stored
    // "$(name)" shows no fault of its own: "x/y" becomes "x_y", ".." becomes "_", and blanks
    // become no name.
    const Case cases[] = {
        {"Use Subfolder off", 1, "Release $(name)", "A", "", 0},
        {"a token filled", 2, "Release $(name)", "A", "Release A", 1},
        {"a slash from a token", 3, "$(name)", "x/y", "x_y", 1},
        {"a token that makes ..", 2, "$(name)", "..", "_", 1},
        {"a token that makes it blank", 2, "$(name)", "  ", "", 1},
        {"a blank name is not filled", 2, "  ", "A", "", 0},
        {"no name stored", 2, std::nullopt, "A", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so that its count starts at 0.
        NameReplacer replacer;
        replacer.name = c.filled;
        const auto stored = section(c.options, std::nullopt, c.stored);
        EXPECT_EQ(DocumentDestination::of(stored.get()).subFolder(&replacer), c.expected);
        EXPECT_EQ(replacer.calls, c.calls);
    }
    // Without a replacer no name is made.
    const auto stored = section(2, std::nullopt, QStringLiteral("Release"));
    // "Release" holds no token and could be used as it stands, but the rule does not depend on the
    // text: no replacer, no name.
    EXPECT_EQ(DocumentDestination::of(stored.get()).subFolder(nullptr), "");
}

} // namespace
} // namespace kxtest
