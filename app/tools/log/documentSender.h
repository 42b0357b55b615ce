// The support request: a sheet on a document window that lists the support
// material of its document (diagnostics, logs, the settings), packs the
// checked material into one zip archive and gets it to the maker by mail:
// through the mail composer when the default mail program is Apple Mail,
// otherwise on a second page whose file well holds the archive for the user
// to drag into a mail. Every close removes the collection folder; the archive
// beside it stays. Main thread only.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QString>

#include <functional>
#include <memory>

class kestrixDocument;
class TWFileWell;
class TWListboxForAqua;
class TWWallpaperConcealer;
class windowLog;

namespace kx::ui {
class Label;
class MenuItem;
class PagePanel;
class PushButton;
} // namespace kx::ui

class documentSender : public kx::ui::Window {
public:
    static inline const QString kComposeService = QStringLiteral("com.apple.share.Mail.compose");

    // The document window's live log: the window registry's document.logOf
    // (the document windows live above this folder); the setter fills that
    // slot (tests).
    using LogOfWindow = std::function<std::shared_ptr<windowLog>(kx::ui::Window& documentWindow)>;
    static void setLogOfWindow(LogOfWindow lookup);

    // Both openers: a new sheet on the document window for its document.
    static void openOn(kx::ui::Window& documentWindow, std::shared_ptr<kestrixDocument> document);

    documentSender();
    ~documentSender() override;

    std::shared_ptr<kestrixDocument> document() const { return mdocument; }
    void setDocument(std::shared_ptr<kestrixDocument> document);
    kx::ui::Window* scriptEditor() const { return mScriptEditor.lock().get(); }
    void setScriptEditor(kx::ui::Window& documentWindow) { mScriptEditor = documentWindow.guard(); }

    QString emailUUID;
    kx::FileItem tempDirectory;
    kx::FileItem zipFile;
    bool emailClientIsAppleMail = false;

    // Controls.
    kx::ui::PagePanel& PagePanel1() const { return *m_pagePanel; }
    kx::ui::Label& tLabel(int index) const { return *m_tLabel[index]; }
    kx::ui::PushButton& buttonCreateEMail() const { return *m_buttonCreateEMail; }
    TWFileWell& TWFileWell1() const { return *m_fileWell; }
    TWListboxForAqua& Listbox1() const { return *m_listbox; }
    kx::ui::PushButton& nextButton() const { return *m_nextButton; }
    kx::ui::PushButton& previousButton() const { return *m_previousButton; }
    kx::ui::PushButton& closeButton() const { return *m_closeButton; }
    kx::ui::Label& Label1() const { return *m_label1; }

    // Handlers.
    void PagePanel1_Change();
    void buttonCreateEMail_Action();
    bool TWFileWell1_constructActionMenu(std::shared_ptr<kx::ui::MenuItem>& menu);
    bool TWFileWell1_menuAction(kx::ui::MenuItem& item);
    void nextButton_Action();
    void previousButton_Action();
    void collectFiles();

    void Event_Open() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

private:
    using Row = kx::ui::table::Row<documentSender>;
    void makeControls();
    // The close button closes the sheet.
    void closeButton_Action();
    QStringList checkedTags() const;
    void removeTempDirectory();
    void appendToDocumentLog(const QString& text);

    std::shared_ptr<kestrixDocument> mdocument;
    std::weak_ptr<kx::ui::Window> mScriptEditor;

    kx::ui::PagePanel* m_pagePanel = nullptr;
    kx::ui::Label* m_tLabel[3] = {};
    kx::ui::PushButton* m_buttonCreateEMail = nullptr;
    TWFileWell* m_fileWell = nullptr;
    TWListboxForAqua* m_listbox = nullptr;
    kx::ui::PushButton* m_nextButton = nullptr;
    kx::ui::PushButton* m_previousButton = nullptr;
    TWWallpaperConcealer* m_concealer = nullptr;
    kx::ui::PushButton* m_closeButton = nullptr;
    kx::ui::Label* m_label1 = nullptr;
};
