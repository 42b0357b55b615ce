// expect number: QLocale::toDouble
// A locale that is not C reads "1,5" as one and a half, or "1.5" as fifteen.
#include <QLocale>
double spelling(const QString& text) { return QLocale(QLocale::German).toDouble(text); }
