/*
 * Turns a runtime exception into a text report, appends it to a file in the user's
 * DiagnosticReports folder and shows it in a window that offers to mail it, dismiss it or end the
 * program. reportException drives the whole path: it builds and masks the text once, writes it,
 * fills and sizes a hidden window, then shows it. The window gets a filtered copy of the report,
 * while the file and the mail carry the full masked text. The window also remembers the written
 * file, and its three buttons share removeReportFile to delete it. Windows register themselves in
 * one list for as long as they are open.
 */
#include "app/tools/diagnostics/TarnkitExceptionReporter.h"

#include "app/tools/diagnostics/ReportPasswords.h"
#include "app/tools/diagnostics/TarnkitAppDiagnostics.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/Log.h"
#include "shared/kit/SupportReports.h"
#include "shared/kit/TextReplacement.h"

#include "platform/core/CLocale.h"
#include "platform/core/WriteFully.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/StateRoot.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/kernel/InputState.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QScreen>
#include <QTextCharFormat>
#include <QTextDocument>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// The ruler drawn above and below the heading line of the written report.
const QString kSlashes = QString(58, QLatin1Char('/'));

// Holds plain pointers and owns nothing. The constructor appends; the Closing handler and the
// destructor both remove. Removing an entry that is already gone does nothing, so the two may run
// in either order.
QList<TarnkitExceptionReporter*>& reporters()
{
    static QList<TarnkitExceptionReporter*> list;
    return list;
}

// Pads with zeros to two digits in base ten: 7 gives "07", 12 stays "12".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Gives the form 2024-03-07. The year is padded to four digits in its own arg call; the second
// call then fills the two places that are left.
QString dateText(const kx::DateTime& at)
{
    return QStringLiteral("%1-%2-%3").arg(at.year(), 4, 10, QLatin1Char('0')).arg(twoDigits(at.month()), twoDigits(at.day()));
}

// The caller picks the separator: reportFileName passes "-" to keep colons out of the file name,
// and the report's heading passes ":".
QString timeText(const kx::DateTime& at, const QString& separator)
{
    return twoDigits(at.hour()) + separator + twoDigits(at.minute()) + separator + twoDigits(at.second());
}

// Hashes the UTF-8 bytes and returns 32 upper-case hex digits. The mail uses it as its error ID,
// so two reports share an ID only when their text is the same, reference line and call stack
// included. It labels a report and protects nothing.
QString reporterMd5Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// Starts from the application's font, so the family follows it and only the size and weight
// change.
QFont systemFont(double size, bool bold)
{
    QFont font = QApplication::font();
    font.setPointSizeF(size);
    font.setBold(bold);
    return font;
}

// Point sizes for the window's text: the message and the report use the first, the version line
// the second.
constexpr double kSystemFontSize = 13;
constexpr double kSmallSystemFontSize = 11;

} // namespace

// ---- the report

QString TarnkitExceptionReporter::reportText(const kx::RuntimeException& error, const QString& reference)
{
    // The order is the reference if there is one, then the summary line, then the call stack.
    // Class kx::IOException with number 2 and message "No file" gives "kx::IOException: 2
    // message:No file". The parts are joined with line breaks because displayedReport splits there
    // again and judges each line on its own.
    QStringList lines;
    if (!reference.isEmpty())
        lines << reference;
    // Our exceptions carry a message and no separate reason.
    QString line = error.className() + QStringLiteral(": ") + QString::number(error.errorNumber());
    // An empty message drops its label too, so the line ends with the error number.
    if (!error.message().isEmpty())
        line += QStringLiteral(" message:") + error.message();
    lines << line;
    lines << error.callStack();
    return lines.join(QLatin1Char('\n'));
}

