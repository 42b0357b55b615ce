// The application a project document is about: an application or plug-in
// bundle, another bundle, a plain folder holding a Mach-O executable, or one
// Mach-O file. The factories decide which, validate it in a fixed order with
// one message per failure, and read at once its Info.plist, identifier, main
// executable, architectures (through lipo) and modification time.
//
// Opening is in TWSourceApplicationOpen.cpp; the accessors, the write-back of
// Info.plist, change detection and the signature are in TWSourceApplication.cpp.
#pragma once

#include "shared/document/DocumentSourceApplication.h"
#include "shared/signing/SecCertificate.h"

#include "platform/core/FileItem.h"

#include <QString>

#include <memory>

class folderitemReference;

class TWSourceApplication : public DocumentSourceApplication,
                            public std::enable_shared_from_this<TWSourceApplication> {
public:
    enum bundleSubTypeValue : qint64 {
        otherBundle = 0,
        applicationOrPlugin = 1,   // a bundle named with the extension "app" or "plugin"
    };

    // The two programs open the same way but for one point: the GUI takes a
    // single file's CFBundleVersion from its source version; the helper
    // derives none. The architectures are read alike in both, so a token
    // such as "$(bundleArch)" names a release folder the same in each.
    enum class Build { Application, Helper };

    // A new source, or null with the reason in `error` ("<name>" replaced by
    // the item's name). The error text is never cleared. Failures of the
    // file system or the shell are not caught here.
    static std::shared_ptr<TWSourceApplication> createWithFile(const kx::FileItem& item, QString& error,
                                                               Build build = Build::Application);
    // The same for a native path; a "<name>" still left (no item could be
    // made) becomes the path's last component.
    static std::shared_ptr<TWSourceApplication> createWithPath(const QString& path, QString& error,
                                                               Build build = Build::Application);

    // The sentence that says lipo could not read the main executable.
    static QString kArchitecturesUnreadable();

    ~TWSourceApplication() override;

    // --- DocumentSourceApplication -------------------------------------------
    appTypeValue type() const override { return mtype; }
    kx::FileItem file() const override;
    kx::FileItem resourcesFolder() const override { return mresourcesFolder; }
    std::shared_ptr<Foundation::NSMutableDictionary> info() override;
    QString identifier() override;
    QString name() override;
    // lipo's names, blank-separated; empty when there is no main executable
    // or lipo cannot read it (then architecturesUnreadable() says so).
    QString CPUArchitectures() const override { return m_cpuArchitectures; }
    bool architecturesUnreadable() const { return m_architecturesUnreadable; }
    // The keychain layer's certificate behind the document's interface.
    std::shared_ptr<DocumentCertificate> signingCertificate() override;
    // Opened again from the same file, in the same program's way.
    std::shared_ptr<DocumentSourceApplication> reopened() const override;

    // --- Kind and places -------------------------------------------------------
    bundleSubTypeValue subType() const { return msubType; }
    void setFile(const kx::FileItem& item);
    // Where the file stood when it was given to the source; file() follows
    // it when it moves.
    QString givenPath() const;
    kx::FileItem contentsFolder() const;
    void setContentsFolder(const kx::FileItem& folder);
    // Contents/Info.plist of a bundle (aliases not resolved), the executable of
    // a folder, the file itself; none for another kind.
    kx::FileItem InfoFile() const;
    void setInfo(const std::shared_ptr<Foundation::NSMutableDictionary>& dictionary) { minfo = dictionary; }
    // The main executable; none when it cannot be named.
    virtual kx::FileItem executableFile();

    // --- Display properties ----------------------------------------------------
    // "2.1 (345)", "2.1", "345" or empty.
    QString version();
    QString minimumOSVersion();
    // The item's modification time in seconds, taken at opening.
    double lastRead() const { return mlastRead; }

    // Writes the held Info.plist of a bundle as XML; false for other kinds or
    // when none is held.
    virtual bool writeplist(QString& error);
    // Whether the item on disk has another modification time than at opening;
    // false once it is gone.
    virtual bool hasChanged();
    // Drops the held Info.plist so that the next read takes the file again.
    virtual void reset();
    // The leaf certificate of the present signature, kept once found; null
    // for unsigned code or a signature without certificates.
    virtual Security::SecCertificateRef signingSecCertificate();
    // 1 Developer ID, 2 App Store, 8 internal release, 0 none: from the
    // signing certificate's issuer and code-signing status.
    virtual qint64 channelID();

protected:
    TWSourceApplication();

private:
    void readArchitectures();

    std::shared_ptr<folderitemReference> mfile;
    std::shared_ptr<Foundation::NSMutableDictionary> minfo;
    // Why the Info.plist could not be read, when it could not.
    QString minfoReadError;
    appTypeValue mtype = appBundle;
    kx::FileItem mexecutableFile;
    kx::FileItem mresourcesFolder;
    std::shared_ptr<folderitemReference> mcontentsFolder;
    bundleSubTypeValue msubType = otherBundle;
    double mlastRead = 0;
    Security::SecCertificateRef msigningcert;
    QString m_cpuArchitectures;
    bool m_architecturesUnreadable = false;
    QString mName;
    Build mbuild = Build::Application;
};
