// What the document window tests share: the kit on the manual clock, a
// window that records the runs it is asked for instead of starting them, a
// document (optionally saved into a package) and source applications made
// by clang and ld64.lld, signed or not.
#pragma once

#include "tests/app/controls/views/ItemViewFixture.h"
#include "tests/support/Fixtures.h"

#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/window/scriptEditorV4RG2.h"
#include "app/document/runs/documentRuns.h"
#include "app/document/window/documentFileCommands.h"
#include "app/document/window/documentMenus.h"
#include "app/document/window/documentNativeDelegates.h"
#include "app/document/window/documentRunLauncher.h"
#include "app/document/window/documentSaving.h"
#include "tests/app/document/window/WindowParts.h"

#include "shared/document/dynamicTextReplacement.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/header/cGroupAppInfoShort.h"

#include "app/controls/lists/TWScrollView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/Label.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/views/LayerOpacityTrack.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/icons.h"
#include "platform/ui/appkit/NSImage.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/kit/gui/InteractionDialogs.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"

#include "platform/ui/menus/MenuItem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

namespace kxtest {

// The window with its runs recorded, on the test's job queue: its run
// launcher's runs are replaced by recording ones (with forwardRuns they run as
// the window's own would), and its saving by one that leaves out the save
// before a run unless the runs are forwarded.
class RecordingWindow : public documentPartsWindow {
public:
    // `makeSaving`: a saving of the test's own in the place of the recording one.
    explicit RecordingWindow(workplace::JobQueue& jobs, const savingMaker& makeSaving = {})
        : documentPartsWindow(jobs, makeSaving ? makeSaving : savingMaker([this](const documentSaving& own) {
              return std::make_unique<recordingSaving>(own, *this);
          }))
    {
        runLauncher().setRuns(std::make_unique<recordingRuns>(*this));
    }

    QStringList runs;
    std::vector<std::shared_ptr<kxdProgressItem>> packed;
    std::vector<std::shared_ptr<TWSourceApplication>> packedTokensFrom;

    // With forwardRuns the runs start as the window's own would.
    bool forwardRuns = false;

    // The saving with the save before a run left out unless the runs are
    // forwarded; a test that records the saves starts from it.
    class recordingSaving : public documentSaving {
    public:
        recordingSaving(const documentSaving& own, RecordingWindow& window) : documentSaving(own), m_window(window) {}
        void saveBeforeRun() override
        {
            if (m_window.forwardRuns)
                documentSaving::saveBeforeRun();
        }

    protected:
        RecordingWindow& m_window;
    };

    void showLog() override { runs << QStringLiteral("log"); }
    // With recordDrops, dropped files are only named.
    bool recordDrops = false;
    QStringList dropped;
    void handleDroppedFiles(const std::vector<kx::FileItem>& files) override
    {
        if (!recordDrops)
            return scriptEditorV4RG2::handleDroppedFiles(files);
        for (const kx::FileItem& file : files)
            dropped << file.name();
    }

private:
    class recordingRuns : public documentRuns {
    public:
        explicit recordingRuns(RecordingWindow& window)
            : documentRuns(window.runLauncher(), window.jobs()), m_window(window)
        {
        }
        void performChecking() override
        {
            if (m_window.forwardRuns)
                return documentRuns::performChecking();
            m_window.runs << QStringLiteral("check");
        }
        void performWrap(bool wrapOnly) override
        {
            if (m_window.forwardRuns)
                return documentRuns::performWrap(wrapOnly);
            m_window.runs << (wrapOnly ? QStringLiteral("wrapOnly") : QStringLiteral("wrap"));
        }
        // The archive names' tokens come from an application of their own
        // only when the launcher made a replacer for it.
        void addPackingItemsToProgressWithProgressItem(const std::shared_ptr<kxdProgressItem>& item, bool startNow,
                                                       const std::shared_ptr<dynamicTextReplacement>& replacer,
                                                       std::int64_t position) override
        {
            if (m_window.forwardRuns)
                return documentRuns::addPackingItemsToProgressWithProgressItem(item, startNow, replacer, position);
            m_window.runs << QStringLiteral("pack %1 start=%2 position=%3").arg(item->identifier).arg(startNow).arg(position);
            m_window.packed.push_back(item);
            const std::shared_ptr<kestrixDocument> own = m_window.document();
            const bool ownTokens = replacer && (!own || replacer != own->textReplacer);
            m_window.packedTokensFrom.push_back(
                ownTokens ? std::dynamic_pointer_cast<TWSourceApplication>(replacer->wrappedApplication) : nullptr);
        }

