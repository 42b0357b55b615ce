// The update preferences: one dictionary in the user defaults, each setting
// a key of it.

#include "app/core/update/TLUpdateEngineV9.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"

// Never gives null: without a stored record the caller gets a new empty dictionary, which is not
// saved until setPreferences writes it.
kx::ns::Ref<kx::ns::Dictionary> TLUpdateEngineV9::preferences()
{
    auto record = kx::ns::UserDefaults::standard().dictionaryForKey(QString::fromLatin1(kPreferencesKey));
    return record ? record : kx::ns::Dictionary::makeMutable();
}

void TLUpdateEngineV9::setPreferences(const kx::ns::Ref<kx::ns::Dictionary>& record)
{
    (void)kx::ns::UserDefaults::standard().setObject(record, QString::fromLatin1(kPreferencesKey));
}

// A dictionary read from the user defaults is not to be changed in place, so edits are made on
// this copy.
kx::ns::Ref<kx::ns::Dictionary> TLUpdateEngineV9::mutablePreferences()
{
    return kx::ns::refCast<kx::ns::Dictionary>(preferences()->mutableCopy());
}

// Reads the whole record, changes one key and writes the whole record back, so the other settings
// survive. A null value removes the key, which the getters then treat as unset.
void TLUpdateEngineV9::storePreference(const QString& key, const kx::ns::Ref<kx::ns::Object>& value)
{
    auto record = mutablePreferences();
    if (value)
        record->setObject(value, key);
    else
        record->removeObjectForKey(key);
    setPreferences(record);
}

QString TLUpdateEngineV9::preferenceText(const QString& key)
{
    return preferences()->stringValueForKey(key);
}

int TLUpdateEngineV9::frequency()
{
    // Without a stored number the frequency is weekly.
    const auto number = kx::ns::refCast<kx::ns::Number>(preferences()->objectForKey(QStringLiteral("frequency")));
    return number ? int(number->longLongValue()) : weekly;
}

void TLUpdateEngineV9::setFrequency(int value)
{
    storePreference(QStringLiteral("frequency"), kx::ns::Number::withInteger(value));
}

std::optional<kx::DateTime> TLUpdateEngineV9::lastUpdateCheck()
{
    const QString text = preferenceText(QStringLiteral("lastUpdateCheck"));
    if (text.isEmpty())
        return std::nullopt;
    // A text that is no date-time reads as no check yet.
    return kx::DateTime::fromSQLDateTime(text);
}

void TLUpdateEngineV9::setLastUpdateCheck(const kx::DateTime& date)
{
    // The stored text carries no time zone, so the date is rebuilt from its moment in time before
    // it is written as text.
    kx::DateTime local = kx::DateTime::fromMSecsSinceEpoch(date.msecsSinceEpoch());
    storePreference(QStringLiteral("lastUpdateCheck"), kx::ns::String::make(local.sqlDateTime()));
}

bool TLUpdateEngineV9::showPrereleases()
{
    // The getter and the setter have to use exactly this key; changing its spelling would lose the
    // choices already stored.
    const auto number = kx::ns::refCast<kx::ns::Number>(preferences()->objectForKey(QStringLiteral("showPreleases")));
    return number && number->boolValue();
}

void TLUpdateEngineV9::setShowPrereleases(bool value)
{
    storePreference(QStringLiteral("showPreleases"), kx::ns::Number::withBool(value));
}

QString TLUpdateEngineV9::ignoreUpdateID()
{
    return preferenceText(QStringLiteral("ignoreUpdateID"));
}

void TLUpdateEngineV9::setIgnoreUpdateID(const QString& value)
{
    addToLog(QStringLiteral("TLUpdateEngineV9.ignoreUpdateID.Set ") + value);
    // Blank text removes the key, so nothing is ignored any more; other text is stored as given,
    // without trimming.
    storePreference(QStringLiteral("ignoreUpdateID"),
                    value.trimmed().isEmpty() ? kx::ns::Ref<kx::ns::Object>() : kx::ns::String::make(value));
}

void TLUpdateEngineV9::setDownloadedFile(const kx::FileItem& file)
{
    // The member serves the running program, while the stored path outlasts it. An empty file
    // clears both.
    mdownloadedFile = file;
    storePreference(QStringLiteral("lastDownloadedFile"),
                    file ? kx::ns::String::make(file.urlPath()) : kx::ns::Ref<kx::ns::Object>());
}
