// A second program for the shared-defaults tests.
//   kx_defaults_probe set <suite> <prefix> <count>   sets <prefix>0 … as integers
//   kx_defaults_probe get <suite> <key>              prints the value's text

#include "platform/foundation/UserDefaults.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    using kx::ns::UserDefaults;
    if (argc == 5 && std::strcmp(argv[1], "set") == 0) {
        auto defaults = UserDefaults::make(QString::fromUtf8(argv[2]));
        const int count = QByteArray(argv[4]).toInt();
        for (int i = 0; i < count; ++i) {
            if (!defaults->setInteger(i, QString::fromUtf8(argv[3]) + QString::number(i))) {
                std::fprintf(stderr, "set failed\n");
                return 1;
            }
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "get") == 0) {
        auto defaults = UserDefaults::make(QString::fromUtf8(argv[2]));
        std::printf("%s\n", defaults->stringForKey(QString::fromUtf8(argv[3])).toUtf8().constData());
        return 0;
    }
    std::fprintf(stderr, "usage: kx_defaults_probe set <suite> <prefix> <count> | get <suite> <key>\n");
    return 2;
}
