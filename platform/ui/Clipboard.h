// The framework's clipboard object over the system clipboard: text, a
// picture, and raw data by pasteboard type (PasteboardTypes.h).
//
// Reading asks the system clipboard each time. Writing collects into new
// contents, which replace everything the clipboard held (the platform clears
// its pasteboard before a program writes to it) when the object is closed, or
// when it goes away without being closed. Until then this object reads back
// what it wrote.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class QMimeData;

namespace kx::ui {

class Clipboard {
public:
    Clipboard();
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    bool textAvailable() const;
    QString text() const;
    void setText(const QString& text);

    bool pictureAvailable() const;
    // A null image when there is none.
    QImage picture() const;
    void setPicture(const QImage& picture);

    bool rawDataAvailable(const QString& type) const;
    QByteArray rawData(const QString& type) const;
    void setRawData(const QString& type, const QByteArray& bytes);
    // Every type the clipboard can give.
    QStringList types() const;

    // Empties the clipboard (on closing, as every write).
    void clear();
    // Publishes what was written; reading and writing may go on afterwards.
    void close();

private:
    const QMimeData* contents() const;
    QMimeData& written();

    std::unique_ptr<QMimeData> m_written;
};

} // namespace kx::ui
