// Values typed into cells keep the type of what the row holds: dates read
// dates, data reads hexadecimal digits, whole numbers keep every digit over
// the whole signed and unsigned 64-bit range. Each edit goes through the
// cell's own editor as the user's keys drive it, is saved in both formats,
// and is read back by python's plistlib.
#include "EditorTestSupport.h"

#include "shared/kit/FoundationConversions.h"

#include "platform/core/NumberText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <memory>
#include <string_view>

namespace {

using kxtest::EditorTest;

// One of every type, as plistlib writes it in binary form; the data is the
// 256 bytes 0 to 255.
const QString kTypesFixture = QStringLiteral(
    "{'String': 'x', 'Integer': 1, 'Real': 1.5, 'Boolean': False,"
    " 'Date': datetime.datetime(2021, 3, 4, 5, 6, 7), 'Data': bytes(range(256)),"
    " 'List': [datetime.datetime(2020, 1, 1), b'\\x01\\x02', 7]}");

// The Data cell's editor text: two digits a byte, a blank after every fourth.
QString hexOfAllBytes()
{
    QStringList groups;
    for (int at = 0; at < 256; at += 4)
        groups << QString::asprintf("%02x%02x%02x%02x", at, at + 1, at + 2, at + 3);
    return groups.join(QLatin1Char(' '));
}

class ValueTypesTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        kx::setNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        kx::setNumberLocale(std::nullopt);
        EditorTest::TearDown();
    }

    // The row of a top-level key, or of an element of "List" (opened first).
    int rowFor(const QString& key, int element)
    {
        if (element < 0)
            return rowOf(key);
        const int list = rowOf(QStringLiteral("List"));
        if (!this->list().expanded(list))
            this->list().setExpanded(list, true);
        return list + 1 + element;
    }

    // Opens the cell that shows the row's value as the user does: a click on
    // an entry's Value cell, a double click on an element's Key cell.
    QLineEdit* openValueCell(int row, bool element)
    {
        if (element) {
            click(row, 0);
            list().Event_DoubleClick();
            QApplication::processEvents();
        } else {
            click(row, 1);
        }
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }

    // Types into the open cell and presses Return. Empty `text` with `nudge`
    // is a blank typed and taken back, which leaves the text as it opened.
    void typeAndCommit(QLineEdit* line, const QString& text, bool nudge)
    {
        if (nudge) {
            QTest::keyClick(line, Qt::Key_End);
            QTest::keyClick(line, Qt::Key_Space);
            QTest::keyClick(line, Qt::Key_Backspace);
        } else {
            line->selectAll();
            if (text.isEmpty())
                QTest::keyClick(line, Qt::Key_Delete);
            else
                QTest::keyClicks(line, text);
        }
        QTest::keyClick(line, Qt::Key_Return);
        // Return commits from the event queue; what the commit posts (the
        // reason of a refusal) runs on the queue's next round.
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // Saves the edited dictionary in one format.
    QString save(const QString& name, std::uint64_t format)
    {
        const QString file = m_sandbox.path(name);
        QString error;
        if (!editor->dictionary()->writeToFile(kx::FileItem(file), format, error))
            ADD_FAILURE() << "saving failed: " << error.toStdString();
        return file;
    }
};

// plistlib reads each file and compares one value with a Python expression,
// type included (True is no 1, 2.0 no 2); the lines it prints are the
// mismatches.
QStringList plistlibMismatches(const QJsonArray& checks)
{
    const kxtest::ProgramResult result = kxtest::plistlib::run(QStringLiteral(
        "for c in json.load(sys.stdin):\n"
        "    with open(c['file'], 'rb') as f:\n"
        "        v = plistlib.load(f)[c['key']]\n"
        "    if c['element'] >= 0:\n"
        "        v = v[c['element']]\n"
        "    want = eval(c['expected'], {'datetime': datetime})\n"
        "    same_nan = isinstance(v, float) and v != v and want != want\n"
        "    if type(v) is not type(want) or (v != want and not same_nan):\n"
        "        print(c['name'], c['file'].rsplit('/', 1)[-1], 'read', repr(v))\n"), {},
        QJsonDocument(checks).toJson());
    if (!result.ok())
        return {QStringLiteral("plistlib failed: ") + result.errText()};
    return result.outLines();
}

