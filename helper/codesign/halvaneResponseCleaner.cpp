#include "helper/codesign/halvaneResponseCleaner.h"

#include "platform/core/Clock.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/LetterCase.h"

#include <cmath>
#include <limits>

namespace {

// The code field as the framework reads a number from text: the whole field,
// blanks around it ignored, or 0 when it is no number; the fraction dropped.
qint64 codeFromField(const QString& field)
{
    bool ok = false;
    const double value = field.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    const double whole = std::trunc(value);
    if (whole >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (whole <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(whole);
}

} // namespace

halvaneResponseCleaner::halvaneResponseCleaner(const QString& text)
    : allData(text)
{
    EOLLength = 1;
    if (!allData.endsWith(kLineEnd))
        allData += kLineEnd;
    length = allData.size();

    const QString first = readLine();
    const qsizetype colon = first.indexOf(u':');
    const QString field = colon < 0 ? first : first.left(colon);
    errorCode = codeFromField(field);
    message = colon < 0 ? QString() : first.mid(colon + 1);
}

QString halvaneResponseCleaner::readLine()
{
    if (eof())
        return {};
    const qsizetype start = qsizetype(llp - 1);
    qsizetype end = allData.indexOf(kLineEnd, start);   // always found: the text ends in one
    // A line end inside a kept name that begins on this line is part of the
    // name: the line goes on after the name.
    for (bool inside = true; inside;) {
        inside = false;
        for (const QString& name : std::as_const(wholeNames)) {
            for (qsizetype at = name.indexOf(kLineEnd); at >= 0 && !inside; at = name.indexOf(kLineEnd, at + 1)) {
                const qsizetype begins = end - at;
                if (begins >= start && QStringView(allData).mid(begins).startsWith(name)) {
                    // Past the name, so each turn moves on; a name that ends
                    // the text ends the line with its own last line end.
                    const qsizetype after = allData.indexOf(kLineEnd, begins + name.size());
                    if (after < 0) {
                        end = allData.size() - 1;
                        break;
                    }
                    end = after;
                    inside = true;
                }
            }
            if (inside)
                break;
        }
    }
    llp = qint64(end) + EOLLength + 1;
    return allData.mid(start, end - start);
}

void halvaneResponseCleaner::keepWhole(const QStringList& names)
{
    wholeNames.clear();
    for (const QString& name : names)
        if (name.contains(kLineEnd))
            wholeNames << name;
}


QString halvaneResponseCleaner::summary(double startTicks) const
{
    const double seconds = (kx::Clock::current().ticks() - startTicks) / 60.0;
    return QString::number(errorCode) + QStringLiteral(" : ") + message + QStringLiteral(" : ")
           + Tarnkit::formatTimeDuration(seconds, 3);
}

QStringList halvaneResponseCleaner::signedReportOrder(QStringList items, const QString& rootPath, const QString& rootName)
{
    if (items.isEmpty())
        return items;
    QString last = items.takeLast();
    if (Tarnkit::sameText(last, rootPath + rootName))
        last = rootName;
    items.sort();
    items.prepend(last);
    return items;
}
