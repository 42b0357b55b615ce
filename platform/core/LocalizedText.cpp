/*
 * Looks up a text's translation in a process-wide table and falls back to its English form. The
 * static methods fill and clear that table and set the current language, all under one mutex.
 */
#include "platform/core/LocalizedText.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

namespace kx {

namespace {

struct Translations {
    QMutex mutex;
    QHash<QString, QHash<QString, QString>> byLanguage;
    // Empty means the system's language is used.
    QString current;
};

Translations& table()
{
    static Translations t;
    return t;
}

// "de_DE" and "de-DE" both fall back to "de".
QString baseLanguage(const QString& language)
{
    // Looked up for every text shown (the scan asks for one per folder), so no
    // pattern is compiled here.
    for (qsizetype i = 0; i < language.size(); ++i)
        if (language[i] == u'-' || language[i] == u'_')
            return language.left(i);
    return language;
}

} // namespace

QString LocalizedText::text(const QString& language) const
{
    // Must come before the lock: currentLanguage takes the same mutex, which is not recursive.
    const QString wanted = language.isEmpty() ? currentLanguage() : language;
    Translations& t = table();
    QMutexLocker lock(&t.mutex);
    // For "de_DE" the regional texts are tried first, then those of "de", so a regional set need
    // hold only the texts that differ.
    for (const QString& candidate : {wanted, baseLanguage(wanted)}) {
        const auto texts = t.byLanguage.constFind(candidate);
        if (texts == t.byLanguage.cend())
            continue;
        const auto found = texts->constFind(key());
        if (found != texts->cend())
            return *found;
    }
    return english();
}

void LocalizedText::addTranslations(const QString& language, const QHash<QString, QString>& texts)
{
    Translations& t = table();
    QMutexLocker lock(&t.mutex);
    // Merges into the texts already there; a repeated key takes the newer text.
    t.byLanguage[language].insert(texts);
}

void LocalizedText::removeAllTranslations()
{
    Translations& t = table();
    QMutexLocker lock(&t.mutex);
    // The chosen language stays set.
    t.byLanguage.clear();
}

QString LocalizedText::currentLanguage()
{
    Translations& t = table();
    QMutexLocker lock(&t.mutex);
    return t.current.isEmpty() ? QLocale::system().name() : t.current;
}

void LocalizedText::setCurrentLanguage(const QString& language)
{
    Translations& t = table();
    QMutexLocker lock(&t.mutex);
    t.current = language;
}

} // namespace kx
