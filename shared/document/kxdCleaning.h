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
        return value(DocumentSettingsKeys::Cleaning::kAllowedArchitecturesWeb).toString();
    }
    void setAllowedArchitecturesWeb(const QString& text)
    {
        set(DocumentSettingsKeys::Cleaning::kAllowedArchitecturesWeb, text);
    }
    QString allowedArchitecturesAppStore() const
    {
        return value(DocumentSettingsKeys::Cleaning::kAllowedArchitecturesAppStore).toString();
    }
    void setAllowedArchitecturesAppStore(const QString& text)
    {
        set(DocumentSettingsKeys::Cleaning::kAllowedArchitecturesAppStore, text);
    }
    bool languagePacksRemovePartials() const
    {
        return value(DocumentSettingsKeys::Cleaning::kLanguagePacksRemovePartials).toBool();
    }
    void setLanguagePacksRemovePartials(bool on)
    {
        set(DocumentSettingsKeys::Cleaning::kLanguagePacksRemovePartials, on);
    }
    // Codes each between single spaces: " de  fr ".
    QString languagePacksRemoveByCode() const
    {
        return value(DocumentSettingsKeys::Cleaning::kLanguagePacksRemoveByCode).toString();
    }
    void setLanguagePacksRemoveByCode(const QString& text)
    {
        set(DocumentSettingsKeys::Cleaning::kLanguagePacksRemoveByCode, text);
    }
    bool languagePacksProtectAppleHelpBooks() const
    {
        return value(DocumentSettingsKeys::Cleaning::kLanguagePacksProtectAppleHelpBooks).toBool();
    }
    void setLanguagePacksProtectAppleHelpBooks(bool on)
    {
        set(DocumentSettingsKeys::Cleaning::kLanguagePacksProtectAppleHelpBooks, on);
    }

    // The language's name for display ("de.lproj" → "German"); the code
    // without ".lproj" when it names no language.
    static QString languageCodeDisplayName(const QString& code);
    // "pt-BR.lproj" → "pt_BR": the part before the first ".", "-" as "_".
    static QString languageCodeClean(const QString& code);
};
