// What the signing and profile check tests share: the kit's certificates as
// the keychain layer reads them, and the posted records as lines that also
// show the passed lines ("appendWithCheck" records, written "appendAndCheck:").
#pragma once

#include "tests/app/document/preflight/CheckFixture.h"

#include "shared/signing/SecCertificate.h"

#include "platform/security/Certificate.h"

namespace kxtest {

inline Security::SecCertificateRef kitCertificate(const QString& name)
{
    auto read = kx::security::Certificate::fromFile(fixture(QStringLiteral("certs/") + name + QStringLiteral(".pem")));
    if (!read)
        return nullptr;
    return std::make_shared<Security::SecCertificate>(*read);
}

class SigningFixture : public CheckTest {
protected:
    // As CheckTest::posted, with the passed lines among the others.
    QStringList posted(bool withLogs = false) const
    {
        QStringList lines;
        for (const kx::Dictionary& record : records) {
            for (const QString kind : {"log", "updateTitle", "append", "error", "appendWithCheck"}) {
                if (!record.hasKey(kind) || (kind == QLatin1String("log") && !withLogs))
                    continue;
                const QString label =
                    kind == QLatin1String("appendWithCheck") ? QStringLiteral("appendAndCheck") : kind;
                QString line = label + ": " + record.value(kind).toString();
                if (record.hasKey("errorLevel"))
                    line += " @" + record.value("errorLevel").toString();
                lines << line + " [" + record.value("function").toString().section('.', -1) + "]";
            }
        }
        return lines;
    }
};

} // namespace kxtest
