// The document's notes on the notes page: their state (0 not loaded, 1
// loaded and unchanged, 2 changed, 3 saved), the one load into the field and
// the save of the field's whole text as RTF into the package's notes file.
//
// A notes file that cannot be read is reported once; the field then stays
// read-only for the window's life, so no later save replaces notes the user
// never saw with what the field happens to hold; a save to a new package
// copies that file instead.
#pragma once

#include <cstdint>
#include <memory>

class kestrixDocument;

namespace kx {
class FileItem;
}

namespace kx::ui {
class TextArea;
}

class documentNotes {
public:
    std::int64_t status() const { return m_status; }
    // True once a read failed: the field is read-only and saves do nothing.
    bool lockedAfterFailedRead() const { return m_locked; }

    // The user changed the text.
    void textChanged();
    // Reads the notes file into the field once (status 0 only); a document
    // without a package or without a notes file leaves the field empty.
    void load(kx::ui::TextArea& field, const std::shared_ptr<kestrixDocument>& document);
    // Writes the field's whole text as RTF over the notes file; status 3.
    // False (and nothing written) without a package, after a failed read or
    // when the file cannot be written (the box says why).
    bool save(kx::ui::TextArea& field, const std::shared_ptr<kestrixDocument>& document);
    // After the document was saved into a package just made or chosen: the
    // notes go along. The field's text once it has read them (edited or not,
    // and whether or not they were written to the old package meanwhile);
    // otherwise the old package's notes file as it is. False when they could
    // not be written (the box says why).
    bool saveToNewPackage(kx::ui::TextArea& field, const std::shared_ptr<kestrixDocument>& document,
                          const kx::FileItem& previousPackage);

private:
    std::int64_t m_status = 0;
    bool m_locked = false;
};
