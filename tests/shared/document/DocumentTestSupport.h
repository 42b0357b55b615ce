// Doubles behind the document's interfaces (source application, keychain
// services), a bus that records what the document posts, and python3 plistlib
// as the outside reader and writer of settings files.
#pragma once

#include "shared/document/DocumentSigningServices.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/NotificationBus.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Sandbox.h"

#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kxtest {

// Holds one recorded announcement. The sender stays a variant, so a test turns it back with
// toObject before comparing it with its document.
struct Posted {
    QString name;
    kx::Variant value;
    kx::Variant sender;
};

// Stands in for the notification bus by storing what is sent and passing nothing on. No listener
// runs as a result of a post, so a test sees just what the document announced, in the order it did
// so.
class RecordingBus : public twNotificationCenter::Bus {
public:
    void send(const QString& name, const kx::Variant& value, const kx::Variant& sender) override
    {
        posts.push_back({name, value, sender});
    }
    // Registration is accepted and dropped, so code that depends on being called back by a
    // notification stays idle while this bus is set.
    void listen(const std::shared_ptr<twNotificationListener>&, const QStringList&) override {}
    void stopListening(const twNotificationListener*) override {}

    // Returns copies in posting order, so a result stays valid after posts is cleared. The vector
    // is empty when nothing matches; check its size before indexing.
    std::vector<Posted> named(const QString& name) const
    {
        std::vector<Posted> found;
        for (const Posted& post : posts)
            if (post.name == name)
                found.push_back(post);
        return found;
    }
    // Public so that a test can clear it between creating a document, which already posts, and the
    // step it wants to observe.
    std::vector<Posted> posts;
};

// Answers from plain public fields that a test fills in. Left alone, it is an app bundle with no
// property list and no signing certificate.
class FakeSourceApplication : public DocumentSourceApplication {
public:
    appTypeValue type() const override { return kind; }
    kx::FileItem file() const override { return source; }
    kx::FileItem resourcesFolder() const override { return resources; }
    std::shared_ptr<Foundation::NSMutableDictionary> info() override { return plist; }
    // The property list is null until a test sets one; the identifier is then an empty string
    // instead of a null dereference.
    QString identifier() override { return plist ? plist->value("CFBundleIdentifier").toString() : QString(); }
    QString name() override { return source.name(); }
    QString CPUArchitectures() const override { return QStringLiteral("x86_64 arm64"); }
    std::shared_ptr<DocumentCertificate> signingCertificate() override { return nullptr; }

    appTypeValue kind = appBundle;
    kx::FileItem source;
    kx::FileItem resources;
    std::shared_ptr<Foundation::NSMutableDictionary> plist;
};

class FakeCertificate : public DocumentCertificate {
public:
    QString issuedBy() override { return issuer; }
    QString subjectOrganization() override { return organization; }
    QString subjectOrganizationalUnit() override { return unit; }
    qint64 codesignStatus() override { return 2; }
    QString issuer, organization, unit;
};

class FakeTeam : public DocumentSigningTeam {
public:
    QString name() const override { return mName; }
    void setName(const QString& name) override { mName = name; }
    QString ID() const override { return m_id; }
    void setID(const QString& ID) override { m_id = ID; }
    // The result has to be readable by FakeSigningServices::createFromString, which looks up the
    // same two keys, name and ID.
    QString toString() const override
    {
        // Name first, as the keychain layer writes it (QJsonObject would sort).
        const auto quoted = [](const QString& text) {
            // A one-element array lets Qt do the JSON escaping, and the brackets are then cut off.
            // For the text a"b the array is ["a\"b"], which leaves "a\"b" with its quotes.
            return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        };
        // Both values go in through a single arg call, so a name that itself contains %2 is not
        // expanded. Two chained calls would put the ID into it.
        return QStringLiteral("{\"name\":%1,\"ID\":%2}").arg(quoted(mName), quoted(m_id));
    }
    void update() override { ++updates; }
    QString mName, m_id;
    int updates = 0;
};

class FakeSigningServices : public DocumentSigningServices {
public:
    std::shared_ptr<DocumentSigningTeam> newTeam() override { return std::make_shared<FakeTeam>(); }
    std::shared_ptr<DocumentSigningTeam> createFromString(const QString& text, QString& error) override
    {
        // Counted before parsing, so failed attempts count too. The team test relies on this to
        // show that a failure is tried again.
        ++rebuilds;
        QJsonParseError parseError;
        const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8(), &parseError);
        // Catches text that does not parse, which leaves a null document, as well as valid JSON
        // with an array at the top. A missing name or ID is no error and becomes an empty string.
        if (!json.isObject()) {
            error = parseError.errorString();
            return nullptr;
        }
        auto team = std::make_shared<FakeTeam>();
        team->setName(json.object().value("name").toString());
        team->setID(json.object().value("ID").toString());
        team->update();
        return team;
    }
    // The first entry with the label wins if two share it. The error text is written just when
    // nothing matches.
    std::shared_ptr<DocumentCertificate> certificateNamed(const QString& label, QString& error) override
    {
        for (const auto& [name, certificate] : certificates)
            if (name == label)
                return certificate;
        error = QStringLiteral("The specified item could not be found in the keychain.");
        return nullptr;
    }
    std::vector<std::pair<QString, std::shared_ptr<FakeCertificate>>> certificates;
    int rebuilds = 0;
};

// A sandboxed test with a recording bus and the program's defaults domain.
class DocumentTest : public SandboxTest {
protected:
    void SetUp() override
    {
        // Has to come first, because the paths below are taken from the sandbox.
        SandboxTest::SetUp();
        // The program's start-up fills the Foundation class table that value
        // conversion needs.
        Foundation::init();
        AppKit::consoleInit();
        kx::ns::UserDefaults::setStandardDomainName(QStringLiteral("com.tarnwell.kestrix4.documenttest"));
        // The running program as a staged bundle: its identifier names its
        // Application Support folder, its build number gates newer documents.
        const QString program = sandbox().path("Kestrix.app");
        QDir().mkpath(program + "/Contents/MacOS");
        QDir().mkpath(sandbox().home() + "/Library/Application Support");
        QFile plist(program + "/Contents/Info.plist");
        // A failure here ends SetUp early. GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                    "<key>CFBundleIdentifier</key><string>com.tarnwell.kestrix4.documenttest</string>"
                    "</dict></plist>");
        // Closing flushes the property list to disk before the bundle that contains it becomes the
        // main one.
        plist.close();
        // No file is created at the executable path; the folders and Info.plist around it are all
        // that is staged.
        Foundation::Bundle::setMainExecutablePath(program + "/Contents/MacOS/Kestrix");
        Tarnkit::application() =
            Tarnkit::ApplicationObject{"4.2.1", 4, 2, 1, 400, kx::FileItem(program + "/Contents/MacOS/Kestrix")};
        // Each test gets a new bus, set before it creates a document, since creation already posts
        // the channel. The fixture keeps its own pointer to read the posts.
        bus = std::make_shared<RecordingBus>();
        twNotificationCenter::setBus(bus);
    }
    void TearDown() override
    {
        // The bus and the signing services are global, so both are cleared here, or the next test
        // would start with this one's doubles.
        twNotificationCenter::setBus(nullptr);
        DocumentSigningServices::registerServices(nullptr);
        SandboxTest::TearDown();
    }

    // The settings file of a package as JSON, read by plistlib (bytes and
    // dates as text).
    QJsonObject readSettingsWithPlistlib(const QString& package)
    {
        return plistlib::read(package + "/mainData.plist").toObject();
    }

    std::shared_ptr<RecordingBus> bus;
};

} // namespace kxtest
