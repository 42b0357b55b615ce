// expect: QSaveFile
#include <QSaveFile>
bool spelling(const QString& path)
{
    QSaveFile file(path);
    // Nothing appears at path until commit() renames the temporary file there.
    return file.open(QIODevice::WriteOnly) && file.commit();
}
