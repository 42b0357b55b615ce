// A bundle on disk as the application being processed, a fixture that
// records the log lines and error records the edits print, and python3's
// plistlib as the outside reader of what they write.
#pragma once

#include "helper/run/MessageLog.h"
#include "helper/edits/EditRun.h"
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
        : mFile(path), mKind(kind), mSubType(subKind)
    {
    }
    appTypeValue type() const override { return mKind; }
    qint64 subType() const override { return mSubType; }
    kx::FileItem file() const override { return mFile; }
    kx::FileItem contentsFolder() const override { return mFile.child("Contents"); }
    kx::FileItem resourcesFolder() const override { return contentsFolder().child("Resources"); }
    kx::FileItem InfoFile() const override
    {
        return mKind == DocumentSourceApplication::appBundle ? contentsFolder().child("Info.plist") : mFile;
    }
    kx::FileItem executableFile() override
    {
        if (mKind != DocumentSourceApplication::appBundle)
            return mFile;
        const auto plist = info();
        return contentsFolder().child("MacOS").child(plist ? plist->value("CFBundleExecutable").toString() : QString());
    }
    std::shared_ptr<Foundation::NSMutableDictionary> info() override
    {
        if (!mRead) {
            mRead = true;
            mInfo = mKind == DocumentSourceApplication::appBundle
                        ? Foundation::NSMutableDictionary::createWithFile(InfoFile())
                        : Foundation::NSMutableDictionary::createWithCapacity(0);
        }
        return mInfo;
    }
    void setInfo(const std::shared_ptr<Foundation::NSMutableDictionary>& dictionary) override
    {
        mRead = true;
        mInfo = dictionary;
    }
    bool writeplist(QString& error) override
    {
        if (mKind != DocumentSourceApplication::appBundle || !mInfo) {
            error = "not a bundle";
            return false;
        }
        return mInfo->writeToFile(InfoFile(), 100, error);
    }

private:
    kx::FileItem mFile;
    appTypeValue mKind;
    qint64 mSubType;
    std::shared_ptr<Foundation::NSMutableDictionary> mInfo;
    bool mRead = false;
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
