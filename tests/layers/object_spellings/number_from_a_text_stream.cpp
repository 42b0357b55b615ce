// expect number: QTextStream >> a number
#include <QString>
#include <QTextStream>
int spelling(QString text)
{
    QTextStream in(&text);
    int number = 0;
    in >> number;
    return number;
}
