// expect: QFileDevice::setFileTime
#include <QDateTime>
#include <QFile>
// No path appears here; setFileTime needs the file already open.
bool spelling(QFile& file) { return file.setFileTime(QDateTime(), QFileDevice::FileModificationTime); }
