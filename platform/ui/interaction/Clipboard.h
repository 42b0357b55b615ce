// The framework's clipboard object over the system clipboard: text, a
// picture, and raw data by pasteboard type (PasteboardTypes.h).
//
// Reading asks the system clipboard each time. Writing collects into new
// contents, which replace everything the clipboard held (the platform clears
// its pasteboard before a program writes to it) when the object is closed, or
// when it goes away without being closed. Until then this object reads back
// what it wrote.
#pragma once

#include "platform/ui/kernel/TypedData.h"

#include <memory>

namespace kx::ui {

class Clipboard : public TypedData<Clipboard> {
public:
    Clipboard();
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // Text, a picture and raw data by type, and every type the clipboard can
    // give: TypedData.

    // Empties the clipboard (on closing, as every write).
    void clear();
    // Publishes what was written; reading and writing may go on afterwards.
    void close();

private:
    friend class TypedData<Clipboard>;
    const QMimeData* contents() const;
    QMimeData& written();

    std::unique_ptr<QMimeData> m_written;
};

} // namespace kx::ui
