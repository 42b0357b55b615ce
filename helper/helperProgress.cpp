#include "helper/helperProgress.h"

#include "helper/App.h"
#include "helper/HelperOutput.h"

helperProgress::helperProgress(const QString& name, const QString& taskList)
{
    writeMessage(QStringLiteral("!p+f"), name, taskList);
    identifier = name;
    if (!taskList.isEmpty())
        tasks = taskList.split(QLatin1Char(':'));
}

helperProgress::~helperProgress()
{
    writeMessage(QStringLiteral("!p-f"), identifier, QString());
}

void helperProgress::startNextTask()
{
    if (tasks.isEmpty())
        return;
    ++taskIndex;
    writeMessage(QStringLiteral("!p:s"), identifier, QString::number(taskIndex));
}

void helperProgress::setPath(const QString& path)
{
    mpath = path;
    writeMessage(QStringLiteral("!p:p"), identifier, path);
}

void helperProgress::writeMessage(const QString& tag, const QString& name, const QString& value)
{
    if (App::instance().fromIDE)
        kxhelper::writeLine(kxhelper::taggedLine(tag, {name, value}));
}
