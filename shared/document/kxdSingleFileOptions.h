// Settings for a source that is a single executable rather than a bundle:
// the reverse-DNS prefix of its signing identifier, whether the window shows
// the page for these options, and the further files signed with it. Their
// paths are relative to the folder that holds the executable and may hold
// text tokens; files that are missing are reported, never raised.
#pragma once

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Array.h"

#include <QList>
#include <QStringList>

#include <optional>

class DocumentSourceApplication;
class dynamicTextReplacement;

class kxdSingleFileOptions : public DocumentDictionary {
public:
    // Wraps a stored dictionary as it is, or a new empty one.
    explicit kxdSingleFileOptions(kx::ns::Object* handle = nullptr);

    QString identifierPrefix() const
    {
        return value(DocumentSettingsKeys::SingleFileOptions::kIdentifierPrefix).toString();
    }
    void setIdentifierPrefix(const QString& text)
    {
        set(DocumentSettingsKeys::SingleFileOptions::kIdentifierPrefix, text);
    }
    bool shouldShow() const { return value(DocumentSettingsKeys::SingleFileOptions::kShouldShow).toBool(); }
    void setShouldShow(bool on) { set(DocumentSettingsKeys::SingleFileOptions::kShouldShow, on); }

    // The stored "includeWithCodesign" array itself (borrowed), unconverted;
    // nil when absent. The setter writes straight into the native dictionary,
    // without events, so its caller marks the document.
    kx::ns::Object* additionalItemsToCodesign() const;
    void setAdditionalItemsToCodesign(kx::ns::Object* array);

    // True when "includeWithCodesign" is an array with at least one element.
    bool hasAdditionalItemsToCodesign() const;

    // The files of "includeWithCodesign" beside `executable`, tokens filled
    // by `replacer`, in the stored order; each entry that names nothing
    // present adds a line to `messages`. Without entries nothing is needed;
    // with entries a nil replacer raises kx::NilObjectException, as does a
    // none executable.
    QList<kx::FileItem> additionalItemsToCodeSignAsFolderitems(const kx::FileItem& executable,
                                                               dynamicTextReplacement* replacer,
                                                               QStringList& messages) const;
    // The entries' relative paths with their tokens filled, one per entry;
    // `messages` is left as it is.
    QStringList additionalItemsToCodeSignAsRelativePaths(dynamicTextReplacement* replacer, QStringList& messages) const;

    // Only ASCII letters, digits, "." and "-" stay, in order.
    static QString cleanFileName(const QString& name);

protected:
    // The texts of "relativeLibraryPaths"; no list at all when the key is
    // absent, an empty one when it holds no array.
    std::optional<QStringList> relativeLibraryPaths() const;
    // The "relativeLibraryPaths" files beside the application's file, as for
    // the entries to sign.
    QList<kx::FileItem> listRelativeFilesForApplication(DocumentSourceApplication& application,
                                                        dynamicTextReplacement* replacer, QStringList& messages) const;
    bool hasLibrariesToInclude() const;
};
