/*
 * Fills text tokens by running one text through a chain of replacement steps, each working on the
 * result of the step before. The two public entry points first set useXMLEncoding and then choose
 * the wrapped application or the document as the source of values; smartReplace() does the
 * inserting for both and reads that flag. The flag keeps its value between calls, so a direct call
 * of one of the two replaceFrom methods encodes or not as the last entry point left it.
 * Architecture lists are reduced to one word by the helpers at the top.
 */
#include "shared/document/dynamicTextReplacement.h"

#include "shared/document/DocumentCertificate.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/kestrixDocument.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/RuntimeException.h"

#include <QStringList>

namespace {

// One handler serves the whole process, whichever replacer runs. Being a local static, it is built
// at its first use and does not depend on the order in which other files set up their globals.
std::function<void()>& missingSourceHandler()
{
    static std::function<void()> handler;
    return handler;
}

const QString kAppleWWDRIssuer = QStringLiteral("Apple Worldwide Developer Relations Certification Authority");

// A dictionary's value as text; empty when there is no dictionary or no key.
QString textOf(const Foundation::NSDictionary* dictionary, const QString& key)
{
    return dictionary ? dictionary->value(key).toString() : QString();
}

// Presence is what counts here, not content: a key with an empty text still answers true, and
// callers use that to let an empty override win.
bool hasKey(const Foundation::NSDictionary* dictionary, const QString& key)
{
    return dictionary && dictionary->hasKey(key);
}

QStringList architectureFields(const QString& architectures)
{
    // Empty parts are skipped, so doubled or outer spaces do not produce a nameless architecture.
    return architectures.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The word for a list of kept architectures: none is an error, several make
// a universal binary.
QString architectureWord(const QString& kept)
{
    if (kept.isEmpty())
        return QStringLiteral("ARCHERROR");
    // A space is the sign of more than one name: "x86_64 arm64" gives "UB", while "arm64" is
    // returned as it is.
    if (kept.contains(QLatin1Char(' ')))
        return QStringLiteral("UB");
    return kept;
}

// The allowed architectures of the channel: the web list for channel 1, the
// App Store list for every other channel (internal releases included), the
// same rule that the helper applies when it thins the executables.
QString allowedArchitectures(kestrixDocument& owner)
{
    const std::shared_ptr<kxdCleaning> cleaning = owner.cleaning();
    if (!cleaning)
        throw kx::NilObjectException(QStringLiteral("dynamicTextReplacement: the document has no cleaning section"));
    return owner.channel() == 1 ? cleaning->allowedArchitecturesWeb() : cleaning->allowedArchitecturesAppStore();
}

// Keeps the source's own order, not that of the allowed list. With the source "x86_64 arm64" and
// only "arm64" allowed the result is "arm64"; when nothing matches, the full list comes back, so
// the result is empty only for a source that reports no architectures.
QString keptArchitectures(kestrixDocument& owner)
{
    if (!owner.sourceApp)
        throw kx::NilObjectException(QStringLiteral("dynamicTextReplacement: the document has no source application"));
    const QString allowed = allowedArchitectures(owner);
    const QStringList all = architectureFields(owner.sourceApp->CPUArchitectures());
    QStringList kept;
    for (const QString& field : all)
        if (Tarnkit::containsText(allowed, field))
            kept.append(field);
    return (kept.isEmpty() ? all : kept).join(QLatin1Char(' '));
}

QString yearText(const kx::DateTime& date)
{
    // Pads to four digits with zeros, so the year 987 would read "0987".
    return QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString xmlEncoded(QString value)
{
    // "&" first, so that the entities put in later are not encoded again.
    value.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    // Both kinds of quotes are encoded too, so that a value can stand inside an attribute
    // whichever quote encloses it.
    value.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    value.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    value.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    value.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return value;
}

} // namespace

// The date is taken once, so a replacer that lives over New Year goes on writing the old year
// until currentDate is assigned again.
dynamicTextReplacement::dynamicTextReplacement() : currentDate(kx::DateTime::now())
{
}

std::shared_ptr<kestrixDocument> dynamicTextReplacement::document() const
{
    // The weak link yields null once the document is gone, so callers have to test the result.
    return m_ownedDocument ? m_ownedDocument : mDocument.lock();
}

void dynamicTextReplacement::setDocument(const std::shared_ptr<kestrixDocument>& newDocument, bool owning)
{
    // Passing owning as false also lets go of a document held strongly before. The weak link is
    // set in both cases, but document() looks at the strong one first.
    m_ownedDocument = owning ? newDocument : nullptr;
    mDocument = newDocument;
}

void dynamicTextReplacement::setMissingSourceHandler(std::function<void()> handler)
{
    missingSourceHandler() = std::move(handler);
}

QString dynamicTextReplacement::replace(const QString& text, const QString& architectures)
{
    // Has to be cleared here, because an earlier replaceWithXMLEncoding() leaves it set and
    // entities would then end up in plain text.
    useXMLEncoding = false;
    if (wrappedApplication)
        return replaceFromWrappedApplication(text, architectures);
    return replaceFromDocument(text, architectures);
}

QString dynamicTextReplacement::replaceWithXMLEncoding(const QString& text)
{
    useXMLEncoding = true;
    // The empty architectures argument makes "$(bundleArch)" take the word computed from the
    // source.
    if (wrappedApplication)
        return replaceFromWrappedApplication(text, QString());
    return replaceFromDocument(text, QString());
}

bool dynamicTextReplacement::needsReplacing(const QString& text) const
{
    // Looks for the opening characters only, so an unknown token such as "$(other)" also answers
    // true, and replace() may then return the text unchanged.
    return text.contains(QLatin1String("$(")) || text.contains(QLatin1String("${"));
}

QString dynamicTextReplacement::smartReplace(const QString& text, const QString& token, const QString& value) const
{
    const QString spacedToken = QLatin1Char(' ') + token;
    // With a blank value, "App $(minOS) Setup" becomes "App Setup" instead of keeping two spaces.
    // The spaced form goes first; the second pass then removes occurrences that had no space
    // before them, as in "($(minOS))", which leaves "()".
    if (value.trimmed().isEmpty() && Tarnkit::containsText(text, spacedToken)) {
        const QString withoutSpaced = Tarnkit::replaceAllText(text, spacedToken, QString());
        return Tarnkit::replaceAllText(withoutSpaced, token, QString());
    }
    // Only the value is encoded, never the surrounding text, whose own XML markup must survive.
    // The characters "$", "(" and ")" are not touched by the encoding, so a token inside an
    // inserted value can still be found by a later step.
    return Tarnkit::replaceAllText(text, token, useXMLEncoding ? xmlEncoded(value) : value);
}

QString dynamicTextReplacement::replaceFromDocument(const QString& text, const QString& architectures)
{
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        throw kx::NilObjectException(QStringLiteral("dynamicTextReplacement.replaceFromDocument has no document"));
    // May be null; hasKey() and textOf() then answer as for an empty dictionary.
    const std::shared_ptr<DocumentDictionary> overrides = owner->infoPlist();
    QString result = text;

    if (Tarnkit::containsText(result, QStringLiteral("$(dateYear)")))
        result = smartReplace(result, QStringLiteral("$(dateYear)"), yearText(currentDate));
    if (Tarnkit::containsText(result, QStringLiteral("${year}")))
        result = smartReplace(result, QStringLiteral("${year}"), yearText(currentDate));
    // The publisher and minimum-system tokens are looked for in their exact form only.
    if (hasKey(overrides.get(), QStringLiteral("TWKXPublisherName")) && result.contains(QStringLiteral("$(publisher)")))
        result = smartReplace(result, QStringLiteral("$(publisher)"), textOf(overrides.get(), QStringLiteral("TWKXPublisherName")));

    // Must come after the publisher step, because a new document's publisher name is itself
    // "$(certDeveloperName)". With a team named "Team A" in 2024, "©$(dateYear) $(publisher)"
    // becomes "©2024 $(publisher)", then "©2024 $(certDeveloperName)" and at last "©2024 Team A".
    // Without a team these three tokens stay.
    const std::shared_ptr<kxdCodeSigning> codesigning = owner->codesigning();
    if (const std::shared_ptr<DocumentSigningTeam> team = codesigning ? codesigning->team() : nullptr) {
        if (Tarnkit::containsText(result, QStringLiteral("$(teamID)")))
            result = smartReplace(result, QStringLiteral("$(teamID)"), team->ID());
        if (Tarnkit::containsText(result, QStringLiteral("$(certTeamID)")))
            result = smartReplace(result, QStringLiteral("$(certTeamID)"), team->ID());
        if (Tarnkit::containsText(result, QStringLiteral("$(certDeveloperName)")))
            result = smartReplace(result, QStringLiteral("$(certDeveloperName)"), team->name());
    }
    if (Tarnkit::containsText(result, QStringLiteral("$(channel)")))
        result = smartReplace(result, QStringLiteral("$(channel)"), owner->channelNameShort());

    const std::shared_ptr<DocumentSourceApplication> source = owner->sourceApp;
    // Called even when the text holds no token that needs the application.
    if (!source && missingSourceHandler())
        missingSourceHandler()();

    // Needs only the document's overrides, so it is filled before the return for a missing source.
    // An absent key gives an empty value, which removes the token.
    if (result.contains(QStringLiteral("$(minOS)")))
        result = smartReplace(result, QStringLiteral("$(minOS)"), textOf(overrides.get(), QStringLiteral("LSMinimumSystemVersion")));
    if (!source)
        return result;

    if (Tarnkit::containsText(result, QStringLiteral("$(bundleName)")))
        result = smartReplace(result, QStringLiteral("$(bundleName)"), source->name());
    if (Tarnkit::containsText(result, QStringLiteral("$(bundleID)"))) {
        // An override that is present but empty still wins over the source's identifier and makes
        // the token disappear.
        const QString identifier = hasKey(overrides.get(), QStringLiteral("CFBundleIdentifier"))
                                       ? textOf(overrides.get(), QStringLiteral("CFBundleIdentifier"))
                                       : source->identifier();
        result = smartReplace(result, QStringLiteral("$(bundleID)"), identifier);
    }
    if (Tarnkit::containsText(result, QStringLiteral("$(bundleVerString)"))
        || Tarnkit::containsText(result, QStringLiteral("$(bundleVersion)"))) {
        // Both versions come from one computation, done only when at least one of the tokens
        // occurs; replacing the token that is absent changes nothing.
        const std::pair<QString, QString> versions = versionStrings();
        result = smartReplace(result, QStringLiteral("$(bundleVerString)"), versions.first);
        result = smartReplace(result, QStringLiteral("$(bundleVersion)"), versions.second);
    }
    // The word is worked out only when the token occurs and the caller gave none. That matters
    // because the computation raises when the document has no cleaning section.
    if (Tarnkit::containsText(result, QStringLiteral("$(bundleArch)")))
        result = smartReplace(result, QStringLiteral("$(bundleArch)"),
                              architectures.isEmpty() ? documentArchitectureWord(*owner) : architectures);
    return result;
}

QString dynamicTextReplacement::documentArchitectureWord(kestrixDocument& owner)
{
    // The word describes what the channel keeps, not what the source contains: a source "x86_64
    // arm64" gives "UB" when the list allows both and "arm64" when it allows only that one.
    return architectureWord(keptArchitectures(owner));
}

QString dynamicTextReplacement::replaceFromWrappedApplication(const QString& text, const QString& architectures)
{
    const std::shared_ptr<DocumentSourceApplication> application = wrappedApplication;
    if (!application)
        throw kx::NilObjectException(QStringLiteral("dynamicTextReplacement.replaceFromWrappedApplication has no application"));
    // An application without an Info dictionary reads as an empty one.
    const std::shared_ptr<Foundation::NSMutableDictionary> info = application->info();
    QString result = text;

    if (Tarnkit::containsText(result, QStringLiteral("$(dateYear)")))
        result = smartReplace(result, QStringLiteral("$(dateYear)"), yearText(currentDate));
    if (Tarnkit::containsText(result, QStringLiteral("${year}")))
        result = smartReplace(result, QStringLiteral("${year}"), yearText(currentDate));
    if (hasKey(info.get(), QStringLiteral("TWKXPublisherName")) && result.contains(QStringLiteral("$(publisher)")))
        result = smartReplace(result, QStringLiteral("$(publisher)"), textOf(info.get(), QStringLiteral("TWKXPublisherName")));

    // The certificate is asked for only when a token needs it.
    const bool wantsCertificate = Tarnkit::containsText(result, QStringLiteral("$(teamID)"))
                                  || Tarnkit::containsText(result, QStringLiteral("$(certTeamID)"))
                                  || Tarnkit::containsText(result, QStringLiteral("$(certDeveloperName)"))
                                  || Tarnkit::containsText(result, QStringLiteral("$(channel)"));
    // Without a certificate the team, developer and channel tokens stay in the text. Here the
    // channel is read from the signature, not from the document's setting.
    if (const std::shared_ptr<DocumentCertificate> certificate = wantsCertificate ? application->signingCertificate() : nullptr) {
        if (Tarnkit::containsText(result, QStringLiteral("$(teamID)")))
            result = smartReplace(result, QStringLiteral("$(teamID)"), certificate->subjectOrganizationalUnit());
        if (Tarnkit::containsText(result, QStringLiteral("$(certTeamID)")))
            result = smartReplace(result, QStringLiteral("$(certTeamID)"), certificate->subjectOrganizationalUnit());
        if (Tarnkit::containsText(result, QStringLiteral("$(certDeveloperName)")))
            result = smartReplace(result, QStringLiteral("$(certDeveloperName)"), certificate->subjectOrganization());
        if (Tarnkit::containsText(result, QStringLiteral("$(channel)"))) {
            // Stands for any certificate that the Apple authority named above did not issue; the
            // signing status is looked at only for that issuer. "Website", "App Store" and
            // "Internal" are the same words that channelNameShort() gives in document mode, while
            // "Unknown" occurs only here.
            QString channel = QStringLiteral("Website");
            if (Tarnkit::sameText(certificate->issuedBy(), kAppleWWDRIssuer)) {
                switch (certificate->codesignStatus()) {
                case 2: channel = QStringLiteral("App Store"); break;
                case 3: channel = QStringLiteral("Internal"); break;
                default: channel = QStringLiteral("Unknown"); break;
                }
            }
            result = smartReplace(result, QStringLiteral("$(channel)"), channel);
        }
    }

    if (result.contains(QStringLiteral("$(minOS)")))
        result = smartReplace(result, QStringLiteral("$(minOS)"), textOf(info.get(), QStringLiteral("LSMinimumSystemVersion")));
    if (Tarnkit::containsText(result, QStringLiteral("$(bundleName)")))
        result = smartReplace(result, QStringLiteral("$(bundleName)"), application->name());
    if (Tarnkit::containsText(result, QStringLiteral("$(bundleID)"))) {
        QString identifier;
        // The application's own identifier comes first, then that of the document's source. A
        // document is optional in this mode; with neither, the value is empty and the token is
        // removed.
        if (hasKey(info.get(), QStringLiteral("CFBundleIdentifier"))) {
            identifier = textOf(info.get(), QStringLiteral("CFBundleIdentifier"));
        } else if (const std::shared_ptr<kestrixDocument> owner = document(); owner && owner->sourceApp) {
            identifier = owner->sourceApp->identifier();
        }
        result = smartReplace(result, QStringLiteral("$(bundleID)"), identifier);
    }
    if (Tarnkit::containsText(result, QStringLiteral("$(bundleVerString)"))
        || Tarnkit::containsText(result, QStringLiteral("$(bundleVersion)"))) {
        // The versions are inserted as the application carries them. The version format and the
        // overrides of a document are not applied again.
        result = smartReplace(result, QStringLiteral("$(bundleVerString)"),
                              textOf(info.get(), QStringLiteral("CFBundleShortVersionString")));
        result = smartReplace(result, QStringLiteral("$(bundleVersion)"), textOf(info.get(), QStringLiteral("CFBundleVersion")));
    }
    if (Tarnkit::containsText(result, QStringLiteral("$(bundleArch)"))) {
        QString word = architectures;
        if (word.isEmpty()) {
            const QString all = application->CPUArchitectures();
            // The whole list counts here, without the channel's filter.
            word = architectureWord(all);
            // A list such as "i386 x86_64" has several parts but no arm64 and reads "Intel";
            // "x86_64 arm64" stays "UB", and a single "x86_64" keeps its own name.
            if (word == QLatin1String("UB") && !Tarnkit::containsText(all, QStringLiteral("arm64")))
                word = QStringLiteral("Intel");
        }
        result = smartReplace(result, QStringLiteral("$(bundleArch)"), word);
    }
    return result;
}

QString dynamicTextReplacement::architectureValues()
{
    if (wrappedApplication)
        return wrappedApplication->CPUArchitectures();
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        throw kx::NilObjectException(QStringLiteral("dynamicTextReplacement.architectureValues has no document"));
    return keptArchitectures(*owner);
}