    private:
        RecordingWindow& m_window;
    };
};

// The kit's Sample.app, built once for each suite that needs it: the suite's
// SetUpTestSuite calls SampleApps::make() and its TearDownTestSuite
// SampleApps::remove(); folder() holds the bundle and whatever the suite adds.
struct SampleApps {
    static QTemporaryDir*& folder()
    {
        static QTemporaryDir* dir = nullptr;
        return dir;
    }
    static void make()
    {
        folder() = new QTemporaryDir();
        makeSampleApp(folder()->filePath(QStringLiteral("Sample.app")));
    }
    static void remove()
    {
        delete folder();
        folder() = nullptr;
    }
};

class DocumentWindowTest : public ItemViewTest {
protected:
    // Runs the clock until the inventory's listing (real find and file
    // processes) is in, bounded in real time: a loaded machine may take
    // seconds over it.
    void finishInventory(halvaneLight& reader)
    {
        QElapsedTimer patience;
        patience.start();
        while (reader.isRunning() && patience.elapsed() < 60000) {
            run(4);
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }
    void SetUp() override
    {
        ItemViewTest::SetUp();
        Tarnkit::installInteractionDialogs();
        // The program's file kinds, which drops and panels are sorted by.
        FileTypes1::start();
        // The window's own images, as the program's Resources folder holds them.
        AppKit::installImageHelpers();
        kx::ui::appkit::setResourceFolderProvider([] { return QStringLiteral(KX_WINDOW_IMAGES); });
        m_bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
        if (window && window->isOpen())
            window->Close();
        m_jobs = std::make_unique<workplace::JobQueue>();
    }
    void TearDown() override
    {
        if (editor && editor->isOpen())
            dismiss();
        QApplication::processEvents();
        std::weak_ptr<RecordingWindow> gone = editor;
        editor.reset();
        EXPECT_TRUE(gone.expired()) << "the window outlives its close";
        m_jobs.reset();
        Tarnkit::operatingSystemisAtLeastBigSur = m_bigSur;
        Tarnkit::removeInteractionDialogs();
        ItemViewTest::TearDown();
        icons::forgetKeptPicturesForTesting();
    }
    void afterAnimations() override { LayerOpacityTrack::removeAll(); }
    // Closes the window in the middle of a test, its animations ended first.
    void closeWindow()
    {
        run(1000);
        LayerOpacityTrack::removeAll();
        dismiss();
        QApplication::processEvents();
        editor.reset();
    }
    // Closes the window as a user who keeps nothing: no work to end, nothing
    // to save, and the closing fade run out on the clock.
    void dismiss()
    {
        if (const auto document = editor->document()) {
            document->setNeedsSaving(0);
            document->isTransient = false;
        }
        editor->controls().busyIndicator().reset();
        editor->Close();
        run(1000);
        LayerOpacityTrack::removeAll();
    }
    void runningSystem(const char* version)
    {
        m_sandbox.setMacOSVersion(QString::fromLatin1(version));
        Tarnkit::operatingSystemisAtLeastBigSur = Tarnkit::operatingSystemIsAtLeastVersion(10, 16, 0);
    }
    // A new window, not shown yet.
    RecordingWindow& make()
    {
        editor = std::make_shared<RecordingWindow>(jobs());
        return *editor;
    }
    // A new window with a new document, shown and settled.
    RecordingWindow& open(std::shared_ptr<kestrixDocument> document = nullptr)
    {
        make();
        doc = document ? document : kestrixDocument::create();
        editor->setDocument(doc);
        editor->Show();
        settle();
        return *editor;
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // The names of the notifications posted on the bus under `names` from
    // now on, while the returned listener lives.
    struct PostedNames : twNotificationListener {
        QStringList seen;
        void notificationReceived(const QString& name, const kx::Variant&, const kx::Variant&) override { seen << name; }
    };
    static std::shared_ptr<PostedNames> recordPosted(const QStringList& names)
    {
        auto listener = std::make_shared<PostedNames>();
        twNotificationCenter::listen(listener, names);
        return listener;
    }
    // The native item text of a pull-down row.
    static QString caption(TWPopupMenu& popup, int row)
    {
        return popup.itemAtIndex(row)->Text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    }

    // The test's own job queue, which its windows are made with.
    workplace::JobQueue& jobs() const { return *m_jobs; }

    std::unique_ptr<workplace::JobQueue> m_jobs;
    std::shared_ptr<RecordingWindow> editor;
    std::shared_ptr<kestrixDocument> doc;
    bool m_bigSur = false;
};

// A window test whose suite has the sample application.
class SampleAppWindowTest : public DocumentWindowTest {
protected:
    static void SetUpTestSuite() { SampleApps::make(); }
    static void TearDownTestSuite() { SampleApps::remove(); }
};

} // namespace kxtest
