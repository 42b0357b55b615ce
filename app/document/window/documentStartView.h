// The document window's start view: the splash screen a window without a
// document shows (the window's `nwo`), and what a drop on it turns the window
// into: the editor of a new document for a dropped application (made in the
// data folder, filled from an older program's data when there is some,
// saved and tied to the application), or the package uploader for dropped
// archives. It also shows or hides the native toolbar with its band, which
// the start view covers. The window owns one for its life. Main thread only.
#pragma once

#include <memory>

class documentControls;
class documentSaving;
class kestrixDocument;
class TWSourceApplication;
class windowLog;

namespace kx::ui {
class Window;
}

// What the start view needs of the window it is on, and no more.
class documentStartHost {
public:
    virtual ~documentStartHost() = default;
    // The window the start view turns into an editor or an uploader: its
    // title, subtitle and size.
    virtual kx::ui::Window& window() = 0;
    // The splash screen closed, when there is one.
    virtual void closeSplashScreen() = 0;
    // The window edits `document` from now on.
    virtual void setDocument(std::shared_ptr<kestrixDocument> document) = 0;
    // The document's source application becomes `app`, tied to the document
    // after it was saved.
    virtual void setSourceApp(std::shared_ptr<TWSourceApplication> app) = 0;
    // The window is the package uploader from now on.
    virtual void setUploadOnlyMode() = 0;
};

class documentStartView {
public:
    // `log`: the window's log, which keeps an older program's import log.
    documentStartView(documentControls& controls, documentSaving& saving, windowLog& log, documentStartHost& host);
    documentStartView(const documentStartView&) = delete;
    documentStartView& operator=(const documentStartView&) = delete;

    void setNativeToolbarVisible(bool visible);
    // The splash screen closed, when there is one.
    void close();
    // The window becomes the editor of a new document for `app`.
    void toNewDocument(const std::shared_ptr<TWSourceApplication>& app);
    // The window becomes the package uploader.
    void toUploadOnly();

private:
    documentControls& m_controls;
    documentSaving& m_saving;
    windowLog& m_log;
    documentStartHost& m_host;
};
