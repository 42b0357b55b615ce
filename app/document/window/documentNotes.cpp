#include "app/document/window/documentNotes.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/SameFile.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/RegularFileOpen.h"
#include "platform/system/HeldFolder.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/text/RichTextFile.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The notes file of a document that has a package; none otherwise
// (fileNotes raises for a document that was never saved).
kx::FileItem notesFile(const std::shared_ptr<kestrixDocument>& document)
{
    if (!document || document->file().isNull())
        return {};
    return document->fileNotes();
}

QTextDocument* textOf(kx::ui::TextArea& field)
{
    kx::ui::StyledText* styled = field.styledText();
    return styled ? styled->document() : nullptr;
}

} // namespace

void documentNotes::textChanged()
{
    if (!m_locked)
        m_status = 2;
}

void documentNotes::load(kx::ui::TextArea& field, const std::shared_ptr<kestrixDocument>& document)
{
    if (m_status != 0)
        return;
    const kx::FileItem file = notesFile(document);
    QTextDocument* text = textOf(field);
    if (file && file.exists() && text) {
        // Two steps: the bytes first, so a failed read leaves the field as it was.
        auto source = kx::ui::text::RichTextFile::load(file.nativePath());
        if (source) {
            QTextCursor cursor(text);
            cursor.beginEditBlock();
            kx::ui::text::RichTextFile::read(*source, cursor);
            cursor.endEditBlock();
            text->setModified(false);
        } else {
            Tarnkit::msgBoxError(QStringLiteral("Unable to open the file \"") + file.displayName() + QStringLiteral("."),
                                 QStringLiteral("No error message given."),
                                 QStringLiteral("scriptEditorV4RG2.PagePanel1.Change"), file);
            m_locked = true;
            field.setReadOnly(true);
        }
    }
    m_status = 1;
}

bool documentNotes::save(kx::ui::TextArea& field, const std::shared_ptr<kestrixDocument>& document)
{
    if (m_locked)
        return false;
    const kx::FileItem file = notesFile(document);
    QTextDocument* text = textOf(field);
    if (!file || !text)
        return false;
    const auto written = kx::ui::text::RichTextFile::writeRTF(file.nativePath(), *text);
    if (!written) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to save the notes"), written.error(),
                             QStringLiteral("scriptEditorV4RG2.documentNotesSave"), file);
        return false;
    }
    m_status = 3;
    return true;
}

bool documentNotes::saveToNewPackage(kx::ui::TextArea& field, const std::shared_ptr<kestrixDocument>& document,
                                     const kx::FileItem& previousPackage)
{
    if (m_status != 0 && !m_locked)
        return save(field, document);
    // The field never held the notes: the old package's file goes along byte
    // for byte, so notes that could not be read are not lost either.
    const kx::FileItem target = notesFile(document);
    if (!target || previousPackage.isNull())
        return true;
    const kx::FileItem source = previousPackage.child(DocumentSettingsKeys::kNotesFile);
    if (!source.exists() || Tarnkit::sameFile(source, target))
        return true;
    // Written beneath the new package, held, in one rename from a new file
    // beside it: a link put at the name is replaced as the link.
    QFile in;
    QString failure;
    if (QString reason; !kx::openRegularFile(source.nativePath(), in, reason)) {
        failure = QStringLiteral("\"%1\" cannot be read: %2").arg(source.nativePath(), reason);
    } else if (const QByteArray bytes = in.readAll(); in.error() != QFileDevice::NoError) {
        failure = in.errorString();
    } else if (auto package = kx::system::HeldFolder::open(target.parent().nativePath()); !package) {
        failure = package.error();
    } else if (auto written = kx::BeneathRoot::replaceFileIn(package->descriptor(), target.name(), bytes); !written) {
        failure = written.error();
    }
    if (!failure.isEmpty()) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to save the notes"), failure,
                             QStringLiteral("scriptEditorV4RG2.documentNotesSave"), target);
        return false;
    }
    return true;
}
