/*
 * Puts together the XML text of a provisioning profile from a set of fields and has openssl sign
 * it into a file. profilePlist() builds the text from top to bottom, fetching each certificate
 * through one openssl run, and writeProfile() takes the finished bytes by way of a temporary file.
 * The two are separate so that a test can sign any bytes it likes. Field values enter the XML
 * unchanged, so they must already be valid as XML text. A failed openssl run ends in
 * std::runtime_error, not in a gtest failure.
 */
#include "tests/support/ProfileFixtures.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

namespace profiletest {

namespace {

// `kitName` is a file name under certs/ without its ending. The kit keeps PEM text, while the
// profile's data entries hold the bare DER bytes in base64.
QByteArray derOf(const QString& kitName)
{
    const kxtest::ProgramResult der = kxtest::runProgram(
        QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"),
                                    kxtest::fixture(QStringLiteral("certs/") + kitName + QStringLiteral(".pem")),
                                    QStringLiteral("-outform"), QStringLiteral("DER")});
    if (!der.ok())
        throw std::runtime_error("openssl x509 failed");
    return der.out;
}

// The two tabs match the depth of an array inside the top dictionary. An empty list gives empty
// text, so the array around it stays but has no entries.
QString strings(const QStringList& values)
{
    QString text;
    for (const QString& value : values)
        text += QStringLiteral("\t\t<string>") + value + QStringLiteral("</string>\n");
    return text;
}

} // namespace

QByteArray profilePlist(const ProfileFields& fields)
{
    // Built in any case, but used below only when `withEntitlements` is set.
    QString entitlements = QStringLiteral("\t\t<key>application-identifier</key>\n\t\t<string>%1</string>\n"
                                          "\t\t<key>com.apple.developer.team-identifier</key>\n\t\t<string>%2</string>\n")
                               .arg(fields.applicationIdentifier, fields.team);
    if (!fields.appleApplicationIdentifier.isEmpty())
        entitlements += QStringLiteral("\t\t<key>com.apple.application-identifier</key>\n\t\t<string>%1</string>\n")
                            .arg(fields.appleApplicationIdentifier);
    QString certificates;
    for (const QString& name : fields.certificates)
        certificates += QStringLiteral("\t\t<data>") + QString::fromLatin1(derOf(name).toBase64()) +
                        QStringLiteral("</data>\n");
    // One arg() call fills all six markers in a single pass, so a "%1" inside a name or another
    // value is not replaced in turn. %3 and %4 stand for whole entries, key included, and vanish
    // when empty. The dictionary is still open at the end of this text; the last block closes it.
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "\t<key>AppIDName</key>\n\t<string>Sample Tool</string>\n"
        "\t<key>ApplicationIdentifierPrefix</key>\n\t<array>\n\t\t<string>%1</string>\n\t</array>\n"
        "\t<key>CreationDate</key>\n\t<date>2026-01-02T03:04:05Z</date>\n"
        "\t<key>DeveloperCertificates</key>\n\t<array>\n%2\t</array>\n"
        "%3%4"
        "\t<key>Name</key>\n\t<string>%5</string>\n"
        "\t<key>Platform</key>\n\t<array>\n%6\t</array>\n")
                       .arg(fields.team, certificates,
                            fields.withEntitlements
                                ? QStringLiteral("\t<key>Entitlements</key>\n\t<dict>\n") + entitlements
                                      + QStringLiteral("\t</dict>\n")
                                : QString(),
                            fields.expirationDate.isEmpty()
                                ? QString()
                                : QStringLiteral("\t<key>ExpirationDate</key>\n\t<date>") + fields.expirationDate
                                      + QStringLiteral("</date>\n"),
                            fields.name, strings(fields.platforms));
    // `restricted` alone decides about the key: with no devices it is written with an empty array,
    // which a reader can tell from a missing key.
    if (fields.restricted)
        text += QStringLiteral("\t<key>ProvisionedDevices</key>\n\t<array>\n%1\t</array>\n").arg(strings(fields.devices));
    // When the flag is off the key is left out, not written as false.
    if (fields.provisionsAllDevices)
        text += QStringLiteral("\t<key>ProvisionsAllDevices</key>\n\t<true/>\n");
    text += QStringLiteral("\t<key>TeamIdentifier</key>\n\t<array>\n\t\t<string>%1</string>\n\t</array>\n"
                           "\t<key>TeamName</key>\n\t<string>Sample Dev Ltd</string>\n"
                           "\t<key>TimeToLive</key>\n\t<integer>365</integer>\n"
                           "\t<key>UUID</key>\n\t<string>%2</string>\n"
                           "\t<key>Version</key>\n\t<integer>1</integer>\n"
                           "</dict>\n</plist>\n")
                .arg(fields.team, fields.uuid);
    return text.toUtf8();
}

void writeProfile(const QString& path, const QByteArray& plist)
{
    // Removes itself with the unsigned list at the end of the scope, also when an exception leaves
    // it.
    QTemporaryDir work;
    // Never the current folder: a folder that could not be made has no path.
    if (!work.isValid())
        throw std::runtime_error("cannot make a temporary folder for the profile");
    const QString input = work.filePath(QStringLiteral("profile.plist"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(plist) != plist.size())
        throw std::runtime_error("cannot write the profile's property list");
    // Flushes what is still buffered; openssl opens the file by name and could otherwise find it
    // empty or cut short.
    file.close();
    QDir().mkpath(QFileInfo(path).path());
    // -nodetach puts the property list inside the message; without it the output would hold only
    // the signature. DER gives the binary form in place of openssl's default S/MIME text.
    const kxtest::ProgramResult signing = kxtest::runProgram(
        QStringLiteral("openssl"),
        {QStringLiteral("cms"), QStringLiteral("-sign"), QStringLiteral("-binary"), QStringLiteral("-nodetach"),
         QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-signer"),
         kxtest::fixture(QStringLiteral("certs/developer-id-application.pem")), QStringLiteral("-inkey"),
         kxtest::fixture(QStringLiteral("certs/developer-id-application.key")), QStringLiteral("-in"), input,
         QStringLiteral("-out"), path});
    if (!signing.ok())
        throw std::runtime_error("openssl cms -sign failed: " + signing.errText().toStdString());
}

} // namespace profiletest
