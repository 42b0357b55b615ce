// Date rows of any year the formats hold, 1 to 9999: shown as they are in
// the file, kept by a save that did not touch them, and typed into a cell.
#include "EditorTestSupport.h"

#include "platform/foundation/Date.h"

#include <QCoreApplication>

#include <cmath>
#include <tuple>

namespace {

using kxtest::EditorTest;

class EditorDatesTest : public EditorTest {};

TEST_F(EditorDatesTest, DatesOfEveryYearAreShownKeptAndTaken)
{
    // The key, the date as python writes it and as it prints it, the cell's text.
    struct Case { const char* key; const char* python; const char* printed; const char* shown; };
    const Case cases[] = {
        {"first", "datetime.datetime(1, 1, 1)", "datetime.datetime(1, 1, 1, 0, 0)", "0001-01-01T00:00:00Z"},
        {"old", "datetime.datetime(1900, 1, 1)", "datetime.datetime(1900, 1, 1, 0, 0)", "1900-01-01T00:00:00Z"},
        {"new", "datetime.datetime(2100, 1, 1, 12, 30, 15)", "datetime.datetime(2100, 1, 1, 12, 30, 15)", "2100-01-01T12:30:15Z"},
        {"last", "datetime.datetime(9999, 12, 31, 23, 59, 59)", "datetime.datetime(9999, 12, 31, 23, 59, 59)", "9999-12-31T23:59:59Z"},
    };
    QStringList entries, stored;
    for (const Case& c : cases) {
        entries << QStringLiteral("'%1': %2").arg(QLatin1String(c.key), QLatin1String(c.python));
        stored << QStringLiteral("'%1': %2").arg(QLatin1String(c.key), QLatin1String(c.printed));
    }
    for (const auto format : {kxtest::plistlib::Format::Xml, kxtest::plistlib::Format::Binary}) {
        SCOPED_TRACE(format == kxtest::plistlib::Format::Xml ? "XML" : "binary");
        editor->setDictionary(plist(QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}'), format));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            const int row = rowOf(QLatin1String(c.key));
            ASSERT_GE(row, 0);
            EXPECT_EQ(list().cell(row, 1), QLatin1String(c.shown));
        }
        QString saved = savedAsPython();
        for (const QString& entry : stored)
            EXPECT_TRUE(saved.contains(entry)) << saved.toStdString();

        // The first and last second of the range, typed over other dates.
        for (const auto& [key, typed, python] : {std::tuple{"old", "0001-01-01T00:00:00Z", "datetime.datetime(1, 1, 1, 0, 0)"},
                                                 std::tuple{"new", "9999-12-31T23:59:59Z", "datetime.datetime(9999, 12, 31, 23, 59, 59)"}}) {
            const int row = rowOf(QLatin1String(key));
            list().setCell(row, 1, QLatin1String(typed));
            editor->cellEdited = true;
            list().Event_CellAction(row, 1);
            EXPECT_EQ(list().cell(row, 1), QLatin1String(typed));
            saved = savedAsPython();
            EXPECT_TRUE(saved.contains(QStringLiteral("'%1': %2").arg(QLatin1String(key), QLatin1String(python))))
                << saved.toStdString();
        }
    }
}

// A date typed with a fraction of a second is taken where the list is saved
// in binary, which holds it, and refused as it is typed where it is saved as
// XML, which does not (rather than shown to the second and refused at Save).
TEST_F(EditorDatesTest, ATypedFractionOfASecondIsRefusedWhereTheListIsSavedAsXml)
{
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "XML" : "binary");
        editor->setSavedAsXml(xml);
        editor->setDictionary(plist(QStringLiteral("{'when': datetime.datetime(2022, 3, 4, 5, 6, 7)}")));
        const int row = rowOf(QStringLiteral("when"));
        ASSERT_GE(row, 0);
        menus->clear();
        list().setCell(row, 1, QStringLiteral("2022-03-04T05:06:07.5Z"));
        editor->cellEdited = true;
        list().Event_CellAction(row, 1);
        QCoreApplication::processEvents();
        if (xml) {
            EXPECT_EQ(list().cell(row, 1), QStringLiteral("2022-03-04T05:06:07Z"));
            ASSERT_EQ(menus->dialogs().size(), 1);
            EXPECT_EQ(menus->dialogs().first().message,
                      QStringLiteral("\"2022-03-04T05:06:07.5Z\" has a fraction of a second, which this property list, "
                                     "saved as XML, cannot hold: type the date to the second."));
            EXPECT_TRUE(savedAsPython().contains(QStringLiteral("'when': datetime.datetime(2022, 3, 4, 5, 6, 7)")));
        } else {
            EXPECT_TRUE(menus->dialogs().isEmpty());
            EXPECT_EQ(list().cell(row, 1), QStringLiteral("2022-03-04T05:06:07.5Z")) << "shown with its fraction";
            const auto* date = dynamic_cast<const kx::ns::Date*>(editor->dictionary()->objectForKey(QStringLiteral("when")));
            ASSERT_NE(date, nullptr);
            const double seconds = date->timeIntervalSinceReferenceDate();
            EXPECT_EQ(seconds - std::floor(seconds), 0.5);
        }
    }
}

} // namespace
