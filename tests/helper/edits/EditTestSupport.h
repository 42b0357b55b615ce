// A bundle on disk as the application being processed, a fixture that
// records the log lines and error records the edits print, and python3's
// plistlib as the outside reader of what they write.
#pragma once

#include "helper/run/MessageLog.h"
#include "helper/run/BundleWrites.h"
#include "helper/edits/EditRun.h"
#include "helper/edits/EditSupport.h"
#include "tests/shared/document/DocumentTestSupport.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/document/kxErrorObject.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace edittest {

class BundleOnDisk : public kxhelper::EditedApplication {
public:
    BundleOnDisk(const QString& path, appTypeValue kind = DocumentSourceApplication::appBundle, qint64 subKind = 1)
        : m_file(path), mKind(kind), m_subType(subKind)
    {
    }
    appTypeValue type() const override { return mKind; }
    qint64 subType() const override { return m_subType; }
    kx::FileItem file() const override { return m_file; }
    kx::FileItem contentsFolder() const override { return m_file.child("Contents"); }
    kx::FileItem resourcesFolder() const override { return contentsFolder().child("Resources"); }
    kx::FileItem InfoFile() const override
    {
        return mKind == DocumentSourceApplication::appBundle ? contentsFolder().child("Info.plist") : m_file;
    }
    kx::FileItem executableFile() override
    {
        if (mKind != DocumentSourceApplication::appBundle)
            return m_file;
        const auto plist = info();
        return contentsFolder().child("MacOS").child(plist ? plist->value("CFBundleExecutable").toString() : QString());
    }
    std::shared_ptr<Foundation::NSMutableDictionary> info() override
    {
        if (!m_read) {
            m_read = true;
            m_info = mKind == DocumentSourceApplication::appBundle
                        ? Foundation::NSMutableDictionary::createWithFile(InfoFile())
                        : Foundation::NSMutableDictionary::createWithCapacity(0);
        }
        return m_info;
    }
    void setInfo(const std::shared_ptr<Foundation::NSMutableDictionary>& dictionary) override
    {
        m_read = true;
        m_info = dictionary;
    }
    bool writeplist(QString& error) override
    {
        if (mKind != DocumentSourceApplication::appBundle || !m_info) {
            error = "not a bundle";
            return false;
        }
        return kxhelper::edits::writePropertyList(*this, *m_info, InfoFile(), error);
    }
    kx::Expected<void> replaceFile(const kx::FileItem& file, const QByteArray& bytes) override
    {
        auto writes = held();
        if (!writes)
            return kx::unexpected(writes.error());
        return (*writes)->replaceFile(file, bytes);
    }
    kx::Expected<kx::BinaryStream> openToEdit(const kx::FileItem& file) override
    {
        auto writes = held();
        if (!writes)
            return kx::unexpected(writes.error());
        return (*writes)->openToEdit(file);
    }

    kx::Expected<std::shared_ptr<kxhelper::BundleWrites>> writes() override { return held(); }

private:
    // The folder the edits write beneath, held at the first write: a bundle
    // or folder itself, a single file's folder.
    kx::Expected<std::shared_ptr<kxhelper::BundleWrites>> held()
    {
        if (!m_writes) {
            const QString root = mKind == DocumentSourceApplication::singleFile ? m_file.parent().nativePath()
                                                                                 : m_file.nativePath();
            auto opened = kxhelper::BundleWrites::hold(root);
            if (!opened)
                return kx::unexpected(opened.error());
            m_writes = *opened;
        }
        return m_writes;
    }

    kx::FileItem m_file;
    std::shared_ptr<kxhelper::BundleWrites> m_writes;
    appTypeValue mKind;
    qint64 m_subType;
    std::shared_ptr<Foundation::NSMutableDictionary> m_info;
    bool m_read = false;
};

// An override list as "key|type|entitlements" lines, for comparisons.
inline QStringList overrideRows(const halvaneOverrideList& overrides)
{
    QStringList rows;
    for (const auto& [key, override] : overrides)
        rows << key + "|" + QString::number(override->type) + "|" + override->entitlementFileName;
    return rows;
}

struct LogLine {
    QString key;
    QString text;
};

class EditTest : public kxtest::DocumentTest {
protected:
    void SetUp() override
    {
        kxtest::DocumentTest::SetUp();
        kxhelper::setPrintMessageHandler([this](const QString& key, const QString& text) { log.push_back({key, text}); });
        kxMessageObject::setLineWriter([this](const QString& line) { records.push_back(line); });
        kxErrorObject::reportedErrors = false;
        document = kestrixDocument::create();
        run.document = document;
        run.action = "deploy";
        run.useState(state);
    }
    void TearDown() override
    {
        kxhelper::setPrintMessageHandler({});
        kxMessageObject::setLineWriter({});
        kxtest::DocumentTest::TearDown();
    }

    // The texts logged under `key`, in order.
    QStringList logged(const QString& key) const
    {
        QStringList texts;
        for (const LogLine& line : log)
            if (line.key == key)
                texts << line.text;
        return texts;
    }
    // The error records printed, as JSON objects.
    QList<QJsonObject> errorRecords() const
    {
        QList<QJsonObject> found;
        for (const QString& line : records)
            if (line.startsWith("!KXEO\t"))
                found << QJsonDocument::fromJson(line.mid(6).toUtf8()).object();
        return found;
    }
    // A property-list file as JSON by plistlib, with the Python type of each
    // top-level value under "__types__".
    QJsonObject plistlibRead(const QString& path) { return kxtest::plistlib::readWithTypes(path); }
    void writePlist(const QString& path, const QString& pythonDictionary) { kxtest::plistlib::write(path, pythonDictionary); }

    std::vector<LogLine> log;
    QStringList records;
    std::shared_ptr<kestrixDocument> document;
    kxhelper::EditRunState state;
    kxhelper::EditRun run;
};

} // namespace edittest
