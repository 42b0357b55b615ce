#include "helper/helperProgress.h"

#include "helper/HelperOutput.h"

#include "shared/protocol/HelperLineFormat.h"

helperProgress::helperProgress(const QString& name, const QString& taskList, bool toGUI) : m_toGUI(toGUI)
{
    writeMessage(helperline::progressBeginLine(name, taskList));
    identifier = name;
    if (!taskList.isEmpty())
        tasks = taskList.split(QLatin1Char(':'));
}

helperProgress::~helperProgress()
{
    writeMessage(helperline::progressEndLine(identifier));
}

void helperProgress::startNextTask()
{
    if (tasks.isEmpty())
        return;
    ++taskIndex;
    writeMessage(helperline::taskStartLine(identifier, taskIndex));
}

void helperProgress::setPath(const QString& path)
{
    mpath = path;
    writeMessage(helperline::processedFileLine(identifier, path));
}

void helperProgress::writeMessage(const QString& line) const
{
    if (m_toGUI)
        kxhelper::writeLine(line);
}
