/*
 * Checks that the values of a parsed feed have the kinds and forms that the matching code relies
 * on. Each check returns the text of the first problem it finds, or nothing when the shape is
 * right. Missing keys mostly pass, because the engine decides what a missing key means. The two
 * parsers for dates and system versions serve both the checks and the later comparisons, so a text
 * accepted here can be parsed again there.
 */
#include "app/core/update/UpdateFeedShape.h"

#include "platform/core/DateTime.h"

#include <QRegularExpression>

namespace UpdateFeedShape {

namespace {

bool isText(const kx::Variant& v)
{
    return v.kind() == kx::Variant::String;
}

// Only the integer kinds count: a text such as "9" or a number held as a floating-point value is
// refused.
bool isWholeNumber(const kx::Variant& v)
{
    return v.kind() == kx::Variant::Int32 || v.kind() == kx::Variant::Int64;
}

QString itemText(int position)
{
    return QStringLiteral("Item %1: ").arg(position);
}

} // namespace

std::optional<double> gmtSeconds(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // The offset 0.0 reads the text as GMT. Writing the date back and comparing shows whether the
    // reader had to adjust a day or an hour that does not exist.
    const auto date = kx::DateTime::fromSQLDateTime(text, 0.0);
    if (!date || date->sqlDateTime() != text)   // 2026-02-30 and the like
        return std::nullopt;
    return date->totalSeconds();
}

std::optional<std::array<qint64, 3>> systemVersion(const QString& text)
{
    // At most nine digits a part keeps each number well inside 64 bits, so the conversions below
    // cannot overflow.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,9})(?:\\.(\\d{1,9}))?(?:\\.(\\d{1,9}))?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // A group that did not take part is empty and converts to 0, so "12.3" gives 12, 3, 0.
    return std::array<qint64, 3>{match.captured(1).toLongLong(), match.captured(2).toLongLong(),
                                 match.captured(3).toLongLong()};
}

std::optional<QString> checkBundleIdentifier(const kx::JSONItem& document)
{
    if (document.hasKey(QStringLiteral("bundleIdentifier")) && !isText(document.value(QStringLiteral("bundleIdentifier"))))
        return QStringLiteral("The \"bundleIdentifier\" key is not a text");
    return std::nullopt;
}

std::optional<QString> checkFormat(const kx::JSONItem& document)
{
    if (document.hasKey(QStringLiteral("f")) && !isWholeNumber(document.value(QStringLiteral("f"))))
        return QStringLiteral("The \"f\" key is not a whole number");
    return std::nullopt;
}

std::optional<QString> checkItems(const kx::JSONItem& document)
{
    if (!document.hasKey(QStringLiteral("items")))
        return std::nullopt;
    const kx::Variant items = document.value(QStringLiteral("items"));
    if (!items.isJSONItem() || !items.toJSONItem().isArray())
        return QStringLiteral("The \"items\" key is not a list");
    return std::nullopt;
}

// The kinds are checked first, since the later steps convert the values to numbers, dates and
// versions. A missing key is left to the matching loop, which rejects that item alone instead of
// the whole feed.
std::optional<QString> checkItem(const kx::Variant& value, int position)
{
    if (!value.isJSONItem() || !value.toJSONItem().isObject())
        return QStringLiteral("Item %1 is not an object").arg(position);
    const kx::JSONItem item = value.toJSONItem();

    for (const char* key : {"h", "v", "i", "d", "b", "dmb", "m", "x", "u"}) {
        const QString name = QString::fromLatin1(key);
        if (item.hasKey(name) && !isText(item.value(name)))
            return itemText(position) + QStringLiteral("the \"%1\" key is not a text").arg(name);
    }
    for (const char* key : {"t", "c", "s"}) {
        const QString name = QString::fromLatin1(key);
        if (item.hasKey(name) && !isWholeNumber(item.value(name)))
            return itemText(position) + QStringLiteral("the \"%1\" key is not a whole number").arg(name);
    }
    for (const char* key : {"c", "s"}) {
        const QString name = QString::fromLatin1(key);
        if (item.hasKey(name) && item.value(name).toInt64() < 0)
            return itemText(position) + QStringLiteral("the \"%1\" key is a negative size").arg(name);
    }
    // A tag that is not JSON, or an empty object, passes here and costs only its own item later.
    // An object with entries, or a list holding something other than texts, refuses the feed.
    if (item.hasKey(QStringLiteral("a"))) {
        const kx::Variant a = item.value(QStringLiteral("a"));
        if (a.isJSONItem()) {
            const kx::JSONItem list = a.toJSONItem();
            if (list.isObject() && list.count() > 0)
                return itemText(position) + QStringLiteral("the \"a\" key is not a list");
            if (list.isArray())
                for (int i = 0; i < list.count(); ++i)
                    if (!isText(list.valueAt(i)))
                        return itemText(position) + QStringLiteral("the \"a\" key holds something other than texts");
        }
    }
    // The matching loop dereferences the results for b and dmb unchecked, so this test must cover
    // them.
    for (const char* key : {"d", "b", "dmb"}) {
        const QString name = QString::fromLatin1(key);
        if (item.hasKey(name) && !gmtSeconds(item.value(name).toString()))
            return itemText(position)
                   + QStringLiteral("the \"%1\" key is not a date and time (YYYY-MM-DD HH:MM:SS)").arg(name);
    }
    for (const char* key : {"m", "x"}) {
        const QString name = QString::fromLatin1(key);
        if (item.hasKey(name) && !systemVersion(item.value(name).toString()))
            return itemText(position) + QStringLiteral("the \"%1\" key is not a system version").arg(name);
    }
    // The one key whose absence is refused here: the notes add s to c to state the space needed.
    if (item.lookup(QStringLiteral("c"), 0).toInt64() > 0 && !item.hasKey(QStringLiteral("s")))
        return itemText(position) + QStringLiteral("the \"s\" key is missing while \"c\" is above 0");
    return std::nullopt;
}

} // namespace UpdateFeedShape
