// expect: QDir::mkpath
#include <QDir>
bool spelling(const QString& path) { return QDir().mkpath(path); }
