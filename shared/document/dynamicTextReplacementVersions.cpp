// The version pair behind "$(bundleVerString)" and "$(bundleVersion)": the
// source application's versions shaped by the document's version-number
// format (0 trims on channels other than the web, 2 is the platform's own
// form, 1 and 3 fill the custom templates), overridden by the document's
// Info.plist values, without stage words for the App Store.
#include "shared/document/dynamicTextReplacement.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/kestrixDocument.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/RuntimeException.h"

#include <QStringList>

#include <array>
#include <cmath>
#include <limits>

namespace {

// The version of a source that has none to give.
const QString kSampleBuild = QStringLiteral("1.0.0.2.300");

// A field as a whole number: text that is no number counts as 0, a fraction
// is cut off.
qint64 wholeNumber(const QString& field)
{
    // Read as a double so that a fraction is accepted before it is cut off: "2.9" gives 2 and "b7"
    // gives 0. The finite test is needed because the conversion also accepts "inf" and "nan".
    bool ok = false;
    const double value = field.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    const double cut = std::trunc(value);
    // The limits are tested before the cast, since casting a double outside the range of qint64 is
    // undefined. The largest qint64 rounds up to 2^63 as a double, which no longer fits, hence
    // ">=" and not ">".
    if (cut >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    if (cut <= double(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    return qint64(cut);
}

// Stages other than 0 to 2 have no word, and callers take the empty text as a sign to add nothing.
QString stageWord(qint64 stage)
{
    switch (stage) {
    case 0: return QStringLiteral("Development");
    case 1: return QStringLiteral("Alpha");
    case 2: return QStringLiteral("Beta");
    default: return QString();
    }
}

// major.minor.revision.stage.build; missing fields are empty.
std::array<QString, 5> versionFields(const QString& version)
{
    // Empty fields are kept so that the positions hold: "1..3" gives "1", "" and "3". Fields after
    // the fifth are dropped.
    const QStringList fields = version.split(QLatin1Char('.'));
    std::array<QString, 5> parts;
    for (qsizetype i = 0; i < 5 && i < fields.size(); ++i)
        parts[size_t(i)] = fields[i];
    return parts;
}

// The short version built from the parts: major.minor, the revision when
// above 0, and the stage word when asked for and the channel is not the App
// Store.
QString shortVersionFromParts(const std::array<qint64, 5>& parts, bool includeStage, quint64 channel)
{
    // Major and minor are written even when 0. The parts 1, 2, 0, 2, 300 give "1.2", or "1.2 Beta"
    // with the stage; with revision 3 the text starts "1.2.3".
    QString text = QString::number(parts[0]) + QLatin1Char('.') + QString::number(parts[1]);
    if (parts[2] > 0)
        text += QLatin1Char('.') + QString::number(parts[2]);
    const QString word = stageWord(parts[3]);
    if (!word.isEmpty() && includeStage && channel != 2)
        text += QLatin1Char(' ') + word;
    return text;
}

QString fillTemplate(const QString& pattern, const std::array<QString, 5>& parts)
{
    QString text = pattern;
    for (int n = 1; n <= 5; ++n) {
        const QString placeholder = QLatin1Char('$') + QString::number(n);
        const qsizetype at = text.indexOf(placeholder);
        if (at < 0)
            continue;
        QString value = parts[size_t(n - 1)];
        qsizetype start = at;
        qsizetype end = at + placeholder.size();
        // At the end of the text this is a null character, which matches neither marker, so the
        // value goes in as it is.
        const QChar marker = end < text.size() ? text.at(end) : QChar();
        if (marker == QLatin1Char('!')) {
            ++end;
            if (value.isEmpty() || value == QLatin1String("0")) {
                // The dot before the placeholder goes along with the value, otherwise "1.2." would
                // be left.
                value.clear();
                if (start > 0 && text.at(start - 1) == QLatin1Char('.'))
                    --start;
            }
        } else if (marker == QLatin1Char('w') || marker == QLatin1Char('W')) {
            ++end;
            // An empty field has to stay empty: wholeNumber() would turn it into 0 and so into
            // "Development".
            if (!value.isEmpty()) {
                const qint64 stage = wholeNumber(value);
                value = stage >= 0 && stage <= 2 ? stageWord(stage) : QString();
            }
            if (value.isEmpty() && start > 0 && text.at(start - 1) == QLatin1Char(' '))
                --start;
        }
        text.replace(start, end - start, value);
    }
    return text.trimmed();
}

} // namespace

void dynamicTextReplacement::formatVersionNumberViaCustomTemplate(const QString& version, const QString& shortTemplate,
                                                                  const QString& buildTemplate, QString& shortVersion,
                                                                  QString& build)
{
    const std::array<QString, 5> parts = versionFields(version);
    shortVersion = fillTemplate(shortTemplate, parts);
    build = fillTemplate(buildTemplate, parts);
    // The order lets each half stand in for the other: one empty result takes the other's text,
    // and only when both templates gave nothing do both become the full version.
    if (build.isEmpty())
        build = shortVersion;
    if (shortVersion.isEmpty())
        shortVersion = build;
    if (shortVersion.isEmpty())
        shortVersion = version;
    if (build.isEmpty())
        build = version;
}

std::pair<QString, QString> dynamicTextReplacement::versionStrings()
{
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        throw kx::NilObjectException(QStringLiteral("dynamicTextReplacement.versionStrings has no document"));

    QString shortVersion;
    // Stays in use without a source application or without its Info dictionary. In format 2 it
    // gives the build "300" and the short version "1.0", with " Beta" added when stages are
    // included outside the App Store.
    QString build = kSampleBuild;
    if (owner->sourceApp) {
        if (const std::shared_ptr<Foundation::NSMutableDictionary> info = owner->sourceApp->info()) {
            shortVersion = info->value(QStringLiteral("CFBundleShortVersionString")).toString();
            build = info->value(QStringLiteral("CFBundleVersion")).toString();
        }
    }

    // Format 0 on channel 1 enters neither branch below, so the source's versions pass unshaped.
    const qint64 format = owner->versionNumberFormat;
    const quint64 channel = owner->channel();
    if (format == 1 || format == 3) {
        // A copy is needed because build is also an output of the call: passed directly, the
        // version would be overwritten before the last fallback reads it.
        const QString version = build;
        formatVersionNumberViaCustomTemplate(version, owner->versionNumberCustomFormat.first,
                                             owner->versionNumberCustomFormat.second, shortVersion, build);
    } else if (format != 0 || channel != 1) {
        const std::array<QString, 5> fields = versionFields(build);
        std::array<qint64, 5> parts{};
        for (size_t i = 0; i < parts.size(); ++i)
            parts[i] = wholeNumber(fields[i]);
        const QString fromParts = shortVersionFromParts(parts, owner->versionNumberIncludeStage, channel);
        if (format == 2) {
            build = QString::number(parts[4]);
            shortVersion = fromParts;
        } else {
            // Format 0 on the other channels: a build "1.2.3.2.300" is cut to "1.2.3". The
            // application's own short version is kept unless it is blank.
            build = QStringLiteral("%1.%2.%3").arg(parts[0]).arg(parts[1]).arg(parts[2]);
            if (shortVersion.trimmed().isEmpty())
                shortVersion = fromParts;
        }
    }

    // Applied after the shaping, so an override wins in each format and is taken literally, but
    // before the App Store step, which also cleans an overridden short version.
    if (const std::shared_ptr<DocumentDictionary> overrides = owner->infoPlist()) {
        if (overrides->hasKey(QStringLiteral("CFBundleShortVersionString")))
            shortVersion = overrides->value(QStringLiteral("CFBundleShortVersionString")).toString();
        if (overrides->hasKey(QStringLiteral("CFBundleVersion")))
            build = overrides->value(QStringLiteral("CFBundleVersion")).toString();
    }

    if (channel == 2) {
        for (const QString& word : {QStringLiteral("Beta"), QStringLiteral("Alpha"), QStringLiteral("Development")}) {
            if (!Tarnkit::containsText(shortVersion, word))
                continue;
            // The word with a space after it goes first, so "Beta 1.2" becomes "1.2" and "Beta2
            // Beta 1" does not keep a double gap. For "1.2 Beta" the second pass leaves a space at
            // the end, which the trim below removes. The build is not changed.
            shortVersion = Tarnkit::replaceAllText(shortVersion, word + QLatin1Char(' '), QString());
            shortVersion = Tarnkit::replaceAllText(shortVersion, word, QString());
        }
        shortVersion = shortVersion.trimmed();
    }
    return {shortVersion, build};
}