TEST_F(ValueTypesTest, EveryTypeKeepsItsTypeThroughEditSaveAndPlistlib)
{
    struct Case {
        const char* name;
        QString key;
        int element;           // -1: the top-level entry; else an element of "List"
        QString typed;
        bool nudge;            // a blank typed and taken back instead
        QString expected;      // the value as Python writes it
        QString shown;         // the cell afterwards
    } cases[] = {
        {"text", "String", -1, "hello", false, "'hello'", "hello"},
        {"2^53 + 1", "Integer", -1, "9007199254740993", false, "9007199254740993", "9007199254740993"},
        {"largest signed", "Integer", -1, "9223372036854775807", false, "9223372036854775807", "9223372036854775807"},
        {"above signed", "Integer", -1, "9223372036854775808", false, "9223372036854775808", "9223372036854775808"},
        {"largest unsigned", "Integer", -1, "18446744073709551615", false, "18446744073709551615", "18446744073709551615"},
        {"negative", "Integer", -1, "-42", false, "-42", "-42"},
        {"smallest signed", "Integer", -1, "-9223372036854775808", false, "-9223372036854775808", "-9223372036854775808"},
        {"real", "Real", -1, "-0.25", false, "-0.25", "-0.25"},
        {"whole into a real", "Real", -1, "3", false, "3.0", "3.0"},
        {"date as shown", "Date", -1, "2022-03-04T05:06:07Z", false, "datetime.datetime(2022, 3, 4, 5, 6, 7)",
         "2022-03-04T05:06:07Z"},
        {"date with an offset", "Date", -1, "2022-03-04T06:36:07+01:30", false,
         "datetime.datetime(2022, 3, 4, 5, 6, 7)", "2022-03-04T05:06:07Z"},
        {"date without a zone", "Date", -1, "2022-03-04 05:06", false, "datetime.datetime(2022, 3, 4, 5, 6)",
         "2022-03-04T05:06:00Z"},
        {"day alone", "Date", -1, "1999-12-31", false, "datetime.datetime(1999, 12, 31)", "1999-12-31T00:00:00Z"},
        {"data kept", "Data", -1, "", true, "bytes(range(256))", "256 bytes"},
        {"data typed", "Data", -1, "<DEAD beef 01>", false, "b'\\xde\\xad\\xbe\\xef\\x01'", "5 bytes"},
        {"data emptied", "Data", -1, "", false, "b''", "0 bytes"},
        {"element date", "List", 0, "2030-06-07T08:09:10Z", false, "datetime.datetime(2030, 6, 7, 8, 9, 10)",
         "2030-06-07T08:09:10Z"},
        {"element data", "List", 1, "0a0b0c", false, "b'\\n\\x0b\\x0c'", "3 bytes"},
        {"element number", "List", 2, "18446744073709551615", false, "18446744073709551615", "18446744073709551615"},
    };
    QJsonArray checks;
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setDictionary(plist(kTypesFixture, kxtest::plistlib::Format::Binary));
        resetCounts();
        const int row = rowFor(c.key, c.element);
        ASSERT_GE(row, 0);
        const bool element = c.element >= 0;
        QLineEdit* line = openValueCell(row, element);
        ASSERT_NE(line, nullptr) << "the cell opens for typing";
        if (c.key == QLatin1String("Data")) {
            EXPECT_EQ(line->text(), hexOfAllBytes()) << "data is edited as its hexadecimal digits";
        }
        typeAndCommit(line, c.typed, c.nudge);
        EXPECT_EQ(modifiedCount, 1);
        EXPECT_TRUE(menus->dialogs().isEmpty()) << menus->dialogs().last().message.toStdString();
        EXPECT_EQ(list().cell(row, element ? 0 : 1), c.shown);
        ++made;
        for (const auto& [suffix, format] : {std::pair{"xml", Foundation::NSPropertyListXMLFormat_v1_0},
                                             std::pair{"bin", Foundation::NSPropertyListBinaryFormat_v1_0}}) {
            const QString file = save(QStringLiteral("case%1.%2.plist").arg(made).arg(QLatin1String(suffix)), format);
            checks.append(QJsonObject{{"name", QString::fromUtf8(c.name).replace(' ', '_')},
                                      {"file", file},
                                      {"key", c.key},
                                      {"element", c.element},
                                      {"expected", c.expected}});
            // The other entries are untouched whatever was edited.
            if (c.key != QLatin1String("Date"))
                checks.append(QJsonObject{{"name", "date_untouched"}, {"file", file}, {"key", "Date"}, {"element", -1},
                                          {"expected", "datetime.datetime(2021, 3, 4, 5, 6, 7)"}});
            if (c.key != QLatin1String("Data"))
                checks.append(QJsonObject{{"name", "data_untouched"}, {"file", file}, {"key", "Data"}, {"element", -1},
                                          {"expected", "bytes(range(256))"}});
        }
    }
    EXPECT_EQ(plistlibMismatches(checks), QStringList());
}

