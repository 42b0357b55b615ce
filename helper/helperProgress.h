// One named progress that the GUI shows while the helper works: it is
// announced when made ("!p+f" with its task names), moves through its tasks
// ("!p:s" with the task's index), names the item being processed ("!p:p") and
// is ended when it goes away ("!p-f"). The lines are written only when the GUI
// started the run (-IDE), which the run says when it makes its progress; the
// object keeps its state either way.
#pragma once

#include <QString>
#include <QStringList>

class helperProgress {
public:
    // `tasks` is the task names joined by ":", e.g. "Modify:Sign:Verify";
    // `toGUI`: the run's -IDE.
    helperProgress(const QString& name, const QString& tasks, bool toGUI);
    ~helperProgress();
    helperProgress(const helperProgress&) = delete;
    helperProgress& operator=(const helperProgress&) = delete;

    // The next task; nothing while the task list is empty. The index is not
    // bounded by the number of tasks.
    void startNextTask();

    QString path() const { return mpath; }
    void setPath(const QString& path);

    QString identifier;
    QStringList tasks;
    qint64 taskIndex = -1;

private:
    void writeMessage(const QString& line) const;

    QString mpath;
    bool m_toGUI = false;
};