// Decides whether the window leaves a line out; the file and the mail keep it. The first test that
// matches wins. The reference and the message pass through the same tests as the stack lines, so a
// new pattern must not match those by accident.
bool TarnkitExceptionReporter::hiddenLine(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return true;
    // The exceptions' own constructors.
    static const QRegularExpression constructor(QStringLiteral("^kx::\\w*Exception::\\w*Exception\\("));
    // "kx::IOException::IOException(" is hidden as a constructor. The summary line survives both
    // tests because a single colon follows its class name: "kx::RuntimeException: 5" does not
    // start with "kx::RuntimeException::".
    if (constructor.match(trimmed).hasMatch() || trimmed.startsWith(QLatin1String("kx::RuntimeException::")))
        return true;
    // The event boundary and the application's delivery of events.
    static const QStringList framework = {
        QStringLiteral("kx::atEventBoundary"),          QStringLiteral("kx::ui::Application::atBoundary"),
        QStringLiteral("kx::ui::Application::fromCode"), QStringLiteral("kx::ui::Application::handleException"),
        QStringLiteral("kx::ui::Application::runModal"), QStringLiteral("kx::ui::Application::notify"),
    };
    // The entries stop before the parenthesis, so one prefix covers a function whatever its
    // argument list is.
    for (const QString& prefix : framework) {
        if (trimmed.startsWith(prefix))
            return true;
    }
    // Qt's classes and namespace, the C++ library, the C library (by name, or
    // by module where the library exports no name).
    static const QRegularExpression qt(QStringLiteral("^(Q[A-Z]|Qt[A-Z:]|QtPrivate)"));
    // The capital after Q matters: "QWidget::event" and "Qt::" are hidden, but a function named
    // "Quit" is not. From here on the tests use the line as it stands, not the trimmed copy, so an
    // indented line does not match their prefixes.
    if (qt.match(line).hasMatch())
        return true;
    static const QStringList libraries = {QStringLiteral("std::"),   QStringLiteral("libQt"), QStringLiteral("libstdc++"),
                                          QStringLiteral("libc.so"), QStringLiteral("libgcc"), QStringLiteral("ld-linux")};
    for (const QString& prefix : libraries) {
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    // A function template of the C++ library, named with its result type first
    // ("void std::__invoke_impl<…>(…)").
    static const QRegularExpression libraryTemplate(QStringLiteral("^[^\\s(]+ std::"));
    // The part before " std::" may hold neither a space nor an opening parenthesis. A function of
    // the program that merely takes a library type, such as "void save(std::string)", therefore
    // stays visible.
    if (libraryTemplate.match(line).hasMatch())
        return true;
    if (line.startsWith(QLatin1Char('_')) || line.startsWith(QLatin1Char('-')))
        return true;
    static const QStringList outer = {QStringLiteral("main"), QStringLiteral("_start"),
                                      QStringLiteral("__libc_start_main")};
    // The whole line must equal the name, ignoring case. A prefix test here would also hide names
    // such as "mainWindowOpened".
    for (const QString& name : outer) {
        if (line.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Keeps the order of the lines that remain. Blank lines go as well, so the spacing between the
// window's paragraphs comes from fill. When each line is hidden the result is empty, and the
// window shows just the message and the version.
QString TarnkitExceptionReporter::displayedReport(const QString& report)
{
    QStringList kept;
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        if (!hiddenLine(line))
            kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

// Gives a name such as "App_2024-03-07 09-05-30_Computer.error". Seconds are the finest part, so
// two reports made within one second ask for the same name; the file is opened for appending, not
// replaced.
QString TarnkitExceptionReporter::reportFileName(const kx::DateTime& at)
{
    return Tarnkit::application().executableFile.name() + QLatin1Char('_') + dateText(at) + QLatin1Char(' ')
           + timeText(at, QStringLiteral("-")) + QLatin1Char('_') + Tarnkit::infoComputerName() + QStringLiteral(".error");
}

// The two placeholders are filled in by reportException, which looks for exactly these spellings,
// so a change to either must be made in both places.
QString TarnkitExceptionReporter::exceptionDialogTitle(const QString& language)
{
    Q_UNUSED(language) // English only
    return QStringLiteral("Sorry, <appName> has encountered a problem. Please click \"Send Report\" to share this report "
                          "with <vendorName>.");
}

// Returns a copy of the list, so a caller can close windows while walking through it. The pointers
// in the copy are not owned and do not keep their windows alive.
QList<TarnkitExceptionReporter*> TarnkitExceptionReporter::openReporters()
{
    return reporters();
}

// A failure to reach the folder or write the file is only logged. The window opens all the same,
// and the mail is made from the text in memory, so the user can still send the report.
void TarnkitExceptionReporter::reportException(const kx::RuntimeException& error, const QString& vendorName,
                                               const QString& supportAddress, const QString& reference)
{
    // Nothing written, shown or mailed carries a password the program holds.
    const QString report = ReportPasswords::mask(reportText(error, reference));

    kx::FileItem reportFile;
    // ~/Library/Logs/DiagnosticReports held beneath the state root, never
    // through a link; the report is appended only to a file of the user's
    // own with one name, made there without following a link.
    using kx::system::StateRoot;
    // Logs is tried by itself first, so the log line below can tell which of the two folders was
    // out of reach. Without Logs, a Missing fault stands in for the result and DiagnosticReports
    // is not tried. In both failures reportFile stays null, which the buttons later take to mean
    // there is nothing to remove.
    const bool haveLogs = bool(StateRoot::open(StateRoot::Place::Logs, false));
    const auto reports = haveLogs ? StateRoot::openBeneath(StateRoot::Place::Logs, QStringLiteral("DiagnosticReports"))
                                  : kx::Expected<kx::system::HeldFolder, StateRoot::Fault>(
                                        kx::Unexpected(StateRoot::Fault{StateRoot::Fault::Kind::Missing, {}}));
    if (!reports) {
        Tarnkit::log(haveLogs ? QStringLiteral("TarnkitExceptionReporter.reportException report not written because we "
                                               "can't access the \"DiagnosticReports\" folder.")
                              : QStringLiteral("TarnkitExceptionReporter.reportException report not written because we "
                                               "can't access the \"Logs/DiagnosticReports\" folder."));
    } else {
        // The clock is read once, so the file's name and the heading inside it carry the same
        // time.
        const kx::DateTime now = kx::DateTime::now();
        const QString name = reportFileName(now);
        reportFile = kx::FileItem(reports->path() + QLatin1Char('/') + name);
        Tarnkit::log(QStringLiteral("TarnkitExceptionReporter.reportException writing report data to ") + reportFile.nativePath());
        // The sign is written separately and the number taken without it: -5 gives "(-5)" and 0
        // gives "(+0)".
        const double offset = std::round(now.gmtOffset());
        QString text;
        text += kSlashes + QLatin1Char('\n');
        text += QStringLiteral("/// Error Report written @ ") + dateText(now) + QLatin1Char(' ') + timeText(now, QStringLiteral(":"))
                + QStringLiteral(" (") + (offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                + QString::number(std::abs(qint64(offset))) + QStringLiteral(")\n");
        text += kSlashes + QStringLiteral("\n\n");
        text += report + QStringLiteral("\n\n");
        text += Tarnkit::reportApplicationInfo() + QLatin1Char('\n');
        text += Tarnkit::reportOSInformation() + QLatin1Char('\n');
        text += Tarnkit::reportHardwareInformation() + QLatin1Char('\n');
        // A non-zero value is an error number that takes the place of opening the file. Its text
        // then follows the same failure path as a real error.
        const int injected = kx::FileItem::injectedFault(QStringLiteral("write"), reportFile.nativePath());
        auto opened = injected ? kx::Expected<kx::system::OwnWriteFile>(kx::unexpected(kx::systemErrorText(injected)))
                               : kx::system::openOwnFileToAppend(reports->descriptor(), name, 0600);
        // The file that was opened may have another name than the one asked for. reportFile must
        // follow it, or the buttons would show or remove the wrong file.
        if (opened && !opened->passedOver.isEmpty()) {
            reportFile = kx::FileItem(reports->path() + QLatin1Char('/') + opened->name);
            Tarnkit::log(QStringLiteral("TarnkitExceptionReporter.reportException wrote the report to ") + reportFile.nativePath()
                         + QStringLiteral(" (passed over ") + opened->passedOver.join(QStringLiteral("; ")) + QLatin1Char(')'));
        }
        // A failed open leaves this at 0, so the test below checks both. The log line then takes
        // the open's own error text, or the system's text for the write error.
        const int error = opened ? kx::writeFully(opened->descriptor.get(), text.toUtf8()) : 0;
        if (!opened || error != 0) {
            Tarnkit::log(QStringLiteral("TarnkitExceptionReporter.reportException Unable to write the error report to "
                                        "disk, because of a IOException ")
                         + reportFile.nativePath() + QStringLiteral(": ")
                         + (opened ? kx::systemErrorText(error) : opened.error()));
            // With no complete file on disk, the log receives the full report instead, already
            // masked.
            Tarnkit::log(QStringLiteral("TarnkitExceptionReporter.reportException ") + report);
        }
    }

    // An exception thrown inside an animation group can leave the group open. Such groups are
    // ended first, so the changes made to the new window do not fall into them.
    if (AppKit::NSAnimationContext_isWithinGroup() > 0)
        AppKit::NSAnimationContext_endAllGrouping();
    auto window = std::make_shared<TarnkitExceptionReporter>();
    // Opened hidden, so that filling and resizing are finished before the user sees the window.
    window->openWithoutShowing();
    window->currentReportFile = reportFile;

    const QString appName = Tarnkit::infoLocalizedAppName();
    const QString message = Tarnkit::replaceMultiple(exceptionDialogTitle(QString()),
                                                     {kx::Pair(QStringLiteral("<appName>"), appName),
                                                      kx::Pair(QStringLiteral("<vendorName>"), vendorName)});
    QString system = Tarnkit::infoOSVersion();
    // Removes the eight characters of "version " in any case: "Version 14.5" becomes "14.5", and
    // the line reads "macOS 14.5" without the word in the middle.
    const qsizetype version = system.indexOf(QStringLiteral("version "), 0, Qt::CaseInsensitive);
    if (version >= 0)
        system.remove(version, 8);
    const QString versionLine = Tarnkit::infoVersionString() + QLatin1Char(' ') + Tarnkit::infoArchitecture(false)
                                + QStringLiteral(" - macOS ") + system;
    window->fill(message, displayedReport(report), versionLine);
    window->emailAddress = supportAddress;
    // The full text, not the filtered copy in the window; the mail's body and its error ID are
    // made from it.
    window->errorReport = report;
    window->setTitle(appName);

    // The window grows with its text up to its screen's visible height;
    // beyond that the text scrolls, so the buttons stay on the screen.
    kx::ui::TextArea& text = *window->mexplanation;
    text.setHeight(std::floor(Tarnkit::contentSize(text).height));
    // 73 is the space kept below the text for the buttons. Text 300 high that starts at 20 ends at
    // 320 and gives a window height of 393.
    double height = std::floor(Tarnkit::bottom(text) + 73);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The title bar is subtracted because the height set below does not include it. Without a
    // screen the limit equals the wanted height, so nothing is cut.
    const double most = screen ? std::floor(screen->availableGeometry().height() - window->titleBarHeight()) : height;
    if (height > most) {
        height = most;
        text.setScrollbarVertical(true);
        // The text gets what the limit leaves: with 800 allowed and the text starting at 20, it is
        // 707 high, and 20 + 707 + 73 makes 800 again.
        text.setHeight(height - 73 - text.top());
    }
    window->setHeight(height);
    // Filling leaves the insertion point, and so the view, at the end; a
    // report that scrolls opens on its message.
    text.setSelectionStart(0);
    text.setSelectionLength(0);

    for (kx::ui::PushButton* button : {window->mactionButton, window->mcancelButton, window->mquitButton})
        Tarnkit::controlSize(*button, 3);
    // Must use the same control size as the loop above, since the Quit button's width is measured
    // with this font. The 32 is added to the caption's width.
    const QFont large = systemFont(Tarnkit::systemFontSizeForControlSize(3), false);
    window->mquitButton->setWidth(QFontMetrics(large).horizontalAdvance(window->mquitButton->caption()) + 32);

    if (Tarnkit::animationUse())
        window->manimationBehavior = 5;
    window->Show();
    QApplication::beep();
}

// ---- the window

TarnkitExceptionReporter::TarnkitExceptionReporter() : kx::ui::Window(Type::Document)
{
    // The height is only a starting value; reportException replaces it once the text is measured.
    // With the title bar's buttons switched off, the user answers through the three buttons below,
    // each of which deals with the report file.
    setBounds(left(), top(), 600, 197);
    setResizeable(false);
    setCloseButton(false);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setFullScreenButton(false);
    setPlacement(3);

    using E = TarnkitExceptionReporter;
    using kx::ui::Control;
    using namespace kx::ui::table;
    // A frameless picture of a named system image, scaled as given.
    const auto picture = [](const char* name, int left, int top, int edge, const char* image, int scaling,
                            kx::ui::ImageWell* E::*member) {
        return kx::ui::table::Row<E>{.name = name, .left = left, .top = top, .width = edge, .height = edge,
                                     .make = make<kx::ui::ImageWell>(),
                                     .handlers = [member, image, scaling](E& e, Control& c) {
                                         // Writes through the member pointer, so the same handler
                                         // serves both pictures and stores each control in its own
                                         // field.
                                         kx::ui::ImageWell* well = e.*member = &as<kx::ui::ImageWell>(c);
                                         // The handler runs after the lambda's arguments are gone,
                                         // so it captures them by value. The image name is kept as
                                         // a bare pointer, which holds only because the callers
                                         // pass string literals.
                                         well->Open.attach([well, image, scaling](Control&) {
                                             well->setFrameStyle(kx::ui::ImageWell::FrameNone);
                                             Tarnkit::NSImage(*well, kx::ns::handleOf(AppKit::NSImage_withName(
                                                                         QString::fromLatin1(image))));
                                             well->setImageScaling(scaling);
                                         });
                                     }};
    };
    // The buttons along the bottom edge, held by the left or the right one.
    const auto bottomEdge = [](const char* name, int left, int width, bool right) {
        // Locked to the bottom and not to the top, the buttons move down when reportException sets
        // the window's height.
        return kx::ui::table::Row<E>{.name = name, .left = left, .top = 157, .width = width, .height = 20,
                                     .lockLeft = !right, .lockTop = false, .lockRight = right, .lockBottom = true};
    };
    // The application icon sits in the lower right corner of the caution icon: 25 + 80 and 57 + 48
    // both end at 105, 20 + 80 and 52 + 48 both end at 100. It is listed after the caution icon so
    // that it lies on top.
    const kx::ui::table::Rows<E> rows = {
        picture("cautionIcon", 25, 20, 80, "NSImageNameCaution", kx::ui::ImageWell::ScaleProportionallyUpOrDown,
                &E::mcautionIcon),
        {.name = "explanation", .left = 126, .top = 20, .width = 458, .height = 125, .lockRight = true,
         .make = make<kx::ui::TextArea>(),
         .handlers = [](E& e, Control& c) {
             e.mexplanation = &as<kx::ui::TextArea>(c);
             e.mexplanation->setReadOnly(true);
             e.mexplanation->setStyled(true);
             e.mexplanation->setHasBorder(false);
             // Off at first because the window normally grows to fit; reportException turns it on
             // when the screen is too small.
             e.mexplanation->setScrollbarVertical(false);
             e.mexplanation->setScrollbarHorizontal(false);
             e.mexplanation->setAllowSpellChecking(false);
             e.mexplanation->Open.attach([&e](Control&) {
                 // The window's background shows behind the text.
                 if (kx::ui::StyledText* styled = e.mexplanation->styledText()) {
                     // The view hands out its palette read-only, so a copy is changed and set
                     // back.
                     QPalette palette = styled->view()->palette();
                     palette.setColor(QPalette::Base, Qt::transparent);
                     styled->view()->setPalette(palette);
                     styled->view()->viewport()->setAutoFillBackground(false);
                 }
             });
         }},
        button(bottomEdge("actionButton", 460, 120, true), {.caption = "Send Report", .isDefault = true},
               &E::actionButton_Action, keep(&E::mactionButton)),
        button(bottomEdge("cancelButton", 368, 80, true), {.caption = "Cancel", .isCancel = true}, &E::cancelButton_Action,
               keep(&E::mcancelButton)),
        button(bottomEdge("quitButton", 130, 80, false), {.caption = "Quit Now"}, &E::quitButton_Action,
               keep(&E::mquitButton)),
        picture("appIcon1", 57, 52, 48, "NSApplicationIcon", kx::ui::ImageWell::ScaleProportionallyDown, &E::mappIcon1),
    };
    // The rows' handlers set the member pointers that fill and reportException use without a
    // check, so the controls must be built before either runs.
    kx::ui::table::Builder<E>(*this, "TarnkitExceptionReporter").buildAll(rows);
    // Takes the window off the list as soon as it closes, even if something still holds the
    // object. The destructor covers a window that is destroyed without closing.
    Closing.attach([this](kx::ui::Window&) { reporters().removeAll(this); });
    reporters().append(this);
}

TarnkitExceptionReporter::~TarnkitExceptionReporter()
{
    reporters().removeAll(this);
}

void TarnkitExceptionReporter::fill(const QString& message, const QString& displayed, const QString& versionLine)
{
    // Replaces the old text with three runs: the message in bold, the filtered report, and the
    // version line in small type. If the control has no styled text it stays empty. That return
    // comes before beginEditing, so the begin and end calls remain paired.
    mexplanation->setText(QString());
    kx::ui::StyledText* styled = mexplanation->styledText();
    if (!styled)
        return;
    // Taken from the application's palette, so the text follows the current colour scheme.
    const QColor textColor = QApplication::palette().color(QPalette::Text);
    Tarnkit::beginEditing(*mexplanation);
    const std::pair<QString, QFont> runs[] = {
        {message + QStringLiteral("\n\n"), systemFont(kSystemFontSize, true)},
        {displayed + QStringLiteral("\n\n"), systemFont(kSystemFontSize, false)},
        {versionLine, systemFont(kSmallSystemFontSize, false)},
    };
    for (const auto& [text, font] : runs) {
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(textColor);
        // The document counts its closing paragraph mark as a character, so an empty one has 1 and
        // the first run starts at 0. This must be read before the append, or the colour would be
        // set on the range after the new text.
        const int start = int(styled->document()->characterCount()) - 1;
        styled->append(text, format);
        styled->setTextColor({start, int(text.size())}, textColor, QStringLiteral("textColor"));
    }
    Tarnkit::endEditing(*mexplanation);
}

// The caller's name only goes into the log lines. A null file, a folder that cannot be opened or a
// name that is already gone ends the call silently; a failed removal is logged, and the buttons
// carry on regardless.
void TarnkitExceptionReporter::removeReportFile(const QString& caller)
{
    if (currentReportFile.isNull())
        return;
    // Beneath the reports' folder as the state root holds it now: a folder
    // or a link put at its name since the report was written is never
    // reached by the report's path.
    using kx::system::StateRoot;
    const bool haveLogs = bool(StateRoot::open(StateRoot::Place::Logs, false));
    const auto reports = haveLogs ? StateRoot::openBeneath(StateRoot::Place::Logs, QStringLiteral("DiagnosticReports"), false)
                                  : kx::Expected<kx::system::HeldFolder, StateRoot::Fault>(
                                        kx::Unexpected(StateRoot::Fault{StateRoot::Fault::Kind::Missing, {}}));
    if (!reports || reports->kindOf(currentReportFile.name()) == 0)
        return;
    // Removes by name within the held folder, not by the stored path, which serves only for the
    // log.
    if (const auto removed = kx::system::removeOwnName(reports->descriptor(), currentReportFile.name()); !removed) {
        Tarnkit::log(QStringLiteral("TarnkitExceptionReporter.") + caller + QStringLiteral(".Action did not remove ")
                     + currentReportFile.nativePath() + QStringLiteral(": ") + removed.error());
        return;
    }
    Tarnkit::log(QStringLiteral("TarnkitExceptionReporter.") + caller + QStringLiteral(".Action removed report file at ")
                 + currentReportFile.nativePath());
}

void TarnkitExceptionReporter::actionButton_Action()
{
    // With Option held, the button only shows the file in the Finder. The window and the file both
    // stay, so the report can still be sent afterwards.
    if (kx::ui::InputState::optionKey()) {
        if (!currentReportFile.isNull() && currentReportFile.exists())
            Tarnkit::showInFinder(currentReportFile);
        return;
    }
    const QString subject = Tarnkit::infoLocalizedAppName() + QStringLiteral(" Error Report");
    // The two line breaks at the start leave room above the report for the user's own words. The
    // ID covers errorReport alone, not this body.
    const QString body = QStringLiteral("\n\nError ID: ") + reporterMd5Hex(errorReport) + QLatin1Char('\n') + errorReport;
    Tarnkit::createEmailToVendor(subject, body, emailAddress, true, true);
    removeReportFile(QStringLiteral("actionButton"));
    Close();
}

void TarnkitExceptionReporter::cancelButton_Action()
{
    // Dismissing sends nothing and deletes the file as well, so the report is not kept for later.
    removeReportFile(QStringLiteral("cancelButton"));
    Close();
}

void TarnkitExceptionReporter::quitButton_Action()
{
    // Has to come before the exit below, after which no more of the program's code runs.
    removeReportFile(QStringLiteral("quitButton"));
    // The immediate exit runs no destructors, so the diagnostics object cannot remove its run
    // record as it does on a normal quit. Left in place, the record would make the next launch
    // report a crash, although the user chose to quit here.
    kx::ns::UserDefaults::standard().removeObjectForKey(TarnkitAppDiagnostics::kRecordKey);
    // At once: the quit sequence does not run.
    std::_Exit(0);
}
