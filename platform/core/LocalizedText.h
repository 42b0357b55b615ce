// Localisable text constants looked up by "Module.kName". Each constant
// carries its English text, which is what a lookup gives when the language
// has no translation of the key. Translations are registered per language
// (as the program loads them); the current language is the system's unless set.
#pragma once

#include <QHash>
#include <QString>

namespace kx {

class LocalizedText {
public:
    constexpr LocalizedText(const char* key, const char* english) : m_key(key), m_english(english) {}

    QString key() const { return QString::fromUtf8(m_key); }
    QString english() const { return QString::fromUtf8(m_english); }
    // The text in the language ("de", "fr", …); empty means the current one.
    QString text(const QString& language = {}) const;
    QString operator()(const QString& language = {}) const { return text(language); }

    // Adds (or replaces) translations of one language: key → text.
    static void addTranslations(const QString& language, const QHash<QString, QString>& texts);
    static void removeAllTranslations();
    static QString currentLanguage();
    static void setCurrentLanguage(const QString& language);   // empty: the system's again

private:
    const char* m_key;
    const char* m_english;
};

} // namespace kx
