#include "helper/scan/halvaneCodesigningOptions.h"

#include "shared/kit/BitMasks.h"
#include "shared/kit/KitStartup.h"

namespace {

// The value between double quotes as a shell reads it back unchanged.
QString doubleQuoted(const QString& value)
{
    QString quoted;
    quoted.reserve(value.size() + 2);
    quoted += u'"';
    for (const QChar c : value) {
        if (c == u'"' || c == u'$' || c == u'`' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

} // namespace

halvaneCodesigningOptions::halvaneCodesigningOptions()
{
    setToDefault();
}

void halvaneCodesigningOptions::setToDefault()
{
    mbaseArguments = {QStringLiteral("-vvvv"), QStringLiteral("-f")};
    shortenedProperties = kOptionReplace;
}

void halvaneCodesigningOptions::addArgument(const QString& argument)
{
    mbaseArguments.append(argument);
}

void halvaneCodesigningOptions::setIdentity(const QString& value)
{
    midentity = value;
    mbaseArguments.append(QStringLiteral("-s ") + doubleQuoted(value));
}

void halvaneCodesigningOptions::setHardenRuntime(bool value)
{
    if (!value || !Tarnkit::operatingSystemIsAtLeastVersion(10, 13, 6))
        return;
    mhardenRuntime = true;
    mbaseArguments.append(QStringLiteral("-o runtime"));
    shortenedProperties = qint64(Tarnkit::setBit(quint64(shortenedProperties), kOptionHardenRuntime, true));
}

void halvaneCodesigningOptions::setLibraryValidation(bool value)
{
    mlibraryValidation = value;
    if (!value)
        return;
    mbaseArguments.append(QStringLiteral("-o library"));
    shortenedProperties = qint64(Tarnkit::setBit(quint64(shortenedProperties), kOptionLibraryValidation, true));
}

void halvaneCodesigningOptions::setPrefix(const QString& value)
{
    mprefix = value;
    if (value.isEmpty())
        return;
    mbaseArguments.append(QStringLiteral("--prefix=") + doubleQuoted(value));
    shortenedProperties = qint64(Tarnkit::setBit(quint64(shortenedProperties), kOptionPrefix, true));
}

void halvaneCodesigningOptions::setTestRun(bool value)
{
    mtestRun = value;
    if (!value)
        return;
    mbaseArguments.append(QStringLiteral("--dryrun"));
    shortenedProperties = qint64(Tarnkit::setBit(quint64(shortenedProperties), kOptionTestRun, true));
}

void halvaneCodesigningOptions::setReplaceSignature(replacementOptions value)
{
    mreplaceSignature = value;
    if (value != replaceContinue)
        return;
    for (qsizetype i = mbaseArguments.size() - 1; i >= 0; --i)
        if (mbaseArguments.at(i) == QLatin1String("-f"))
            mbaseArguments.removeAt(i);
    shortenedProperties = qint64(Tarnkit::setBit(quint64(shortenedProperties), kOptionReplace, false));
    mbaseArguments.append(QStringLiteral("--continue"));
}

QString halvaneCodesigningOptions::shellEncode(const QString& text)
{
    QString encoded;
    encoded.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'/' || u == u'.' || u == u'_' || u >= 0x80;
        if (plain) {
            encoded += c;
        } else if (u == u'\n') {
            // A backslash cannot protect a line feed; single quotes can.
            encoded += QStringLiteral("'\n'");
        } else {
            encoded += u'\\';
            encoded += c;
        }
    }
    return encoded;
}
