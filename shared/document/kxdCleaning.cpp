#include "shared/document/kxdCleaning.h"

#include <QLocale>

kxdCleaning::kxdCleaning(kx::ns::Object* handle) : DocumentDictionary(handle)
{
    if (handle)
        return;
    setAllowedArchitecturesWeb(QStringLiteral("i386 x86_64 arm64"));
    setAllowedArchitecturesAppStore(QStringLiteral("x86_64 arm64"));
    setLanguagePacksRemovePartials(false);
    setLanguagePacksProtectAppleHelpBooks(true);
}

QString kxdCleaning::languageCodeDisplayName(const QString& code)
{
    QString identifier = code;
    const int lproj = identifier.indexOf(QStringLiteral(".lproj"));
    if (lproj >= 0)
        identifier.remove(lproj, 6);
    // Qt's locale names take "_" between language and region, as the system's
    // identifiers do; a text that names no language falls back to the code.
    const QString normalized = QString(identifier).replace(QLatin1Char('-'), QLatin1Char('_'));
    const QLocale locale(normalized);
    const QString languagePart = normalized.section(QLatin1Char('_'), 0, 0);
    if (locale.language() == QLocale::C || languagePart.isEmpty()
        || QLocale::codeToLanguage(languagePart) == QLocale::AnyLanguage)
        return identifier;
    QString name = QLocale::languageToString(locale.language());
    if (normalized.contains(QLatin1Char('_')) && locale.territory() != QLocale::AnyTerritory)
        name += QStringLiteral(" (%1)").arg(QLocale::territoryToString(locale.territory()));
    return name.isEmpty() ? identifier : name;
}

QString kxdCleaning::languageCodeClean(const QString& code)
{
    QString clean = code;
    const int dot = clean.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        clean.truncate(dot);
    return clean.replace(QLatin1Char('-'), QLatin1Char('_'));
}
