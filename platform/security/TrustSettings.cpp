/*
 * Keeps the user's trust decisions in a small text file in the keychains folder, one certificate
 * per line as a SHA-1 in hex and the word "trustRoot" or "deny". Every lookup reads the file
 * again, and set() rewrites it whole from what all() understood. A certificate without a line is
 * Unspecified.
 */
#include "platform/security/TrustSettings.h"

#include "platform/core/BeneathRoot.h"
#include "platform/security/KeychainSearchList.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace kx::security {

namespace {

QString keyOf(const Certificate& certificate) { return QString::fromLatin1(certificate.sha1().toHex().toUpper()); }

} // namespace

QString TrustSettings::file()
{
    return QDir(KeychainSearchList::keychainsFolder()).filePath(QStringLiteral("trust-settings"));
}

QHash<QString, TrustSettings::Setting> TrustSettings::all()
{
    QHash<QString, Setting> settings;
    QFile input(file());
    // A file that cannot be opened counts as having no settings.
    if (!input.open(QIODevice::ReadOnly))
        return settings;
    const QList<QByteArray> lines = input.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        // Blank lines and lines without exactly two fields are skipped. Extra spaces or a carriage
        // return do no harm, and if a fingerprint is repeated the last valid line wins.
        const QList<QByteArray> fields = raw.simplified().split(' ');
        if (fields.size() != 2)
            continue;
        const QString key = QString::fromLatin1(fields[0]).toUpper();
        if (fields[1] == "trustRoot")
            settings.insert(key, Setting::TrustRoot);
        else if (fields[1] == "deny")
            settings.insert(key, Setting::Deny);
    }
    return settings;
}

TrustSettings::Setting TrustSettings::settingFor(const Certificate& certificate)
{
    return certificate.isNull() ? Setting::Unspecified : all().value(keyOf(certificate), Setting::Unspecified);
}

OSStatus TrustSettings::set(const Certificate& certificate, Setting setting)
{
    if (certificate.isNull())
        return errSecParam;
    QHash<QString, Setting> settings = all();
    // Unspecified is stored as the absence of a line, so it must not reach the writer below, which
    // puts down anything other than Deny as trustRoot.
    if (setting == Setting::Unspecified)
        settings.remove(keyOf(certificate));
    else
        settings.insert(keyOf(certificate), setting);
    const auto folder = KeychainSearchList::holdKeychainsFolder(true);
    if (!folder)
        return errSecIO;
    // A hash has no fixed order; sorting makes equal settings give an equal file.
    QStringList keys = settings.keys();
    std::sort(keys.begin(), keys.end());
    QByteArray lines;
    for (const QString& key : keys)
        lines += key.toLatin1() + (settings.value(key) == Setting::Deny ? " deny\n" : " trustRoot\n");
    // The name must match the one in file(), or all() would not find what was written.
    return BeneathRoot::replaceFileIn(folder->descriptor(), QStringLiteral("trust-settings"), lines) ? errSecSuccess
                                                                                                     : errSecIO;
}

} // namespace kx::security