TEST_F(ValueTypesTest, TextThatIsNoValueOfTheRowsTypeIsRefusedWithItsReason)
{
    struct Case {
        const char* name;
        QString key;
        int element;
        QString typed;
        QString reason;        // in the message the user is shown
        QString expected;      // the unchanged value as Python writes it
        QString shown;         // the cell shows the value again
    } cases[] = {
        {"a word", "Date", -1, "tomorrow", "\"tomorrow\" is not a date. Type it as 2022-03-04T05:06:07Z",
         "datetime.datetime(2021, 3, 4, 5, 6, 7)", "2021-03-04T05:06:07Z"},
        {"a number for a date", "Date", -1, "2022", "\"2022\" is not a date.",
         "datetime.datetime(2021, 3, 4, 5, 6, 7)", "2021-03-04T05:06:07Z"},
        {"month 13", "Date", -1, "2022-13-04T05:06:07Z", "its month is out of range",
         "datetime.datetime(2021, 3, 4, 5, 6, 7)", "2021-03-04T05:06:07Z"},
        {"30 February", "Date", -1, "2022-02-30", "its day is out of range",
         "datetime.datetime(2021, 3, 4, 5, 6, 7)", "2021-03-04T05:06:07Z"},
        {"year 0", "Date", -1, "0000-01-01", "its year is out of range", "datetime.datetime(2021, 3, 4, 5, 6, 7)",
         "2021-03-04T05:06:07Z"},
        {"hour 24", "Date", -1, "2022-03-04T24:00:00Z", "its hour is out of range",
         "datetime.datetime(2021, 3, 4, 5, 6, 7)", "2021-03-04T05:06:07Z"},
        {"trailing words", "Date", -1, "2022-03-04T05:06:07Z or so", "is not a date",
         "datetime.datetime(2021, 3, 4, 5, 6, 7)", "2021-03-04T05:06:07Z"},
        {"not a digit", "Data", -1, "00 1g", "\"g\" (character 5) is not a hexadecimal digit", "bytes(range(256))",
         "256 bytes"},
        {"within brackets", "Data", -1, " <0g>", "\"g\" (character 4) is not a hexadecimal digit", "bytes(range(256))",
         "256 bytes"},
        {"half a byte", "Data", -1, "abc", "an odd number of hexadecimal digits (3)", "bytes(range(256))", "256 bytes"},
        {"element date", "List", 0, "2020-01-01T00:00:00Q", "is not a date", "datetime.datetime(2020, 1, 1)",
         "2020-01-01T00:00:00Z"},
        {"element data", "List", 1, "0x0102", "\"x\" (character 2) is not a hexadecimal digit", "b'\\x01\\x02'",
         "2 bytes"},
        {"above unsigned", "Integer", -1, "18446744073709551616", "beyond the whole numbers a property list holds", "1",
         "1"},
        {"below signed", "Integer", -1, "-9223372036854775809", "beyond the whole numbers a property list holds", "1",
         "1"},
    };
    QJsonArray checks;
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setDictionary(plist(kTypesFixture, kxtest::plistlib::Format::Binary));
        resetCounts();
        menus->clear();
        editor->beeps = 0;
        const int row = rowFor(c.key, c.element);
        const bool element = c.element >= 0;
        QLineEdit* line = openValueCell(row, element);
        ASSERT_NE(line, nullptr);
        typeAndCommit(line, c.typed, false);
        EXPECT_EQ(modifiedCount, 0);
        EXPECT_EQ(editor->beeps, 1);
        ASSERT_EQ(menus->dialogs().size(), 1) << "the user is told why";
        EXPECT_TRUE(menus->dialogs().first().message.contains(c.reason)) << menus->dialogs().first().message.toStdString();
        EXPECT_EQ(list().cell(row, element ? 0 : 1), c.shown);
        const QString file = save(QStringLiteral("refused%1.plist").arg(++made), Foundation::NSPropertyListBinaryFormat_v1_0);
        checks.append(QJsonObject{{"name", QString::fromUtf8(c.name).replace(' ', '_')},
                                  {"file", file},
                                  {"key", c.key},
                                  {"element", c.element},
                                  {"expected", c.expected}});
    }
    EXPECT_EQ(plistlibMismatches(checks), QStringList());
}

