// The inspection of one archive that the user submits by hand: a disk image,
// a zip archive or an installer package. A zip archive is read in process
// (its main application's Info.plist and icon); a disk image or a package by
// a chain of tool runs, one at a time, each in a new shell whose tag names
// the step: staple check, signature, image facts, attach, detach. Nothing
// from an archive is ever run; an attached image is only read and detached
// again. Every end reaches the completion handler, on the main thread; a
// disk image whose detach fails reports a second time.
//
// The tools run as argument lists through the resolver, standard error
// merged into the output (codesign writes its display there); the command
// texts with escaped paths are only what the shells show as commandText.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/foundation/Object.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class shellWithTag;
class ZipArchive;

class archiveApplication {
public:
    QString displayName;
    QString identifier;
    QString versionString;
    // A native image, or nil.
    kx::ns::Ref<kx::ns::Object> icon;
};

class archiveInfo : public std::enable_shared_from_this<archiveInfo> {
public:
    enum triStatus : std::int64_t { notChecked = 0, yes = 1, no = 2, notApplicable = 3 };
    using completedHandler = std::function<void(archiveInfo& record)>;

    static constexpr std::int64_t kLicenceAgreement = 1974352;
    // Larger entries are refused before they are read.
    static constexpr qint64 kMaximumPlistBytes = 8 * 1024 * 1024;
    static constexpr qint64 kMaximumIconBytes = 64 * 1024 * 1024;

    // Classifies the file by name; a nil file raises NilObjectException.
    explicit archiveInfo(const kx::FileItem& file);
    virtual ~archiveInfo();

    static std::shared_ptr<archiveInfo> make(const kx::FileItem& file);
    static QString kCodesignatureNotAvailable(const QString& language = {});
    static QString zipFile_mainBundleInfoPlistPath(const ZipArchive& archive, QString& error);

    // Starts the inspection; see the header comment. The record must be
    // owned by a shared pointer: a running chain keeps it alive.
    virtual bool readInformation(completedHandler handler);

    kx::FileItem file;
    std::int64_t errorCode = 0;
    QString errorMessage;
    std::int64_t archiveFormat = 0;
    bool isCompressed = false;
    bool isEncrytped = false;
    QString archiveCodesignature;
    QString formatDescription;
    triStatus archiveStapled = notChecked;
    triStatus archiveCodesignatureCorrect = notChecked;
    QString zipPlistPath;
    std::vector<std::shared_ptr<archiveApplication>> applications;

    // The attached image (from the end of "mount" until "Unmount" ends).
    QString mountedDevice() const { return m_mountedDevice; }
    QString mountedPath() const { return m_mountedPath; }
    kx::FileItem mountedVolume() const { return m_mountedVolume; }
    // The shell of the step that runs now, or nullptr.
    shellWithTag* callBackShell() const { return m_callBackShell.get(); }

private:
    bool fail(const QString& message);
    bool readZip();
    // One step: `commandText` is what the shell shows.
    bool executeCallBackShell(const QString& tag, const QString& program, const QStringList& arguments,
                              const QString& commandText);
    void shellCompleted(shellWithTag& shell);
    void failureReport(const QString& output);
    void handBack();
    void checkStaple();
    void readCodeSignature(const QString& output);
    void dmgInfo(const QString& output);
    void mount(const QString& output);
    void unmount(const QString& output);
    void findApplications();
    // Detaches the devices an attach output named, whole disk first.
    void detachNamedDevices(const QStringList& devices);

    completedHandler m_callBackHandler;
    std::unique_ptr<shellWithTag> m_callBackShell;
    // Kept while a step runs, so the record outlives its window's release.
    std::shared_ptr<archiveInfo> m_running;
    QString m_mountedDevice;
    QString m_mountedPath;
    kx::FileItem m_mountedVolume;
};
