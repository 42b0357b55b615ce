// Keychain folders, the search list and item queries, on keychains made from
// the fixture kit inside each test's own HOME.

#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/core/Workers.h"
#include "platform/security/KeychainQuery.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/system/StandardFolders.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <sys/stat.h>

namespace kxtest {
namespace {

using namespace kx;
using namespace kx::security;

QString kit(const QString& name) { return fixture(QStringLiteral("certs/") + name); }

// Writes the bytes of `source` over `target` in place: the same name and
// inode, so only a look at the content tells the change.
void overwriteInPlace(const QString& target, const QString& source)
{
    QFile replaced(target);
    QFile other(source);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    ASSERT_TRUE(replaced.open(QIODevice::WriteOnly | QIODevice::Truncate));
    replaced.write(other.readAll());
    replaced.close();
}

Keychain makeKeychain(const QString& path, const QStringList& files)
{
    Keychain keychain;
    EXPECT_EQ(Keychain::create(path, keychain), errSecSuccess) << path.toStdString();
    for (const QString& file : files)
        EXPECT_EQ(keychain.importFile(kit(file)), errSecSuccess) << file.toStdString();
    return keychain;
}

ns::Ref<ns::Dictionary> query(const QString& itemClass, const QString& label = {}, bool all = true,
                              const QStringList& searchList = {})
{
    auto dictionary = ns::Dictionary::makeMutable();
    dictionary->setObject(ns::Number::withBool(true), "r_Ref");
    dictionary->setObject(ns::String::make(itemClass), "class");
    if (all)
        dictionary->setObject(ns::String::make("m_LimitAll"), "m_Limit");
    if (!label.isEmpty())
        dictionary->setObject(ns::String::make(label), "labl");
    if (!searchList.isEmpty()) {
        auto array = ns::Array::makeMutable();
        for (const QString& path : searchList)
            array->addObject(ns::String::make(path));
        dictionary->setObject(array, "m_SearchList");
    }
    return dictionary;
}

QStringList summaries(const QList<Certificate>& certificates)
{
    QStringList texts;
    for (const Certificate& certificate : certificates)
        texts.append(certificate.subjectSummary() + u'@' + QFileInfo(certificate.keychainPath()).fileName());
    return texts;
}

class KeychainTest : public SandboxTest {};

TEST_F(KeychainTest, DefaultSearchListIsLoginThenSystemKeychain)
{
    QList<Keychain> list;
    EXPECT_EQ(KeychainSearchList::copy(list), errSecSuccess);
    EXPECT_TRUE(list.isEmpty());

    const QString login = system::folders::keychains() + "/login.keychain-db";
    const QString systemKeychain = sandbox().root() + "/Library/Keychains/System.keychain";
    makeKeychain(systemKeychain, {"wwdr-ca.pem"});
    makeKeychain(login, {"developer-id-application.pem"});
    ASSERT_EQ(KeychainSearchList::copy(list), errSecSuccess);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].path(), login);
    EXPECT_EQ(list[1].path(), systemKeychain);
}

TEST_F(KeychainTest, SearchListFileSetsOrderAndKeepsMissingKeychains)
{
    const QString folder = system::folders::keychains();
    makeKeychain(folder + "/a.keychain-db", {"developer-id-ca.pem"});
    makeKeychain(sandbox().path("b.keychain"), {"wwdr-ca.pem"});
    ASSERT_EQ(KeychainSearchList::set({sandbox().path("b.keychain"), "missing.keychain-db", "a.keychain-db"}), errSecSuccess);
    QList<Keychain> list;
    ASSERT_EQ(KeychainSearchList::copy(list), errSecSuccess);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].path(), sandbox().path("b.keychain"));
    EXPECT_EQ(list[1].path(), folder + "/missing.keychain-db");
    EXPECT_EQ(list[2].path(), folder + "/a.keychain-db");

    // The missing keychain is skipped by a query; the others come in list order.
    KeychainMatches matches;
    ASSERT_EQ(copyMatching(*query("cert"), matches), errSecSuccess);
    EXPECT_EQ(summaries(matches.certificates),
              QStringList({"Apple Worldwide Developer Relations Certification Authority@b.keychain",
                           "Developer ID Certification Authority@a.keychain-db"}));

    // An empty list file means no keychains at all.
    ASSERT_EQ(KeychainSearchList::set({}), errSecSuccess);
    EXPECT_EQ(copyMatching(*query("cert"), matches), errSecItemNotFound);
    EXPECT_EQ(matches.count(), 0);
}

