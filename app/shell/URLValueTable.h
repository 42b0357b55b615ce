// One kx4:// URL taken apart: the items between "&" in URL order, and the
// value table they build, whose keys match without regard to letter case (a
// later item replaces an earlier one's value). Keys are kept as written,
// percent escapes included; values are percent-decoded (only "%" with two
// hexadecimal digits; "+" stays "+") and read as UTF-8. An item without "="
// is its own key and value, undecoded.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class URLValueTable {
public:
    struct Item {
        QString key;
        QString value;
    };

    // The part after the first "://" and before a second one; the scheme in
    // front is not looked at. No "://": no items.
    static URLValueTable parse(const QByteArray& url);

    const QList<Item>& items() const { return m_items; }

    bool contains(const QString& key) const;
    // Empty when absent.
    QString value(const QString& key) const;
    std::optional<QString> find(const QString& key) const;
    void set(const QString& key, const QString& value);
    // Entries in the order their keys first appeared.
    const QList<std::pair<QString, QString>>& entries() const { return m_entries; }

    // Decoding as above, exposed for the helper's token check and for tests.
    static QString percentDecoded(const QString& text);

private:
    QList<Item> m_items;
    QList<std::pair<QString, QString>> m_entries;
};
