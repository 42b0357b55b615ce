// security cms -D -i <file>: prints the content of a CMS (PKCS #7) message, the
// property list inside a provisioning profile. The content is printed whoever
// signed it: deciding whether a profile is trusted is not this command's job.
#include "platform/security/OpenSslHandles.h"
#include "platform/tools/common/SystemTool.h"

#include <QCoreApplication>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/cms.h>

#include <memory>

using namespace kx::tools;

namespace {

// Wrong options to "cms" end with this status; an unknown command or a message that cannot be
// decoded ends with 1.
constexpr int kUsageStatus = 2;

int usage()
{
    writeErr(QByteArray("Usage: cms [-C|-D|-E|-S] [<options>]\n"
                        "  -D           Decode a CMS message.\n"
                        "  -i infile    Use infile as source of data (default: stdin).\n"));
    return kUsageStatus;
}

// Parses the message and prints its embedded bytes, without checking a signature on the way.
int decode(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        writeErr(QStringLiteral("security: failed to open %1: %2\n").arg(path, file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    // The BIO reads straight from bytes without copying, so the array must be declared first and
    // stay unchanged while the BIO is in use.
    const kx::security::Owned<BIO, BIO_free> input(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
    // Expects binary DER, so a PEM text file ends in the decode error below.
    const kx::security::Owned<CMS_ContentInfo, CMS_ContentInfo_free> message(
        input ? d2i_CMS_bio(input.get(), nullptr) : nullptr);
    if (!message) {
        writeErr(QByteArray("security: failed to decode message\n"));
        return 1;
    }
    // The returned pointer belongs to message and must not be freed. It is null for content types
    // without such a field, and it points to null when the content is detached.
    ASN1_OCTET_STRING** content = CMS_get0_content(message.get());
    if (!content || !*content) {
        writeErr(QByteArray("security: the message holds no content (detached signature)\n"));
        return 1;
    }
    // The length is passed explicitly because the content may hold zero bytes.
    writeOut(QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(*content)), ASN1_STRING_length(*content)));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty() || arguments.first() != QLatin1String("cms")) {
        if (!arguments.isEmpty())
            writeErr(QStringLiteral("security: unknown command \"%1\"\n").arg(arguments.first()));
        writeErr(QByteArray("Usage: security cms -D -i <file>\n"));
        return 1;
    }
    bool decodeRequested = false;
    QString input;
    for (int i = 1; i < arguments.size(); ++i) {
        // Options may come in either order, and a repeated -i replaces the earlier path. An -i
        // without a value falls through to usage().
        if (arguments[i] == QLatin1String("-D"))
            decodeRequested = true;
        else if (arguments[i] == QLatin1String("-i") && i + 1 < arguments.size())
            input = arguments[++i];
        else
            return usage();
    }
    if (!decodeRequested || input.isEmpty())
        return usage();
    return decode(input);
}
