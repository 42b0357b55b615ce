// The inventory's record of which bundle holds each row; private to
// halvaneLight.
#pragma once

#include "shared/bundle/gui/halvaneLight.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>

// Which bundle holds each row. A row belongs to the bundle of the highest id
// among those whose path, followed by "/", begins its parentPath, letters
// compared as LIKE compares them (ASCII case folded): rows are listed after
// the folders that hold them, so the bundles known when a row is stored
// nearly always settle it, and the closing pass only mends the rows that a
// bundle listed after them holds as well (a folder whose name differs only
// in letter case, or a later read around earlier rows). Rows that no bundle
// holds stay open for the bundles of later reads.
struct halvaneLight::BundleRows {
    struct Folder {
        QString folded;
        qint64 bundle = -1; // the innermost bundle known, -1 until asked
    };
    struct Row {
        qint64 id;
        int folder;
        qint64 bundle; // as stored
    };

    QHash<QString, int> folderIndex; // by parentPath as stored
    QList<Folder> folders;
    QHash<QString, qint64> bundles;  // the highest id of each folded path, "/" ended
    QList<Row> open;                 // rows whose bundle a later bundle may change

    static QString folded(const QString& text)
    {
        QString out = text;
        for (qsizetype i = 0; i < out.size(); ++i) {
            const char16_t c = out.at(i).unicode();
            if (c >= u'A' && c <= u'Z')
                out[i] = QChar(char16_t(c + (u'a' - u'A')));
        }
        return out;
    }

    int folderOf(const QString& parentPath)
    {
        const auto found = folderIndex.constFind(parentPath);
        if (found != folderIndex.constEnd())
            return found.value();
        folders.append({folded(parentPath), -1});
        const int index = int(folders.size() - 1);
        folderIndex.insert(parentPath, index);
        return index;
    }

    qint64 bundleOf(int index)
    {
        Folder& folder = folders[index];
        if (folder.bundle >= 0)
            return folder.bundle;
        qint64 best = 0;
        if (!bundles.isEmpty()) {
            for (qsizetype slash = folder.folded.indexOf(u'/'); slash >= 0;
                 slash = folder.folded.indexOf(u'/', slash + 1)) {
                const auto found = bundles.constFind(folder.folded.left(slash + 1));
                if (found != bundles.constEnd() && found.value() > best)
                    best = found.value();
            }
        }
        folder.bundle = best;
        return best;
    }

    void addBundle(const QString& path, qint64 id)
    {
        qint64& known = bundles[folded(path) + u'/'];
        known = std::max(known, id);
        forgetAnswers();
    }

    void forgetAnswers()
    {
        for (Folder& folder : folders)
            folder.bundle = -1;
    }
};
