// A table keyed by text that ignores letter case, in insertion order. The help
// index and its indexer treat "Sign" and "sign" as one key; they compare keys
// by the kit's case folding, the same folding the key hash is computed from,
// so two keys that are one entry always hash alike. A key keeps the spelling
// it was first stored with.
#pragma once

#include "shared/kit/LetterCase.h"

#include <QHash>
#include <QList>
#include <QString>

namespace HelpIndex {

template <typename T>
class FoldedKeyMap {
public:
    // The value stored for the key, made empty (T{}) under this spelling when absent.
    T& operator[](const QString& key)
    {
        const QString folded = Tarnkit::foldCase(key);
        const auto found = m_index.constFind(folded);
        if (found != m_index.constEnd())
            return m_values[*found];
        m_index.insert(folded, m_keys.size());
        m_keys.append(key);
        m_values.append(T{});
        return m_values.last();
    }

    const T* find(const QString& key) const
    {
        const auto found = m_index.constFind(Tarnkit::foldCase(key));
        return found == m_index.constEnd() ? nullptr : &m_values.at(*found);
    }

    qsizetype size() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    const QString& keyAt(qsizetype index) const { return m_keys.at(index); }
    const T& valueAt(qsizetype index) const { return m_values.at(index); }

    void clear()
    {
        m_keys.clear();
        m_values.clear();
        m_index.clear();
    }

private:
    QList<QString> m_keys;
    QList<T> m_values;
    QHash<QString, qsizetype> m_index;
};

} // namespace HelpIndex
