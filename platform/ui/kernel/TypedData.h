// Text, a picture and raw data by pasteboard type over Qt's MIME data: the one
// way the clipboard and a drag item read and write what they carry.
//
// The class using it supplies contents() (what to read; null when there is
// nothing) and written() (what to write into), and befriends this template.
#pragma once

#include "platform/ui/interaction/PasteboardTypes.h"

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <QStringList>

namespace kx::ui {

template <class Owner>
class TypedData {
public:
    bool textAvailable() const
    {
        const QMimeData* data = read();
        return data && pasteboard::hasText(*data);
    }
    QString text() const
    {
        const QMimeData* data = read();
        return data ? pasteboard::text(*data) : QString();
    }
    void setText(const QString& text) { write().setText(text); }

    bool pictureAvailable() const
    {
        const QMimeData* data = read();
        return data && pasteboard::hasPicture(*data);
    }
    // A null image when there is none.
    QImage picture() const
    {
        const QMimeData* data = read();
        return data ? pasteboard::picture(*data) : QImage();
    }
    void setPicture(const QImage& picture) { write().setImageData(picture); }

    bool rawDataAvailable(const QString& type) const
    {
        const QMimeData* data = read();
        return data && pasteboard::hasType(*data, type);
    }
    QByteArray rawData(const QString& type) const
    {
        const QMimeData* data = read();
        return data ? pasteboard::data(*data, type) : QByteArray();
    }
    void setRawData(const QString& type, const QByteArray& bytes) { pasteboard::setData(write(), type, bytes); }
    // Every type there is to read.
    QStringList types() const
    {
        const QMimeData* data = read();
        return data ? pasteboard::types(*data) : QStringList();
    }

protected:
    TypedData() = default;
    ~TypedData() = default;

private:
    const QMimeData* read() const { return static_cast<const Owner&>(*this).contents(); }
    QMimeData& write() { return static_cast<Owner&>(*this).written(); }
};

} // namespace kx::ui
