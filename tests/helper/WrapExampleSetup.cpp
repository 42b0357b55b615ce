// Prepares the emulated Mac for scripts/example and scripts/kestrix: a login
// keychain with the certificate kit's Developer ID identity (under the current
// HOME and KX_ROOT) and, when named, a web-channel project document whose
// destination is another folder.
//
//   wrap_example_setup <certificate kit folder> [<document.kx4> <destination folder>]
#include "tests/helper/WrapKit.h"

#include "shared/bridge/Foundation.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 1 && arguments.size() != 3) {
        std::fputs("usage: wrap_example_setup <certificate kit folder> [<document.kx4> <destination folder>]\n", stderr);
        return 2;
    }
    Foundation::init();
    using namespace kxtest::wrapkit;
    QString error = installSigningKeychain(arguments[0], {QStringLiteral("developer-id-application")});
    if (error.isEmpty() && arguments.size() == 3) {
        WrapDocument document;
        document.channel = 1;
        document.destination = arguments[2];
        document.removeLanguages = QStringLiteral(" fr ");
        document.infoPlist = {{QStringLiteral("NSHumanReadableCopyright"), QStringLiteral("Copyright 2026 Sample Dev Ltd, wrapped")}};
        error = saveWrapDocument(arguments[1], document);
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "wrap_example_setup: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