// A Number cell reads its text whole, in the C form it shows numbers in (a
// full stop before the fraction, an optional exponent), in every locale, by
// the kind of number the row holds: a real row keeps a real, an integer row
// takes whole numbers only. A number just made by the Add menu takes the
// kind of the first number typed into it. Each row of the table runs under
// the C locale and under one with a decimal comma, set here for the
// program's number format and for Qt's default, whatever the machine's is.
TEST_F(ValueTypesTest, NumberCellsReadTheFormTheyShowInEveryLocale)
{
    struct Case {
        const char* name;
        QString key;        // "Integer", "Real", or empty: a number added by the Add menu as "KXReal"
        QString first;      // committed before `typed` (empty: nothing)
        QString typed;
        QString expected;   // the value as Python writes it: the old one when refused
        QString reason;     // empty: stored; else what the refusal says
        QString shown;      // the cell afterwards
    } cases[] = {
        {"whole", "Integer", "", "12", "12", "", "12"},
        {"blanks and a sign", "Integer", "", " +7 ", "7", "", "7"},
        {"a word", "Integer", "", "abc", "1", "\"abc\" is not a whole number.", "1"},
        {"a number and more", "Integer", "", "12abc", "1", "\"12abc\" is not a whole number.", "1"},
        {"decimal comma", "Integer", "", "1,5", "1", "\"1,5\" is not a whole number.", "1"},
        {"grouped", "Integer", "", "1,234,567", "1", "\"1,234,567\" is not a whole number.", "1"},
        {"percent", "Integer", "", "10%", "1", "\"10%\" is not a whole number.", "1"},
        {"nothing", "Integer", "", "", "1", "\"\" is not a whole number.", "1"},
        {"full-stop grouping", "Integer", "", "1.234", "1",
         "\"1.234\" is not a whole number, and this row holds an integer", "1"},
        {"fraction", "Integer", "", "12.5", "1", "\"12.5\" is not a whole number, and this row holds an integer", "1"},
        {"exponent", "Integer", "", "1e3", "1", "\"1e3\" is not a whole number, and this row holds an integer", "1"},
        {"real", "Real", "", "3.5", "3.5", "", "3.5"},
        {"whole into a real", "Real", "", "3", "3.0", "", "3.0"},
        {"as a large real shows", "Real", "", "1e+21", "1e+21", "", "1e+21"},
        {"as a small real shows", "Real", "", "2e-05", "2e-05", "", "2e-05"},
        {"short exponent", "Real", "", "1e-3", "0.001", "", "0.001"},
        {"capital exponent", "Real", "", "-1E3", "-1000.0", "", "-1000.0"},
        {"no whole part", "Real", "", ".5", "0.5", "", "0.5"},
        {"decimal comma into a real", "Real", "", "0,5", "1.5", "\"0,5\" is not a number.", "1.5"},
        {"comma fraction", "Real", "", "7,25", "1.5", "\"7,25\" is not a number.", "1.5"},
        {"a word into a real", "Real", "", "abc", "1.5", "\"abc\" is not a number.", "1.5"},
        {"two points", "Real", "", "2.5.1", "1.5", "\"2.5.1\" is not a number.", "1.5"},
        {"too large", "Real", "", "1e999", "1.5", "\"1e999\" is beyond the real numbers a property list holds", "1.5"},
        {"too small", "Real", "", "1e-999", "1.5", "\"1e-999\" is beyond the real numbers a property list holds", "1.5"},
        {"not a number, signed", "Real", "", "-nan", "float('nan')", "", "-nan"},
        {"minus zero", "Real", "", "-0", "-0.0", "", "-0.0"},
        {"new real", "", "", "2.5", "2.5", "", "2.5"},
        {"new whole", "", "", "12", "12", "", "12"},
        {"new exponent", "", "", "1e-3", "0.001", "", "0.001"},
        {"new decimal comma", "", "", "2,5", "127", "\"2,5\" is not a number.", "127"},
        {"new real keeps its kind", "", "2.5", "3", "3.0", "", "3.0"},
        {"new whole keeps its kind", "", "12", "2.5", "12",
         "\"2.5\" is not a whole number, and this row holds an integer", "12"},
    };
    // Qt's default goes back however the test ends.
    const std::unique_ptr<const QLocale, void (*)(const QLocale*)> before(new QLocale, [](const QLocale* locale) {
        QLocale::setDefault(*locale);
        delete locale;
    });
    const std::pair<const char*, QLocale> locales[] = {{"C", QLocale::c()},
                                                       {"de_DE", QLocale(QLocale::German, QLocale::Germany)}};
    QJsonArray checks;
    int made = 0;
    for (const auto& [localeName, locale] : locales) {
        SCOPED_TRACE(localeName);
        ASSERT_EQ(locale.decimalPoint(), QLatin1String(localeName == std::string_view("C") ? "." : ","));
        kx::setNumberLocale(locale);
        QLocale::setDefault(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            editor->setDictionary(plist(kTypesFixture, kxtest::plistlib::Format::Binary));
            QString key = c.key;
            if (key.isEmpty()) {
                // Add ▸ Number, then its key typed into the cell that opens.
                key = QStringLiteral("KXReal");
                const embedableDictionaryEditor::NewEntry entry = embedableDictionaryEditor::newEntry("addNumber");
                editor->addItemToRoot(std::uint64_t(quintptr(entry.value.get())), entry.caption);
                auto* keyCell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                ASSERT_NE(keyCell, nullptr) << "the new entry's key opens for typing";
                typeAndCommit(keyCell, key, false);
                ASSERT_GE(rowOf(key), 0);
            }
            const int row = rowOf(key);
            if (!c.first.isEmpty()) {
                QLineEdit* line = openValueCell(row, false);
                ASSERT_NE(line, nullptr);
                typeAndCommit(line, c.first, false);
            }
            resetCounts();
            menus->clear();
            editor->beeps = 0;
            QLineEdit* line = openValueCell(row, false);
            ASSERT_NE(line, nullptr) << "the cell opens for typing";
            typeAndCommit(line, c.typed, false);
            if (c.reason.isEmpty()) {
                EXPECT_EQ(modifiedCount, 1);
                EXPECT_EQ(editor->beeps, 0);
                EXPECT_TRUE(menus->dialogs().isEmpty()) << menus->dialogs().first().message.toStdString();
            } else {
                EXPECT_EQ(modifiedCount, 0);
                EXPECT_EQ(editor->beeps, 1);
                EXPECT_EQ(menus->dialogs().size(), 1) << "the user is told why";
                if (!menus->dialogs().isEmpty()) {
                    EXPECT_TRUE(menus->dialogs().first().message.contains(c.reason))
                        << menus->dialogs().first().message.toStdString();
                }
            }
            EXPECT_EQ(list().cell(row, 1), c.shown);
            const QString file = save(QStringLiteral("number%1.plist").arg(++made), Foundation::NSPropertyListBinaryFormat_v1_0);
            checks.append(QJsonObject{{"name", QStringLiteral("%1:%2").arg(QLatin1String(localeName), QString::fromUtf8(c.name)).replace(' ', '_')},
                                      {"file", file},
                                      {"key", key},
                                      {"element", -1},
                                      {"expected", c.expected}});
        }
    }
    EXPECT_EQ(plistlibMismatches(checks), QStringList());
}

TEST_F(ValueTypesTest, DataShowsItsSizeAgainWhenItsEditIsAbandoned)
{
    editor->setDictionary(plist(kTypesFixture, kxtest::plistlib::Format::Binary));
    const int row = rowOf("Data");
    ASSERT_EQ(list().cell(row, 1), "256 bytes");
    QLineEdit* line = openValueCell(row, false);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), hexOfAllBytes());
    QTest::keyClicks(line, "ff");
    QTest::keyClick(line, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(list().cell(row, 1), "256 bytes");
    EXPECT_EQ(modifiedCount, 0);
    const QString file = save(QStringLiteral("abandoned.plist"), Foundation::NSPropertyListBinaryFormat_v1_0);
    EXPECT_EQ(plistlibMismatches({QJsonObject{
                  {"name", "abandoned"}, {"file", file}, {"key", "Data"}, {"element", -1}, {"expected", "bytes(range(256))"}}}),
              QStringList());
}

} // namespace
