// The window's state across launches: what it hands the restoration service
// when the application stores its windows, and what it rebuilds from it.
#include "app/document/window/scriptEditorV4RG2.h"
#include "app/document/window/documentSaving.h"

#include "app/document/pagebuild/documentPageBuilder.h"

#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/services/TWWindowRestoration.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/PathTexts.h"

#include <QDir>

namespace {

const QString kCollapsed = QStringLiteral("collapsed");
const QString kCurrentPage = QStringLiteral("mCurrentPage");
const QString kIsTransient = QStringLiteral("isTransient");
const QString kContentsPane = QStringLiteral("lastSelectedContentsPane");
const QString kSourceApp = QStringLiteral("sourceApp");
const QString kLogHeading = QStringLiteral("scriptEditor");

} // namespace

kx::JSONItem scriptEditorV4RG2::storeData()
{
    // The service asks at every switch to another application: a changed
    // document that has a file is written now.
    m_saving->autoSave();
    kx::JSONItem state = kx::JSONItem::newObject();
    state.setValue(kCollapsed, kx::Variant(controls().mainArea().collapsed()));
    state.setValue(kCurrentPage, kx::Variant(qint64(m_pages->mcurrentPage())));
    if (mdocument && mdocument->isTransient)
        state.setValue(kIsTransient, kx::Variant(true));
    state.setValue(kContentsPane, kx::Variant(qint64(m_pages->lastSelectedContentsPane())));
    return state;
}

QString scriptEditorV4RG2::classIdentifier()
{
    return QStringLiteral("scriptEditorv4rewrite2");
}

void scriptEditorV4RG2::restoreData(const kx::JSONItem& contents, bool& declined)
{
    Q_UNUSED(declined)
    if (contents.isNull())
        m_progress->log()->append(QStringLiteral("scriptEditorV4RG2.restoreData no data"));
    else
        restoreState(contents);

    // A window without a document (one that showed a never-saved document)
    // makes way for a new untitled one; a launch brings back one such
    // window however many were stored.
    if (!mdocument) {
        Close();
        if (TWWindowRestoration::status == TWWindowRestoration::statusValue::restoring) {
            if (TWWindowRestoration::emptyWindowRestored)
                return;
            TWWindowRestoration::emptyWindowRestored = true;
        }
        if (const auto& newDocument = DocumentShellServices::instance().newDocument)
            newDocument();
        return;
    }
    updateWindowTitle();
}

void scriptEditorV4RG2::restoreState(const kx::JSONItem& contents)
{
    if (contents.hasKey(kSourceApp)) {
        const kx::Variant stored = contents.value(kSourceApp);
        const QString path = stored.kind() == kx::Variant::String ? stored.toString() : QString();
        QString reason;
        // Only a full path names an application; anything else is not used.
        const std::shared_ptr<TWSourceApplication> application =
            QDir::isAbsolutePath(path) ? TWSourceApplication::createWithPath(path, reason) : nullptr;
        const QString shown = QLatin1Char('"') + Tarnkit::shortpath(path.isEmpty() ? stored.toString() : path)
            + QStringLiteral("\".");
        if (!application || !reason.isEmpty()) {
            m_progress->log()->append(kLogHeading, QStringLiteral("Unable to restore the source app: ") + shown, -1);
        } else {
            m_progress->log()->append(kLogHeading, QStringLiteral("restoreData set the source app -> ") + shown, -1);
            setSourceApp(application, false, false);
        }
    }
    if (contents.hasKey(kIsTransient)) {
        if (!mdocument)
            Tarnkit::msgBoxError(QStringLiteral("Unable to restore the document \"") + title() + QStringLiteral("\"."),
                                 QStringLiteral("An internal error occurred and no document data was restored."),
                                 QStringLiteral("scriptEditorV4RG2.restoreData"));
        else
            mdocument->isTransient = true;
    }
    if (contents.hasKey(kCollapsed))
        controls().mainArea().setCollapsed(contents.child(kCollapsed));
    if (contents.hasKey(kContentsPane))
        m_pages->setLastSelectedContentsPane(contents.value(kContentsPane).toInt64());
    if (contents.hasKey(kCurrentPage))
        m_pages->builder().buildPage(contents.value(kCurrentPage).toInt64());
}

bool scriptEditorV4RG2::doNotRestore()
{
    return false;
}