TEST_F(KeychainTest, KeychainsFolderCanBePointedElsewhere)
{
    const QString elsewhere = sandbox().path("Keychains");
    KeychainSearchList::setKeychainsFolder(elsewhere);
    EXPECT_EQ(KeychainSearchList::loginKeychainPath(), elsewhere + "/login.keychain-db");
    makeKeychain(elsewhere + "/login.keychain-db", {"wwdr-ca.pem"});
    KeychainMatches matches;
    EXPECT_EQ(copyMatching(*query("cert"), matches), errSecSuccess);
    EXPECT_EQ(matches.certificates.size(), 1);
    KeychainSearchList::setKeychainsFolder({});
    EXPECT_EQ(copyMatching(*query("cert"), matches), errSecItemNotFound);
}

TEST_F(KeychainTest, IdentitiesAreCertificatesWithTheirKeyInTheSameKeychain)
{
    const QString folder = system::folders::keychains();
    makeKeychain(folder + "/login.keychain-db",
                 {"developer-id-application.pem", "developer-id-application.key", "apple-distribution.pem",
                  "developer-id-installer.key", "wwdr-ca.pem"});
    // The distribution certificate's key lives in another keychain.
    makeKeychain(folder + "/other.keychain-db", {"apple-distribution.key"});
    ASSERT_EQ(KeychainSearchList::set({"login.keychain-db", "other.keychain-db"}), errSecSuccess);

    KeychainMatches matches;
    ASSERT_EQ(copyMatching(*query("idnt"), matches), errSecSuccess);
    ASSERT_EQ(matches.identities.size(), 1);
    const Identity& identity = matches.identities.first();
    EXPECT_EQ(identity.certificate().subjectSummary(), "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");
    EXPECT_EQ(identity.certificate().keychainPath(), folder + "/login.keychain-db");
    EXPECT_TRUE(identity.privateKey());

    ASSERT_EQ(copyMatching(*query("cert"), matches), errSecSuccess);
    EXPECT_EQ(matches.certificates.size(), 3);
    EXPECT_TRUE(matches.identities.isEmpty());
}

