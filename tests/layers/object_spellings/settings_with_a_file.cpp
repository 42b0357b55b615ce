// expect: QSettings with a file
#include <QSettings>
void spelling(const QString& path) { QSettings(path, QSettings::IniFormat).setValue("k", 1); }
