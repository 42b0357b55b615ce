// What the wrap removes from the application: the architectures kept per
// channel (the web list for channel 1, the App Store list for every other
// channel) and the language folders removed. The two architecture lists are
// always stored, an empty text too.
#pragma once

#include "shared/document/DocumentDictionary.h"

class kxdCleaning : public DocumentDictionary {
public:
    // Wraps a stored dictionary as it is; with none, a new one with the
    // default architecture lists and help books protected.
    explicit kxdCleaning(kx::ns::Object* handle = nullptr);

    QString allowedArchitecturesWeb() const { return textValue(QStringLiteral("allowedArchitecturesWeb")); }
    void setAllowedArchitecturesWeb(const QString& text) { setTextAlways(QStringLiteral("allowedArchitecturesWeb"), text); }
    QString allowedArchitecturesAppStore() const { return textValue(QStringLiteral("allowedArchitecturesAppStore")); }
    void setAllowedArchitecturesAppStore(const QString& text)
    {
        setTextAlways(QStringLiteral("allowedArchitecturesAppStore"), text);
    }
    bool languagePacksRemovePartials() const { return booleanValue(QStringLiteral("languagePacksRemovePartials")); }
    void setLanguagePacksRemovePartials(bool on) { setBooleanRule(QStringLiteral("languagePacksRemovePartials"), on); }
    // Codes each between single spaces: " de  fr ".
    QString languagePacksRemoveByCode() const { return textValue(QStringLiteral("languagePacksRemoveByCode")); }
    void setLanguagePacksRemoveByCode(const QString& text) { setTextRule(QStringLiteral("languagePacksRemoveByCode"), text); }
    bool languagePacksProtectAppleHelpBooks() const
    {
        return booleanValue(QStringLiteral("languagePacksProtectAppleHelpBooks"));
    }
    void setLanguagePacksProtectAppleHelpBooks(bool on)
    {
        setBooleanRule(QStringLiteral("languagePacksProtectAppleHelpBooks"), on);
    }

    // The language's name for display ("de.lproj" → "German"); the code
    // without ".lproj" when it names no language.
    static QString languageCodeDisplayName(const QString& code);
    // "pt-BR.lproj" → "pt_BR": the part before the first ".", "-" as "_".
    static QString languageCodeClean(const QString& code);
};