TEST_F(KeychainTest, Pkcs12FilesGiveIdentitiesAndKeyFilesAreWrittenPrivate)
{
    const QString p12 = sandbox().path("signing.p12");
    const ProgramResult made = runProgram("openssl", {"pkcs12", "-export", "-in", kit("apple-development.pem"), "-inkey",
                                                      kit("apple-development.key"), "-passout", "pass:", "-out", p12});
    ASSERT_TRUE(made.ok()) << made;
    const QString path = system::folders::keychains() + "/login.keychain-db";
    Keychain keychain = makeKeychain(path, {"wwdr-ca.pem", "apple-development.key"});
    ASSERT_EQ(keychain.importFile(p12), errSecSuccess);

    const auto mode = [&](const QString& name) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path + "/" + name).constData(), &info), 0);
        return info.st_mode & 0777;
    };
    EXPECT_EQ(mode("signing.p12"), 0600u);
    EXPECT_EQ(mode("apple-development.key"), 0600u);
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    QList<Identity> identities;
    ASSERT_EQ(keychain.identities(identities), errSecSuccess);
    ASSERT_EQ(identities.size(), 1);
    EXPECT_EQ(identities[0].certificate().subjectSummary(), "Apple Development: Sample Dev Ltd (A1B2C3D4E5)");

    // Importing again, or importing something unreadable, changes nothing.
    EXPECT_EQ(keychain.importFile(p12), errSecDuplicateItem);
    QFile junk(sandbox().path("junk.pem"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a certificate");
    junk.close();
    EXPECT_EQ(keychain.importFile(junk.fileName()), errSecUnknownFormat);
    EXPECT_FALSE(QFile::exists(path + "/junk.pem"));
    EXPECT_EQ(Keychain(sandbox().path("none")).importFile(p12), errSecNoSuchKeychain);
}

TEST_F(KeychainTest, LabelAndLimitSelectItems)
{
    const QString folder = system::folders::keychains();
    makeKeychain(folder + "/login.keychain-db", {"expired.pem", "developer-id-application.pem", "wwdr-ca.pem"});
    makeKeychain(folder + "/second.keychain-db", {"developer-id-application.pem"});
    ASSERT_EQ(KeychainSearchList::set({"login.keychain-db", "second.keychain-db"}), errSecSuccess);
    const QString label = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";

    KeychainMatches matches;
    ASSERT_EQ(copyMatching(*query("cert", label), matches), errSecSuccess);
    EXPECT_EQ(summaries(matches.certificates),
              QStringList({label + "@login.keychain-db", label + "@login.keychain-db", label + "@second.keychain-db"}));

    // Without a limit the first match only.
    ASSERT_EQ(copyMatching(*query("cert", label, false), matches), errSecSuccess);
    ASSERT_EQ(matches.certificates.size(), 1);
    // Items come in file-name order within a keychain.
    EXPECT_TRUE(matches.certificates[0].isEqual(*Certificate::fromFile(kit("developer-id-application.pem"))));

    // Labels match exactly.
    EXPECT_EQ(copyMatching(*query("cert", label.toLower()), matches), errSecItemNotFound);
    EXPECT_EQ(copyMatching(*query("cert", "Nobody"), matches), errSecItemNotFound);
    EXPECT_EQ(copyErrorMessageString(errSecItemNotFound), "The specified item could not be found in the keychain.");

    // A named search list searches only those keychains.
    ASSERT_EQ(copyMatching(*query("cert", label, true, {folder + "/second.keychain-db"}), matches), errSecSuccess);
    EXPECT_EQ(summaries(matches.certificates), QStringList({label + "@second.keychain-db"}));
}

TEST_F(KeychainTest, QueriesWeCannotServeFailWithParam)
{
    KeychainMatches matches;
    auto unknownClass = query("keys");
    EXPECT_EQ(copyMatching(*unknownClass, matches), errSecParam);
    auto unknownKey = query("cert");
    unknownKey->setObject(ns::String::make("x"), "svce");
    EXPECT_EQ(copyMatching(*unknownKey, matches), errSecParam);
    auto noClass = ns::Dictionary::makeMutable();
    noClass->setObject(ns::Number::withBool(true), "r_Ref");
    EXPECT_EQ(copyMatching(*noClass, matches), errSecParam);
    auto badList = query("cert");
    badList->setObject(ns::String::make("login"), "m_SearchList");
    EXPECT_EQ(copyMatching(*badList, matches), errSecParam);
}

TEST_F(KeychainTest, OneCertificateHeldTwiceInAKeychainCountsOnce)
{
    const QString path = system::folders::keychains() + "/login.keychain-db";
    Keychain keychain = makeKeychain(path, {"wwdr-ca.pem"});
    const auto certificate = Certificate::fromFile(kit("wwdr-ca.pem"));
    ASSERT_TRUE(certificate);
    ASSERT_EQ(keychain.addCertificate(*certificate), errSecSuccess);
    EXPECT_EQ(keychain.addCertificate(*certificate), errSecDuplicateItem);
    QList<Certificate> certificates;
    ASSERT_EQ(keychain.certificates(certificates), errSecSuccess);
    EXPECT_EQ(certificates.size(), 1);
    EXPECT_EQ(Keychain(sandbox().path("missing")).certificates(certificates), errSecNoSuchKeychain);
}

// Reads are kept between calls, but every change of the folder's files shows
// at once: a file added, replaced in place with other contents, or removed.
TEST_F(KeychainTest, CertificatesFollowEveryChangeOfTheFolder)
{
    const QString path = system::folders::keychains() + "/login.keychain-db";
    Keychain keychain = makeKeychain(path, {"wwdr-ca.pem"});
    QList<Certificate> certificates;
    const auto read = [&] {
        certificates.clear();
        EXPECT_EQ(keychain.certificates(certificates), errSecSuccess);
        QStringList texts = summaries(certificates);
        texts.sort();
        return texts;
    };
    const QStringList wwdr = read();
    ASSERT_EQ(wwdr.size(), 1);
    EXPECT_EQ(read(), wwdr);

    ASSERT_EQ(keychain.importFile(kit("developer-id-ca.pem")), errSecSuccess);
    EXPECT_EQ(read().size(), 2);

    // The same name with another certificate in it, written in place.
    ASSERT_NO_FATAL_FAILURE(overwriteInPlace(path + "/developer-id-ca.pem", kit("wwdr-ca.pem")));
    EXPECT_EQ(read(), wwdr) << "one certificate held twice";

    ASSERT_TRUE(QFile::remove(path + "/wwdr-ca.pem"));
    ASSERT_TRUE(QFile::remove(path + "/developer-id-ca.pem"));
    EXPECT_TRUE(read().isEmpty());
    ASSERT_TRUE(QDir(path).removeRecursively());
    EXPECT_EQ(keychain.certificates(certificates), errSecNoSuchKeychain);
}

// Identities are kept between calls as certificates are, and follow every
// change of the folder's files at once: a key removed, a key added under
// another name, a certificate replaced in place by one whose key is not
// there, the folder removed.
TEST_F(KeychainTest, IdentitiesFollowEveryChangeOfTheFolder)
{
    const QString path = system::folders::keychains() + "/login.keychain-db";
    Keychain keychain = makeKeychain(path, {"developer-id-application.pem", "developer-id-application.key", "tsa.key"});
    const auto read = [&] {
        QList<Identity> identities;
        EXPECT_EQ(keychain.identities(identities), errSecSuccess);
        QStringList names;
        for (const Identity& identity : identities) {
            names.append(identity.certificate().subjectSummary());
            EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(identity.certificate().x509()), identity.privateKey()), 1);
        }
        return names;
    };
    const QStringList one = read();
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(read(), one);
    QList<Identity> appended{Identity()};
    ASSERT_EQ(keychain.identities(appended), errSecSuccess);
    EXPECT_EQ(appended.size(), 2) << "identities are added to what the list holds";

    ASSERT_TRUE(QFile::remove(path + "/developer-id-application.key"));
    EXPECT_TRUE(read().isEmpty());
    ASSERT_TRUE(QFile::copy(kit("developer-id-application.key"), path + "/other-name.key"));
    EXPECT_EQ(read(), one);

    QFile replaced(path + "/developer-id-application.pem");
    QFile other(kit("apple-distribution.pem"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    ASSERT_TRUE(replaced.open(QIODevice::WriteOnly | QIODevice::Truncate));
    replaced.write(other.readAll());
    replaced.close();
    EXPECT_TRUE(read().isEmpty()) << "a certificate whose key is not in the keychain";
    ASSERT_TRUE(QFile::copy(kit("tsa.pem"), path + "/tsa.pem"));
    EXPECT_EQ(read().size(), 1);

    ASSERT_TRUE(QDir(path).removeRecursively());
    QList<Identity> none;
    EXPECT_EQ(keychain.identities(none), errSecNoSuchKeychain);
    EXPECT_TRUE(none.isEmpty());
}

// The certificates read on the way to the identities serve the next question
// for the certificates: every one of the folder's, in the order a read of the
// certificates alone gives, and never once the folder's files have changed.
TEST_F(KeychainTest, CertificatesAfterIdentitiesAreTheFoldersAndFollowItsChanges)
{
    const QStringList files{"developer-id-application.pem", "developer-id-application.key", "developer-id-ca.pem", "wwdr-ca.pem"};
    const QString path = system::folders::keychains() + "/login.keychain-db";
    const Keychain keychain = makeKeychain(path, files);
    const Keychain alone = makeKeychain(system::folders::keychains() + "/alone.keychain-db", files);
    const auto subjects = [](const QList<Certificate>& list) {
        QStringList texts;
        for (const Certificate& certificate : list)
            texts.append(certificate.subjectSummary());
        return texts;
    };
    QList<Certificate> expected;
    ASSERT_EQ(alone.certificates(expected), errSecSuccess);
    ASSERT_EQ(expected.size(), 3);

    QList<Identity> identities;
    ASSERT_EQ(keychain.identities(identities), errSecSuccess);
    ASSERT_EQ(identities.size(), 1);
    QList<Certificate> certificates;
    ASSERT_EQ(keychain.certificates(certificates), errSecSuccess);
    EXPECT_EQ(subjects(certificates), subjects(expected));

    // Replaced in place after the identities were read.
    ASSERT_NO_FATAL_FAILURE(overwriteInPlace(path + "/wwdr-ca.pem", kit("apple-distribution.pem")));
    const auto distribution = Certificate::fromFile(kit("apple-distribution.pem"));
    ASSERT_TRUE(distribution);
    certificates.clear();
    ASSERT_EQ(keychain.certificates(certificates), errSecSuccess);
    EXPECT_TRUE(subjects(certificates).contains(distribution->subjectSummary())) << subjects(certificates).join(' ').toStdString();
    EXPECT_EQ(certificates.size(), 3);
}

// A key forms its identity in whichever encoding the keychain holds it, and the
// key read signs what the certificate's public key verifies; an encrypted key,
// which no password opens here, forms none.
TEST_F(KeychainTest, KeysOfEveryEncodingFormIdentitiesThatSign)
{
    const QString path = system::folders::keychains() + "/login.keychain-db";
    Keychain keychain;
    ASSERT_EQ(Keychain::create(path, keychain), errSecSuccess);
    const QString work = sandbox().path("made");
    ASSERT_TRUE(QDir().mkpath(work));
    const auto openssl = [](const QStringList& arguments) {
        const ProgramResult result = runProgram(QStringLiteral("openssl"), arguments);
        EXPECT_TRUE(result.ok()) << arguments.join(' ').toStdString() << ": " << result.errText().toStdString();
    };
    const auto made = [&](const QString& name, const QString& keySpec) {
        QStringList arguments{"req", "-x509", "-newkey", keySpec};
        if (keySpec == "ec")
            arguments << "-pkeyopt" << "ec_paramgen_curve:prime256v1";
        openssl(arguments + QStringList{"-nodes", "-keyout", work + '/' + name + ".key", "-out",
                                        path + '/' + name + ".pem", "-subj", "/CN=" + name, "-days", "1"});
    };
    struct Case {
        QString name;
        QString key;         // generated key type
        QStringList convert; // an openssl command that rewrites the key into the keychain; none: copied as made
        QByteArray label;    // the PEM label the keychain's file holds
        bool identity;
    };
    const QList<Case> cases = {
        {"rsa-pkcs8", "rsa:1024", {}, "PRIVATE KEY", true},
        {"rsa-traditional", "rsa:1024", {"rsa", "-traditional"}, "RSA PRIVATE KEY", true},
        {"ec-pkcs8", "ec", {}, "PRIVATE KEY", true},
        {"ec-sec1", "ec", {"ec"}, "EC PRIVATE KEY", true},
        {"rsa-encrypted", "rsa:1024", {"pkey", "-aes128", "-passout", "pass:secret"}, "ENCRYPTED PRIVATE KEY", false},
    };
    for (const Case& c : cases) {
        made(c.name, c.key);
        const QString target = path + '/' + c.name + ".key";
        if (c.convert.isEmpty())
            ASSERT_TRUE(QFile::copy(work + '/' + c.name + ".key", target));
        else
            openssl(c.convert + QStringList{"-in", work + '/' + c.name + ".key", "-out", target});
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().startsWith("-----BEGIN " + c.label + "-----")) << c.name.toStdString();
    }

    QList<Identity> identities;
    ASSERT_EQ(keychain.identities(identities), errSecSuccess);
    QStringList formed;
    for (const Identity& identity : identities) {
        const QString name = identity.certificate().subjectSummary();
        formed.append(name);
        const QByteArray message = "signed by " + name.toUtf8();
        QByteArray signature(512, '\0');
        size_t length = size_t(signature.size());
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        ASSERT_EQ(EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, identity.privateKey()), 1);
        ASSERT_EQ(EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                                 reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())), 1);
        EVP_MD_CTX_free(context);
        context = EVP_MD_CTX_new();
        EVP_PKEY* publicKey = X509_get0_pubkey(identity.certificate().x509());
        ASSERT_EQ(EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, publicKey), 1);
        EXPECT_EQ(EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.constData()), length,
                                   reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())), 1)
            << name.toStdString();
        EVP_MD_CTX_free(context);
    }
    formed.sort();
    QStringList expected;
    for (const Case& c : cases)
        if (c.identity)
            expected.append(c.name);
    expected.sort();
    EXPECT_EQ(formed, expected);
}

