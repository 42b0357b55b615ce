// NSDocument: a plain document whose only state is its file URL, with the
// window controllers added to it. Its display name is the file's display
// name, "Untitled" while it has no file. Documents are made by code that
// binds them to windows and live for the rest of the run.
//
// Messages: alloc/init (NSObject's), fileURL, setFileURL:, displayName,
// addWindowController:, windowControllers.
#pragma once

#include "platform/foundation/NativeObject.h"
#include "platform/foundation/Url.h"

#include <QList>

namespace kx::ui::appkit {

class NSDocument : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    // A new document without a file (what alloc and init make); cls: a
    // subclass's instance.
    static kx::ns::Ref<NSDocument> make(const kx::ns::Class* cls = nullptr);
    // The document behind a handle; nullptr for anything else.
    static NSDocument* fromHandle(kx::ns::Handle handle);

    kx::ns::Ref<kx::ns::Url> fileURL() const { return m_fileURL; }
    void setFileURL(kx::ns::Ref<kx::ns::Url> url) { m_fileURL = std::move(url); }
    QString displayName() const;

    // Adds the controller (once) and makes this its document.
    void addWindowController(kx::ns::Handle controller);
    const QList<kx::ns::Handle>& windowControllers() const { return m_controllers; }

protected:
    explicit NSDocument(const kx::ns::Class* cls) : NativeObject(cls) {}

private:
    kx::ns::Ref<kx::ns::Url> m_fileURL;
    QList<kx::ns::Handle> m_controllers;
};

// The class and its messages (once; objectClass() installs them).
void installDocumentMessages();

} // namespace kx::ui::appkit
