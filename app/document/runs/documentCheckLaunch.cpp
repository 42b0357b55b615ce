// The pre-flight check launch: a header, one result row per area of the
// areas' table that applies to this document and source application (in the
// order the checks run), and a new checking thread that gets those rows and
// starts.
#include "app/document/runs/documentRuns.h"

#include "app/document/runs/trashedSource.h"
#include "app/progress/rows/documentRunHost.h"

#include "app/document/preflight/checkAreas.h"
#include "app/document/preflight/checkingRow.h"
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/rows/progressMessage.h"

#include "shared/document/kestrixDocument.h"

#include "platform/ui/windows/Window.h"

#include <optional>

void documentRuns::performChecking()
{
    const std::shared_ptr<kestrixDocument> doc = document();
    // The window offers the check only with a source application.
    if (!doc || !doc->sourceApp)
        return;
    const trashedSource::Outcome trashed = trashedSource::resolve(*doc);
    if (trashed.kind == trashedSource::Outcome::Kind::Replaced)
        m_host.useSourceApplication(trashed.replacement);
    if (trashed.kind != trashedSource::Outcome::Kind::Stops)
        m_host.rowProgress().setVisible(true);
    m_host.sharedLog()->resetTimer();
    TWStackView& list = m_host.myProgressList();
    if (!workplace::dontClearProgress())
        list.deleteAllItems();
    progressAddHeader(kestrixDocument::channelDisplayName(qint64(doc->channel())));
    m_host.buildPage(5);
    // What lies in the Trash is not checked: the run would not wrap it.
    if (trashed.kind == trashedSource::Outcome::Kind::Stops) {
        list.insert(list.lastIndex + 1, new progressMessage(trashed.message, trashed.advice, icons::stop()), false);
        return;
    }
    if (trashed.kind == trashedSource::Outcome::Kind::Replaced)
        sayTrashedSourceReplaced(trashed.message);

    auto thread = std::make_shared<kx4CheckingThread>();
    m_host.setMaChecka(thread);
    kx4CheckingWindow link;
    link.listener = m_host.listenerReference();
    link.lifetime = m_host.window().guard();
    link.busyIndicator = &m_host.busyIndicator();
    link.log = m_host.sharedLog();
    link.document = doc;
    thread->scriptEditor(link);

    // Each area that applies gets a row below the row made last; the rows
    // that can be checked go to the thread.
    const CheckScene scene = CheckScene::of(*doc);
    for (const CheckArea& area : checkAreas()) {
        if (area.shows && !area.shows(scene)) {
            if (const std::optional<CheckNotice> notice = area.standInNotice ? area.standInNotice(scene) : std::nullopt)
                list.append(new progressMessage(notice->title, notice->detail, icons::stop()), false);
            continue;
        }
        const QString title = area.titleIn(scene);
        kx::ns::Object* picture = area.picture(scene);
        const QString failure = area.whyNotChecked ? area.whyNotChecked(scene) : QString();
        auto* row = new checkingRow();
        list.insert(list.lastIndex + 1, row, false);
        if (!failure.isEmpty()) {
            row->configure(QString(), title, picture, QString(), failure);
            continue;
        }
        row->configure(area.identifierText(), title, picture, area.helpPage());
        thread->UIElements.append(row);
    }

    thread->start();
}
