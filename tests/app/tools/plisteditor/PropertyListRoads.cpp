// Runs property lists through the programs' readers and writers with no edit,
// for the round trip that makes its own cases (plist_roundtrip_test.py). One
// job a line on standard input, tab-separated:
//
//   library  <in> <out> <xml|binary>   read, then written in that format
//   editor   <in> <out> <xml|binary>   opened as the editor opens a file, every
//                                      row shown, saved as its Save does
//   document <package>                 the document opened and saved
//
// Each job answers one line: "ok", or "refused" and the reason after a tab.
#include "app/tools/plisteditor/copyHackedListbox.h"
#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "shared/bridge/Foundation.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/foundation/PropertyListFile.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/windows/Window.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// A reason on one line: a key it names may hold line ends and tabs.
QString oneLine(QString text)
{
    for (QChar& c : text)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return text;
}

QString library(const QString& in, const QString& out, kx::ns::PropertyListFormat format)
{
    auto read = kx::ns::PropertyListFile::read(in);
    if (!read)
        return read.error()->localizedDescription();
    auto written = kx::ns::PropertyListFile::write(**read, out, true, format);
    return written ? QString() : written.error()->localizedDescription();
}

QString editor(embedableDictionaryEditor& editor, const QString& in, const QString& out, std::int64_t format)
{
    QString reason;
    const auto dictionary = Foundation::NSMutableDictionary::createWithFile(kx::FileItem(in), reason);
    if (!dictionary)
        return reason.isEmpty() ? QStringLiteral("the editor could not open it") : reason;
    editor.setDictionary(dictionary);
    // Every row once, so each value passes through the rows' reading of it.
    copyHackedListbox& list = *editor.editor();
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.rowIsFolder(row) && !list.expanded(row))
            list.setExpanded(row, true);
    QString error;
    if (!editor.dictionary()->writeToFile(kx::FileItem(out), format, error))
        return error.isEmpty() ? QStringLiteral("the editor could not save it") : error;
    editor.setDictionary(nullptr);
    return {};
}

QString document(const QString& package)
{
    QString error;
    const auto opened = kestrixDocument::createWithFile(kx::FileItem(package), error);
    if (!opened)
        return error.isEmpty() ? QStringLiteral("the document could not be opened") : error;
    if (!opened->save(error))
        return error.isEmpty() ? QStringLiteral("the document could not be saved") : error;
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    kx::ui::appkit::install();
    AppKit::registerGuiServices();
    Foundation::init();
    AppKit::init();
    auto window = std::make_shared<kx::ui::Window>();
    window->setBounds(100, 100, 578, 600);
    auto made = std::make_unique<embedableDictionaryEditor>();
    made->setFrame(0, 0, 578, 600);
    embedableDictionaryEditor* shown = window->addControl(std::move(made));
    window->Show();
    QApplication::processEvents();

    QTextStream input(stdin);
    QString line;
    while (input.readLineInto(&line)) {
        const QStringList job = line.split(QLatin1Char('\t'));
        QString reason;
        const auto format = [&job](int at) {
            return job.value(at) == QLatin1String("binary") ? kx::ns::PropertyListFormat::Binary : kx::ns::PropertyListFormat::XML;
        };
        if (job.value(0) == QLatin1String("library") && job.size() == 4)
            reason = library(job[1], job[2], format(3));
        else if (job.value(0) == QLatin1String("editor") && job.size() == 4)
            reason = editor(*shown, job[1], job[2], std::int64_t(format(3)));
        else if (job.value(0) == QLatin1String("document") && job.size() == 2)
            reason = document(job[1]);
        else
            reason = QStringLiteral("no such job: ") + line;
        const QByteArray answer = (reason.isEmpty() ? QStringLiteral("ok") : QStringLiteral("refused\t") + oneLine(reason)).toUtf8();
        std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        QApplication::processEvents();
    }
    return 0;
}
