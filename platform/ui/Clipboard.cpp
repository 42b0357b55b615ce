#include "platform/ui/Clipboard.h"

#include "platform/ui/PasteboardTypes.h"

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

bool Clipboard::textAvailable() const
{
    const QMimeData* data = contents();
    return data && pasteboard::hasText(*data);
}

QString Clipboard::text() const
{
    const QMimeData* data = contents();
    return data ? pasteboard::text(*data) : QString();
}

void Clipboard::setText(const QString& text)
{
    written().setText(text);
}

bool Clipboard::pictureAvailable() const
{
    const QMimeData* data = contents();
    return data && pasteboard::hasPicture(*data);
}

QImage Clipboard::picture() const
{
    const QMimeData* data = contents();
    return data ? pasteboard::picture(*data) : QImage();
}

void Clipboard::setPicture(const QImage& picture)
{
    written().setImageData(picture);
}

bool Clipboard::rawDataAvailable(const QString& type) const
{
    const QMimeData* data = contents();
    return data && pasteboard::hasType(*data, type);
}

QByteArray Clipboard::rawData(const QString& type) const
{
    const QMimeData* data = contents();
    return data ? pasteboard::data(*data, type) : QByteArray();
}

void Clipboard::setRawData(const QString& type, const QByteArray& bytes)
{
    pasteboard::setData(written(), type, bytes);
}

QStringList Clipboard::types() const
{
    const QMimeData* data = contents();
    return data ? pasteboard::types(*data) : QStringList();
}

void Clipboard::clear()
{
    m_written = std::make_unique<QMimeData>();
}

void Clipboard::close()
{
    if (!m_written)
        return;
    if (QClipboard* clipboard = systemClipboard())
        clipboard->setMimeData(m_written.release());   // the clipboard owns it now
    m_written.reset();
}

} // namespace kx::ui
