// The reader of the submission tools' output on property lists that python3's
// plistlib wrote, set inside log text the way the tools print them.

#include "app/progress/jobs/ToolResults.h"

#include "platform/core/RuntimeException.h"

#include "tests/support/Plistlib.h"
#include "tests/support/Sandbox.h"

#include <QFile>

#include <thread>

namespace kxtest {
namespace {

// Feeds log text with embedded property lists to the reader and checks which dictionaries come
// out, what becomes of the caller's error string, and which record the first product error turns
// into. The lists start as Python literals that plistlib writes to a file, so the reader meets
// genuine output. One reading call returns at most a single dictionary, which error extraction
// then takes, while the other returns a list of them. Most cases are table rows, named by a scoped
// trace when they fail.
class ToolResultsTest : public SandboxTest {
protected:
    // The value is Python source, hence True and single quotes in the callers. The counter gives
    // each call a file of its own within the test.
    QString plist(const QString& value)
    {
        const QString path = sandbox().path(QStringLiteral("p%1.plist").arg(m_count++));
        EXPECT_TRUE(plistlib::write(path, value));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }
    int m_count = 0;
};

TEST_F(ToolResultsTest, CutsPropertyListsOutOfLogText)
{
    const QString ok = plist("{'success-message': 'No errors uploading', 'id': 'abc'}");
    const QString failed = plist("{'product-errors': [{'code': -19208, 'message': 'x'}]}");
    // Cutting at the closing tag leaves a list that begins properly and never ends.
    const QString unterminated = ok.left(ok.indexOf("</plist>"));
    // The header and closing tag are intact but the key element is never closed, so the list is
    // located and then fails to parse.
    const QString broken = workplace::propertyListHeader() + "<dict><key>a</dict></plist>";
    QString crlf = ok;
    // Line endings alone keep both calls from finding the list, as does the single blank added
    // below; a change of letter case does not.
    crlf.replace("\n", "\r\n");
    QString blank = ok;
    blank.replace("?>\n", "?> \n");
    QString upper = ok;
    upper.replace("-//Apple//DTD PLIST 1.0//EN", "-//apple//dtd plist 1.0//en").replace("UTF-8", "utf-8");

    // The two calls differ on failure. The single one sets the error whenever it returns nothing;
    // the other sets it only for a list that starts but cannot be read, keeps the dictionaries
    // before it and goes no further, so "bad first" yields none although a good list follows.
    struct Case {
        const char* name;
        QString output;
        bool singleFound;
        QStringList keysOfEach;   // the first key of each dictionary found
        bool multiSetsError;
    };
    const QString unable = "Unable to process the result, please see the log";
    const QList<Case> cases = {
        {"text around", "warning: slow network\n" + ok + "\ntrailing words", true, {"success-message"}, false},
        {"CR LF header", crlf, false, {}, false},
        {"extra blank", blank, false, {}, false},
        {"letter case", upper, true, {"success-message"}, false},
        {"two lists", ok + "\nprogress 50%\n" + failed, true, {"success-message", "product-errors"}, false},
        {"unterminated second", ok + "\n" + unterminated, true, {"success-message"}, true},
        {"bad first", broken + "\n" + ok, false, {}, true},
        {"nothing", "no plist at all", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-empty start value shows that success leaves the string untouched rather than
        // clearing it.
        QString error = "kept";
        const auto single = workplace::convertResultToDictionary(c.output, error);
        EXPECT_EQ(bool(single), c.singleFound);
        EXPECT_EQ(error, c.singleFound ? QString("kept") : unable);
        error = "kept";
        const auto all = workplace::convertAltoolResultToDictionaries(c.output, error);
        QStringList keys;
        for (const auto& each : all) {
            // The count so far is the index of this dictionary. Past the end, value() gives an
            // empty string instead of failing, and the surplus entry then breaks the comparison
            // below.
            const QString expected = c.keysOfEach.value(keys.size());
            keys.append(each->hasKey(expected) ? expected : QStringLiteral("?"));
        }
        EXPECT_EQ(keys, c.keysOfEach);
        EXPECT_EQ(error, c.multiSetsError ? unable : QString("kept"));
    }
}

TEST_F(ToolResultsTest, ErrorRecordsAndAdvice)
{
    struct Case {
        const char* name;
        QString value;
        bool record;
        qint64 code;
        QString message;
        QString resolution;
    };
    const QString unable = "Unable to process the result, please see the log";
    const QString agreements = "Visit \"https://developer.apple.com/account\" and "
                               "\"https://appstoreconnect.apple.com/agreements\" to sign agreements.";
    // A missing product-errors key gives no record, but an empty list or an entry without a
    // message gives one with code -1, even where the entry had code 5. The failure reason replaces
    // the message only when longer: 15 characters beat 3, while 3 against 3 keeps "abc".
    const QList<Case> cases = {
        {"no errors", "{'success': True}", false, 0, {}, {}},
        {"empty list", "{'product-errors': []}", true, -1, unable, {}},
        {"no message", "{'product-errors': [{'code': 5}]}", true, -1, unable, {}},
        {"longer reason", "{'product-errors': [{'code': 5000, 'message': 'abc', 'userInfo': "
                          "{'NSLocalizedFailureReason': 'a longer reason'}}]}",
         true, 5000, "a longer reason", {}},
        {"reason of same length", "{'product-errors': [{'code': 1, 'message': 'abc', 'userInfo': "
                                  "{'NSLocalizedFailureReason': 'xyz'}}]}",
         true, 1, "abc", {}},
        {"agreements", "{'product-errors': [{'code': -19208, 'message': 'm'}]}", true, -19208, "m", agreements},
        {"registration", "{'product-errors': [{'code': 1190, 'message': 'm'}]}", true, 1190, "m",
         "Please visit appstoreconnect and register the application with Apple."},
        {"only the first counts", "{'product-errors': [{'code': 5000, 'message': 'm'}, {'code': 1519, 'message': 'n'}]}",
         true, 5000, "m", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto dictionary = workplace::convertResultToDictionary(plist(c.value), error);
        ASSERT_TRUE(dictionary);
        const auto record = workplace::extractErrorInformation(*dictionary, "troubleshooting/issuesAppleSubmission.html");
        // Must be fatal, since a missing record would be dereferenced below.
        ASSERT_EQ(bool(record), c.record);
        if (!record)
            continue;
        EXPECT_EQ(record->code, c.code);
        EXPECT_EQ(record->message, c.message);
        EXPECT_EQ(record->resolution, c.resolution);
        EXPECT_EQ(record->type, "troubleshooting/issuesAppleSubmission.html");
        EXPECT_EQ(record->filePath, QString());
    }
}

TEST_F(ToolResultsTest, WrongKindsRaise)
{
    QString error;
    const auto dictionary = workplace::convertResultToDictionary(plist("{'product-errors': 'text'}"), error);
    ASSERT_TRUE(dictionary);
    // Text where a list belongs raises instead of passing for "no errors".
    EXPECT_THROW(workplace::extractErrorInformation(*dictionary, {}), kx::TypeMismatchException);
}

// The pre-flight thread reads outputs while the main thread does: nothing is shared.
TEST_F(ToolResultsTest, ReentrantFromTwoThreads)
{
    // Both lists are made before the second thread starts, because plist() changes the fixture's
    // counter. Two dictionaries over 200 rounds give the 400 expected of each thread.
    const QString output = "log\n" + plist("{'a': 1}") + "\nmore\n" + plist("{'b': 2}");
    auto work = [&](int& found) {
        for (int i = 0; i < 200; ++i) {
            QString error;
            found += int(workplace::convertAltoolResultToDictionaries(output, error).size());
        }
    };
    int first = 0;
    int second = 0;
    // std::thread copies its arguments, so the counter has to be wrapped to reach the lambda's
    // reference parameter.
    std::thread other(work, std::ref(second));
    work(first);
    // Joining first makes the other thread's count readable and keeps the captured output alive
    // until it is done.
    other.join();
    EXPECT_EQ(first, 400);
    EXPECT_EQ(second, 400);
}

} // namespace
} // namespace kxtest
