// Doubles for the token replacer: an application whose name, architectures
// and signature a test chooses, a certificate with a chosen signing status,
// and a document with a source application, a team and a fixed date.
#pragma once

#include "tests/shared/document/DocumentTestSupport.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/dynamicTextReplacement.h"

#include "platform/foundation/String.h"

namespace kxtest {

// The overrides read the fields at each call, so a test may change name, architectures or
// certificate between two replacements without building a new application. The certificate starts
// out null, which stands for an application without a signature.
class TokenApplication : public FakeSourceApplication {
public:
    QString name() override { return appName; }
    QString CPUArchitectures() const override { return architectures; }
    std::shared_ptr<DocumentCertificate> signingCertificate() override { return certificate; }

    QString appName = QStringLiteral("Notes");
    QString architectures = QStringLiteral("x86_64 arm64");
    std::shared_ptr<DocumentCertificate> certificate;
};

class StatusCertificate : public FakeCertificate {
public:
    qint64 codesignStatus() override { return status; }
    qint64 status = 2;
};

// Keys and values are plain strings here, and each value is wrapped in a platform string before it
// is stored. The capacity of 1 is a starting size, as callers pass up to four entries.
inline std::shared_ptr<Foundation::NSMutableDictionary> plistOf(const QList<std::pair<QString, QString>>& entries)
{
    auto dictionary = Foundation::NSMutableDictionary::createWithCapacity(1);
    for (const auto& [key, value] : entries)
        dictionary->value(key, kx::ns::String::make(value).get());
    return dictionary;
}

class TokenTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        application = std::make_shared<TokenApplication>();
        application->source = kx::FileItem(sandbox().path("Apps/Notes.app"));
        application->plist = plistOf({{"CFBundleIdentifier", "com.acme.notes"},
                                      {"CFBundleShortVersionString", "2.1"},
                                      {"CFBundleVersion", "2.1.3.2.45"}});
        document = kestrixDocument::create();
        document->sourceApp = application;
        // This is the document's own replacer, so later changes to the document's channel, team or
        // Info dictionary show in its next replacement.
        replacer = document->textReplacer;
        // Half a minute before the end of 2025: the year tokens give 2025 whatever the clock says
        // when the tests run.
        replacer->currentDate = kx::DateTime::fromFields(2025, 12, 31, 23, 59, 30);
    }

    // Writes to the document's dictionary, not to application->plist. Where both hold a key the
    // document's value wins: "com.acme.override" set here replaces "com.acme.notes" for the bundle
    // identifier.
    void setOverride(const QString& key, const QString& value)
    {
        document->infoPlist()->value(key, kx::ns::String::make(value).get());
    }
    // Replaces the whole team; the name feeds $(certDeveloperName) and the ID feeds $(teamID) and
    // $(certTeamID).
    void setTeam(const QString& name, const QString& ID)
    {
        auto team = std::make_shared<FakeTeam>();
        team->setName(name);
        team->setID(ID);
        document->codesigning()->setTeam(team);
    }

    std::shared_ptr<TokenApplication> application;
    std::shared_ptr<kestrixDocument> document;
    std::shared_ptr<dynamicTextReplacement> replacer;
};

} // namespace kxtest
