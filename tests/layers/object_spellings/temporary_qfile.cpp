// expect: QFile::remove
// A file object made for one call, never named.
#include <QFile>
void spelling(const QString& path) { QFile(path).remove(); }
