#include "helper/scan/halvaneCodesigningOptions.h"

#include "helper/scan/CodesignCommand.h"

#include "shared/kit/BitMasks.h"
#include "shared/kit/KitStartup.h"

using kxhelper::CodesignArgument;

halvaneCodesigningOptions::halvaneCodesigningOptions()
{
    setToDefault();
}

void halvaneCodesigningOptions::setToDefault()
{
    mbaseArguments = {CodesignArgument::word(QStringLiteral("-vvvv")), CodesignArgument::word(QStringLiteral("-f"))};
    shortenedProperties = kOptionReplace;
}

void halvaneCodesigningOptions::addArgument(const QString& argument)
{
    mbaseArguments.append(CodesignArgument::shellText(argument));
}

void halvaneCodesigningOptions::setIdentity(const QString& value)
{
    midentity = value;
    mbaseArguments.append(CodesignArgument::quotedValue(QStringLiteral("-s"), value));
}

void halvaneCodesigningOptions::setHardenRuntime(bool value)
{
    if (!value || !Tarnkit::operatingSystemIsAtLeastVersion(10, 13, 6))
        return;
    mhardenRuntime = true;
    mbaseArguments.append(CodesignArgument::plainValue(QStringLiteral("-o"), QStringLiteral("runtime")));
    shortenedProperties = qint64(Tarnkit::setBit(quint64(shortenedProperties), kOptionHardenRuntime, true));
}

void halvaneCodesigningOptions::setLibraryValidation(bool value)
{
    mlibraryValidation = value;
    if (!value)
        return;
    mbaseArguments.append(CodesignArgument::plainValue(QStringLiteral("-o"), QStringLiteral("library")));
    shortenedProperties = qint64(Tarnkit::setBit(quint64(shortenedProperties), kOptionLibraryValidation, true));
}

void halvaneCodesigningOptions::setPrefix(const QString& value)
{
    mprefix = value;
    if (value.isEmpty())
        return;
    mbaseArguments.append(CodesignArgument::joinedQuotedValue(QStringLiteral("--prefix"), value));
    shortenedProperties = qint64(Tarnkit::setBit(quint64(shortenedProperties), kOptionPrefix, true));
}

void halvaneCodesigningOptions::setTestRun(bool value)
{
    mtestRun = value;
    if (!value)
        return;
    mbaseArguments.append(CodesignArgument::word(QStringLiteral("--dryrun")));
    shortenedProperties = qint64(Tarnkit::setBit(quint64(shortenedProperties), kOptionTestRun, true));
}

void halvaneCodesigningOptions::setReplaceSignature(replacementOptions value)
{
    mreplaceSignature = value;
    if (value != replaceContinue)
        return;
    for (qsizetype i = mbaseArguments.size() - 1; i >= 0; --i)
        if (mbaseArguments.at(i).text() == QLatin1String("-f"))
            mbaseArguments.removeAt(i);
    shortenedProperties = qint64(Tarnkit::setBit(quint64(shortenedProperties), kOptionReplace, false));
    mbaseArguments.append(CodesignArgument::word(QStringLiteral("--continue")));
}

QString halvaneCodesigningOptions::shellEncode(const QString& text)
{
    return kxhelper::shellEncoded(text);
}

QStringList halvaneCodesigningOptions::baseArguments() const
{
    QStringList texts;
    texts.reserve(mbaseArguments.size());
    for (const CodesignArgument& argument : mbaseArguments)
        texts << argument.text();
    return texts;
}
