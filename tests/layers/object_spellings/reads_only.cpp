// expect: nothing
// Reading by path, looking at a file and writing to a descriptor are no writes by path.
#include <QDir>
#include <QFile>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
bool spelling(const QString& path, int fd)
{
    QFile file(path);
    struct stat st {};
    return file.open(QIODevice::ReadOnly) && QDir(path).exists() && std::filesystem::exists(path.toStdString())
        && ::fstat(fd, &st) == 0 && ::write(fd, "x", 1) == 1 && ::fchmod(fd, 0600) == 0;
}
