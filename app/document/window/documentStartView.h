// The document window's start view: the splash screen a window without a
// document shows (the window's `nwo`), and what a drop on it turns the window
// into: the editor of a new document for a dropped application (made in the
// data folder, filled from an older program's data when there is some,
// saved and tied to the application), or the package uploader for dropped
// archives. It also shows or hides the native toolbar with its band, which
// the start view covers. The window owns one for its life. Main thread only.
#pragma once

#include <memory>

class scriptEditorV4RG2;
class TWSourceApplication;

class documentStartView {
public:
    explicit documentStartView(scriptEditorV4RG2& window);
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
    scriptEditorV4RG2& m_window;
};
