// The cleaning options of one run: made by the scan processor, which owns it,
// and reaching back to the processor only through its parent link.
//
// clean acts on the marks the scan left in the processor's `files` table:
// items marked 8 are deleted (and become 9, with everything below them),
// the bundle loses its extended attributes and access-control lists, and
// executables marked 10 are thinned to the architectures that are to stay
// (lipoExecutables). With applyChanges false both only list what they would
// do ("Would be …" lines) and change nothing on disk.
//
// Implemented in halvaneCleaningOptions.cpp (deletion and stripping) and
// halvaneThinning.cpp (the thinning).
#pragma once

#include "helper/scan/halvaneChick.h"

#include "platform/core/FileItem.h"
#include "platform/tools/common/AttributeClearing.h"

#include <QStringList>

#include <memory>
#include <optional>

class halvaneCleaningOptions : public halvaneChick {
public:
    halvaneCleaningOptions();
    virtual ~halvaneCleaningOptions();

    QStringList languages;
    bool deleteIntel32Bit = false;
    bool resetPermissions = true;
    // This run's cleaning strips the bundle (a clean with applyChanges): the
    // strip of attributes and ACLs may then start once the scan has listed
    // the bundle, beside the scan's own work on one thread, up to the first
    // step after the scan that writes to the bundle (stripAheadEnds).
    // Deleting leaves nothing to strip, so the cleaning takes what it found
    // when it stripped that same bundle and every item went well; otherwise
    // the cleaning strips at its place, and says what it always said.
    bool stripAhead = false;
    // The scan has listed the tree at `path`: the first one listed is the
    // one a strip ahead takes.
    void listed(const QString& path);
    // Waits for a strip ahead still under way.
    void stripAheadEnds();

    virtual void clean(bool applyChanges, bool skipThinning);
    // Appends each code with its first "_" made "-"; a null list changes nothing.
    virtual void addLanguages(const QStringList* codes);
    // `errors` is handed on by the cleaning pass and left as it is.
    virtual void lipoExecutables(QStringList& errors, bool applyChanges);

    // Deletes the folder and everything in it, unlocking locked entries;
    // links in it are removed as links, never followed. What cannot go is
    // passed over and the first reason is in `errorMessage`.
    bool deleteFolder(const kx::FileItem& folder, QString& errorMessage);

    // The stored path as the log shows it: without the first "<rootName>/Contents".
    static QString shownPath(const QString& path, const QString& rootName);

private:
    struct StripAhead;
    // What a strip ahead of `bundlePath` found, when it stands for the
    // cleaning's strip; it is used up either way.
    std::optional<kx::tools::TreeClearing> takeStripAhead(const QString& bundlePath);
    std::unique_ptr<StripAhead> m_stripAhead;
};
