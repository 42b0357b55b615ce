/*
 * Reads come from the pending contents if there are any, else from the system clipboard; the first
 * write starts an empty set, and closing hands it over.
 */
#include "platform/ui/interaction/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace kx::ui {

namespace {

QClipboard* systemClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

Clipboard::Clipboard() = default;

Clipboard::~Clipboard()
{
    close();
}

const QMimeData* Clipboard::contents() const
{
    if (m_written)
        return m_written.get();
    QClipboard* clipboard = systemClipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

QMimeData& Clipboard::written()
{
    if (!m_written)
        m_written = std::make_unique<QMimeData>();
    return *m_written;
}

void Clipboard::clear()
{
    // An empty set is still pending contents, so closing publishes it and thereby empties the
    // clipboard.
    m_written = std::make_unique<QMimeData>();
}

void Clipboard::close()
{
    if (!m_written)
        return;
    if (QClipboard* clipboard = systemClipboard())
        clipboard->setMimeData(m_written.release());   // the clipboard owns it now
    // Without a system clipboard the pending contents are dropped here.
    m_written.reset();
}

} // namespace kx::ui