// A keychain of many files reads the same with one worker or several: the
// certificates in the order of their files' names (not the order the kit
// lists them, nor the order the reads end), one held twice kept where it
// first shows, keys paired whichever file holds them, and the files nothing
// can be read from (an encrypted key, a broken certificate) passed over as
// before.
TEST_F(KeychainTest, ManyFilesReadAlikeInNameOrderWithOneWorkerOrSeveral)
{
    const QStringList kitNames = {"wwdr-ca", "tsa", "serial-9", "serial-8", "serial-4", "serial-20", "serial-2", "root-ca",
                                  "other-root", "notary", "expired", "expiring-soon", "developer-id-installer",
                                  "developer-id-ca", "developer-id-application", "apple-distribution", "apple-development"};
    const QString folder = system::folders::keychains();
    QStringList files;
    QStringList expectedCertificates;
    QStringList expectedIdentities;
    for (qsizetype i = 0; i < kitNames.size(); ++i) {
        const QString name = kitNames[i];
        const QString placed = QStringLiteral("%1-%2").arg(i, 2, 10, QLatin1Char('0')).arg(name);
        const auto certificate = Certificate::fromFile(kit(name + ".pem"));
        ASSERT_TRUE(certificate) << name.toStdString();
        expectedCertificates.append(certificate->subjectSummary());
        QFile pem(kit(name + ".pem"));
        QFile key(kit(name + ".key"));
        ASSERT_TRUE(pem.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        // Every third certificate has its key in the same file, every third
        // none at all; the rest a key file of its own, some named to come
        // before their certificate.
        if (i % 3 == 0) {
            files.append(placed + ".pem");
            QFile both(sandbox().path(placed + ".pem"));
            ASSERT_TRUE(both.open(QIODevice::WriteOnly));
            both.write(pem.readAll() + key.readAll());
        } else {
            files.append(placed + ".pem");
            ASSERT_TRUE(QFile::copy(kit(name + ".pem"), sandbox().path(placed + ".pem")));
            if (i % 3 == 1)
                continue;
            const QString keyName = i % 2 ? placed + ".key" : QStringLiteral("%1-0-key.key").arg(i, 2, 10, QLatin1Char('0'));
            files.append(keyName);
            ASSERT_TRUE(QFile::copy(kit(name + ".key"), sandbox().path(keyName)));
        }
        expectedIdentities.append(certificate->subjectSummary());
    }
    // The first certificate again under a later name, a broken certificate,
    // an encrypted key and a file the keychain does not read.
    files << "99-again.pem" << "50-broken.pem" << "51-locked.key" << "52-notes.txt";
    ASSERT_TRUE(QFile::copy(kit(kitNames.first() + ".pem"), sandbox().path("99-again.pem")));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(sandbox().path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("50-broken.pem", "-----BEGIN CERTIFICATE-----\nMIIBroken\n-----END CERTIFICATE-----\n");
    write("51-locked.key", "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIBvTBXBgkqhkiG9w0BBQ0wSjApBgkqhkiG\n-----END ENCRYPTED PRIVATE KEY-----\n");
    write("52-notes.txt", "-----BEGIN CERTIFICATE-----\n");

    struct Read {
        QStringList certificates;
        QStringList identities;
    };
    const auto read = [&](const QString& keychainName, unsigned workers) {
        const kx::WorkerCountForTests count(workers);
        Keychain keychain;
        EXPECT_EQ(Keychain::create(folder + '/' + keychainName, keychain), errSecSuccess);
        for (const QString& file : files)
            EXPECT_TRUE(QFile::copy(sandbox().path(file), keychain.path() + '/' + file)) << file.toStdString();
        Read result;
        QList<Certificate> certificates;
        EXPECT_EQ(keychain.certificates(certificates), errSecSuccess);
        for (const Certificate& certificate : certificates)
            result.certificates.append(certificate.subjectSummary());
        QList<Identity> identities;
        EXPECT_EQ(keychain.identities(identities), errSecSuccess);
        for (const Identity& identity : identities) {
            result.identities.append(identity.certificate().subjectSummary());
            EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(identity.certificate().x509()), identity.privateKey()), 1)
                << identity.certificate().subjectSummary().toStdString();
        }
        return result;
    };
    for (const auto& [name, workers] : {std::pair{"one.keychain-db", 1u}, {"four.keychain-db", 4u}, {"seven.keychain-db", 7u}}) {
        SCOPED_TRACE(workers);
        const Read result = read(QLatin1String(name), workers);
        EXPECT_EQ(result.certificates, expectedCertificates);
        EXPECT_EQ(result.identities, expectedIdentities);
    }
}

} // namespace
} // namespace kxtest
