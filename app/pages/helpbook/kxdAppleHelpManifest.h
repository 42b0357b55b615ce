// The help book manifest: a property-list dictionary whose keys are also the
// Info.plist keys of the book the builder makes, plus the folder list, icon
// size and the record of the last build that only the manifest keeps. The
// document keeps it in its package as "helpManifest.plist".
//
// Text properties share one rule: an absent key reads as "", a value of
// another kind as its text; a blank text (after trimming) removes the key,
// any other text is stored as given, spaces included.
//
// Folder entries are never copied: a folder object views the very dictionary
// in "languageFolders", so editing it edits the manifest.
//
// QtCore only: the builder and the console side may use it without widgets.
#pragma once

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentHelpManifest.h"

#include "platform/core/DateTime.h"
#include "platform/core/FileItem.h"

#include <QString>

#include <cstdint>
#include <memory>

class kxdAppleHelpManifest;

// The text rule's read: "" when absent, a string as stored, anything else as
// its text (a number as its digits).
QString helpManifestText(const Foundation::NSDictionary& dictionary, const QString& key);

class kxdAppleHelpManifestFolder : public DocumentDictionary {
public:
    // Views `entry` (retained) when it is a dictionary; otherwise, and with
    // none, a new empty dictionary in no manifest.
    explicit kxdAppleHelpManifestFolder(kx::ns::Object* entry = nullptr);

    QString path() const { return helpManifestText(*this, QStringLiteral("path")); }
    void setPath(const QString& text) { setTextRule(QStringLiteral("path"), text); }
    QString languageCode() const { return helpManifestText(*this, QStringLiteral("languageCode")); }
    void setLanguageCode(const QString& text) { setTextRule(QStringLiteral("languageCode"), text); }

    // Nil when never set or when that manifest is gone.
    std::shared_ptr<kxdAppleHelpManifest> parent() const { return mparent.lock(); }
    void setParent(const std::shared_ptr<kxdAppleHelpManifest>& manifest) { mparent = manifest; }

private:
    std::weak_ptr<kxdAppleHelpManifest> mparent;
};

class kxdAppleHelpManifest : public DocumentDictionary,
                             public DocumentHelpManifest,
                             public std::enable_shared_from_this<kxdAppleHelpManifest> {
public:
    // A new manifest with the defaults of a new help book.
    kxdAppleHelpManifest();

    // The manifest read from a property-list file (XML or binary) whose root
    // is a dictionary, exactly as stored (no defaults added), with file() set;
    // nil without a message when the file cannot be read or holds no
    // dictionary. A none file raises kx::NilObjectException.
    static std::shared_ptr<kxdAppleHelpManifest> createWithFile(const kx::FileItem& file);

    // The factory the document asks for manifests; registered at start-up.
    static void registerFactory();

    // DocumentHelpManifest
    kx::FileItem file() const override { return mfile; }
    void setFile(const kx::FileItem& file) override { mfile = file; }
    bool changed() const override { return mchanged; }
    void setChanged(bool value) { mchanged = value; }
    bool save(QString& error) override;

    // Folder entry `index` (below foldercount()) as a folder object that
    // shares the entry, with this manifest as parent.
    std::shared_ptr<kxdAppleHelpManifestFolder> folder(std::uint64_t index);
    // Appends the folder's own dictionary (when the manifest has a folder
    // list) and makes this manifest its parent.
    void addFolder(const std::shared_ptr<kxdAppleHelpManifestFolder>& folder);
    // Removes the first entry equal to the folder's dictionary, if any; the
    // folder keeps its parent.
    void remove(const kxdAppleHelpManifestFolder& folder);
    using DocumentDictionary::remove;
    std::int64_t foldercount() const;

    QString identifier() const { return helpManifestText(*this, QStringLiteral("CFBundleIdentifier")); }
    void setIdentifier(const QString& text) { setTextRule(QStringLiteral("CFBundleIdentifier"), text); }
    QString stringVersion() const { return helpManifestText(*this, QStringLiteral("CFBundleShortVersionString")); }
    void setStringVersion(const QString& text) { setTextRule(QStringLiteral("CFBundleShortVersionString"), text); }
    QString version() const { return helpManifestText(*this, QStringLiteral("CFBundleVersion")); }
    void setVersion(const QString& text) { setTextRule(QStringLiteral("CFBundleVersion"), text); }
    QString Title() const { return helpManifestText(*this, QStringLiteral("HPDBookTitle")); }
    void setTitle(const QString& text) { setTextRule(QStringLiteral("HPDBookTitle"), text); }
    QString titlePagePath() const { return helpManifestText(*this, QStringLiteral("HPDBookAccessPath")); }
    void setTitlePagePath(const QString& text) { setTextRule(QStringLiteral("HPDBookAccessPath"), text); }
    QString iconPath() const { return helpManifestText(*this, QStringLiteral("HPDBookIconPath")); }
    void setIconPath(const QString& text) { setTextRule(QStringLiteral("HPDBookIconPath"), text); }
    QString helpindexPath() const { return helpManifestText(*this, QStringLiteral("HPDBookIndexPath")); }
    void setHelpindexPath(const QString& text) { setTextRule(QStringLiteral("HPDBookIndexPath"), text); }
    QString KBProduct() const { return helpManifestText(*this, QStringLiteral("HPDBookKBProduct")); }
    void setKBProduct(const QString& text) { setTextRule(QStringLiteral("HPDBookKBProduct"), text); }
    QString Type() const { return helpManifestText(*this, QStringLiteral("HPDBookType")); }
    void setType(const QString& text) { setTextRule(QStringLiteral("HPDBookType"), text); }
    QString remoteURL() const { return helpManifestText(*this, QStringLiteral("HPDBookRemoteURL")); }
    void setRemoteURL(const QString& text) { setTextRule(QStringLiteral("HPDBookRemoteURL"), text); }
    QString developmentRegion() const { return helpManifestText(*this, QStringLiteral("CFBundleDevelopmentRegion")); }
    void setDevelopmentRegion(const QString& text) { setTextRule(QStringLiteral("CFBundleDevelopmentRegion"), text); }
    QString bookFileName() const { return helpManifestText(*this, QStringLiteral("bookFileName")); }
    void setBookFileName(const QString& text) { setTextRule(QStringLiteral("bookFileName"), text); }

    // 0 when absent; every write stores the number, 0 included.
    std::uint64_t iconsize() const;
    void setIconsize(std::uint64_t size);
    // True is stored, false removes the key.
    bool indexMakeTWHelpViewer() const;
    void setIndexMakeTWHelpViewer(bool value);

    // Stored as "YYYY-MM-DD HH:MM:SS" at GMT. Read once and kept: two reads
    // give the same object. Nil when the key is absent or blank (nothing is
    // kept then) or holds no such text.
    std::shared_ptr<kx::DateTime> lastBuildDate();
    // Nil removes the key.
    void setLastBuildDate(const std::shared_ptr<kx::DateTime>& date);

private:
    struct FromFile {};
    kxdAppleHelpManifest(FromFile, kx::ns::Object* dictionary);
    kx::ns::Array* folderList() const;

    kx::FileItem mfile;
    bool mchanged = false;
    std::shared_ptr<kx::DateTime> mLastBuildDate;
};
