// The report of an exception that no handler caught: written to a file in
// ~/Library/Logs/DiagnosticReports, then shown in a window of its own (made
// anew for every exception) with Send Report, Cancel and Quit Now. The
// window shows the call stack without the framework's, the library's and the
// event loop's frames; the file and the mail keep every line. No text of a
// report carries a password the program holds.
#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"
#include "platform/ui/windows/Window.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kx::ui {
class ImageWell;
class PushButton;
class TextArea;
} // namespace kx::ui

class TarnkitExceptionReporter : public kx::ui::Window {
public:
    static void reportException(const kx::RuntimeException& error, const QString& vendorName,
                                const QString& supportAddress, const QString& reference);
    static QString exceptionDialogTitle(const QString& language);

    // The report text: the reference (when given), the exception line and
    // the stack lines.
    static QString reportText(const kx::RuntimeException& error, const QString& reference);
    // The lines of the report the window shows.
    static QString displayedReport(const QString& report);
    static bool hiddenLine(const QString& line);
    // The report file's name for a moment.
    static QString reportFileName(const kx::DateTime& at);

    // The windows open now, oldest first.
    static QList<TarnkitExceptionReporter*> openReporters();

    TarnkitExceptionReporter();
    ~TarnkitExceptionReporter() override;

    QString errorReport;
    QString emailAddress;
    kx::FileItem currentReportFile;

    kx::ui::ImageWell* cautionIcon() const { return mcautionIcon; }
    kx::ui::TextArea* explanation() const { return mexplanation; }
    kx::ui::PushButton* actionButton() const { return mactionButton; }
    kx::ui::PushButton* cancelButton() const { return mcancelButton; }
    kx::ui::PushButton* quitButton() const { return mquitButton; }
    kx::ui::ImageWell* appIcon1() const { return mappIcon1; }
    // The native window's animation behaviour set when shown (0: the default).
    int animationBehavior() const { return manimationBehavior; }

    virtual void actionButton_Action();
    virtual void cancelButton_Action();
    virtual void quitButton_Action();

private:
    void fill(const QString& message, const QString& displayed, const QString& versionLine);
    void removeReportFile(const QString& caller);

    kx::ui::ImageWell* mcautionIcon = nullptr;
    kx::ui::TextArea* mexplanation = nullptr;
    kx::ui::PushButton* mactionButton = nullptr;
    kx::ui::PushButton* mcancelButton = nullptr;
    kx::ui::PushButton* mquitButton = nullptr;
    kx::ui::ImageWell* mappIcon1 = nullptr;
    int manimationBehavior = 0;
};
