// What the wrap removes from the application: the architectures kept per
// channel (the web list for channel 1, the App Store list for every other
// channel) and the language folders removed. The two architecture lists are
// always stored, an empty text too.
#pragma once

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"

class kxdCleaning : public DocumentDictionary {
public:
    // Wraps a stored dictionary as it is; with none, a new one with the
    // default architecture lists and help books protected.
    explicit kxdCleaning(kx::ns::Object* handle = nullptr);

    QString allowedArchitecturesWeb() const
    {
        return textValue(DocumentSettingsKeys::Cleaning::kAllowedArchitecturesWeb.key);
    }
    void setAllowedArchitecturesWeb(const QString& text)
    {
        setTextAlways(DocumentSettingsKeys::Cleaning::kAllowedArchitecturesWeb.key, text);
    }
    QString allowedArchitecturesAppStore() const
    {
        return textValue(DocumentSettingsKeys::Cleaning::kAllowedArchitecturesAppStore.key);
    }
    void setAllowedArchitecturesAppStore(const QString& text)
    {
        setTextAlways(DocumentSettingsKeys::Cleaning::kAllowedArchitecturesAppStore.key, text);
    }
    bool languagePacksRemovePartials() const
    {
        return booleanValue(DocumentSettingsKeys::Cleaning::kLanguagePacksRemovePartials.key);
    }
    void setLanguagePacksRemovePartials(bool on)
    {
        setBooleanRule(DocumentSettingsKeys::Cleaning::kLanguagePacksRemovePartials.key, on);
    }
    // Codes each between single spaces: " de  fr ".
    QString languagePacksRemoveByCode() const
    {
        return textValue(DocumentSettingsKeys::Cleaning::kLanguagePacksRemoveByCode.key);
    }
    void setLanguagePacksRemoveByCode(const QString& text)
    {
        setTextRule(DocumentSettingsKeys::Cleaning::kLanguagePacksRemoveByCode.key, text);
    }
    bool languagePacksProtectAppleHelpBooks() const
    {
        return booleanValue(DocumentSettingsKeys::Cleaning::kLanguagePacksProtectAppleHelpBooks.key);
    }
    void setLanguagePacksProtectAppleHelpBooks(bool on)
    {
        setBooleanRule(DocumentSettingsKeys::Cleaning::kLanguagePacksProtectAppleHelpBooks.key, on);
    }

    // The language's name for display ("de.lproj" → "German"); the code
    // without ".lproj" when it names no language.
    static QString languageCodeDisplayName(const QString& code);
    // "pt-BR.lproj" → "pt_BR": the part before the first ".", "-" as "_".
    static QString languageCodeClean(const QString& code);
};
