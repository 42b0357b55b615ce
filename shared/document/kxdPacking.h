// The packing settings: the archive name template and its cleaning, the
// archive formats per channel (format bits 1 zip, 2 installer package, 4 disk
// image), the disk-image tool and its template or configuration, where the
// archives go and whether packing starts by itself. The App Store channel has
// no stored format set: it always gets an installer package alone.
#pragma once

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"

#include <memory>

class dynamicTextReplacement;
class kestrixDocument;

class kxdPacking : public DocumentDictionary {
public:
    enum DMGGeneratorValue : qint64 { DMGCanvas = 0, DropDMG = 1 };

    // Wraps a stored dictionary as it is; with none, a new one holding
    // nameCleaningReplacementChar "_" and packageName
    // "$(bundleName) $(bundleVerString)".
    explicit kxdPacking(kx::ns::Object* handle = nullptr);

    QString packageName() const { return value(DocumentSettingsKeys::Packing::kPackageName).toString(); }
    void setPackageName(const QString& text) { set(DocumentSettingsKeys::Packing::kPackageName, text); }
    QString nameCleaningReplacementChar() const
    {
        return value(DocumentSettingsKeys::Packing::kNameCleaningReplacementChar).toString();
    }
    void setNameCleaningReplacementChar(const QString& text)
    {
        set(DocumentSettingsKeys::Packing::kNameCleaningReplacementChar, text);
    }
    quint64 nameCleaning() const { return quint64(value(DocumentSettingsKeys::Packing::kNameCleaning).toInt64()); }
    void setNameCleaning(quint64 bits) { set(DocumentSettingsKeys::Packing::kNameCleaning, bits); }
    // Stored under "formats".
    qint64 developerIDFormats() const { return value(DocumentSettingsKeys::Packing::kFormats).toInt64(); }
    void setDeveloperIDFormats(qint64 bits) { set(DocumentSettingsKeys::Packing::kFormats, bits); }
    qint64 internalAppStoreFormats() const
    {
        return value(DocumentSettingsKeys::Packing::kInternalAppStoreFormats).toInt64();
    }
    void setInternalAppStoreFormats(qint64 bits)
    {
        set(DocumentSettingsKeys::Packing::kInternalAppStoreFormats, bits);
    }
    qint64 universalBinarySplittingFormats() const
    {
        return value(DocumentSettingsKeys::Packing::kUniversalBinarySplittingFormats).toInt64();
    }
    void setUniversalBinarySplittingFormats(qint64 bits)
    {
        set(DocumentSettingsKeys::Packing::kUniversalBinarySplittingFormats, bits);
    }
    qint64 additionalFilesIncludeForFormat() const
    {
        return value(DocumentSettingsKeys::Packing::kAdditionalFilesIncludeForFormat).toInt64();
    }
    void setAdditionalFilesIncludeForFormat(qint64 bits)
    {
        set(DocumentSettingsKeys::Packing::kAdditionalFilesIncludeForFormat, bits);
    }
    qint64 destinationOptions() const { return value(DocumentSettingsKeys::Packing::kDestinationOptions).toInt64(); }
    void setDestinationOptions(qint64 bits)
    {
        set(DocumentSettingsKeys::Packing::kDestinationOptions, bits);
    }
    QString destinationPath() const { return value(DocumentSettingsKeys::Packing::kDestinationPath).toString(); }
    void setDestinationPath(const QString& path)
    {
        set(DocumentSettingsKeys::Packing::kDestinationPath, path);
    }
    qint64 DMGGenerator() const { return value(DocumentSettingsKeys::Packing::kDMGGenerator).toInt64(); }
    void setDMGGenerator(qint64 value) { set(DocumentSettingsKeys::Packing::kDMGGenerator, value); }
    QString DMGCanvasTemplate() const { return value(DocumentSettingsKeys::Packing::kDMGCanvasTemplate).toString(); }
    void setDMGCanvasTemplate(const QString& path)
    {
        set(DocumentSettingsKeys::Packing::kDMGCanvasTemplate, path);
    }
    // Stored under "DROPDMGConfiguration".
    QString DropDMGConfiguration() const
    {
        return value(DocumentSettingsKeys::Packing::kDROPDMGConfiguration).toString();
    }
    void setDropDMGConfiguration(const QString& name)
    {
        set(DocumentSettingsKeys::Packing::kDROPDMGConfiguration, name);
    }
    bool autoPackDisabled() const { return value(DocumentSettingsKeys::Packing::kAutoPackDisabled).toBool(); }
    void setAutoPackDisabled(bool on) { set(DocumentSettingsKeys::Packing::kAutoPackDisabled, on); }

    // The format bits of the document's current channel: channel 1 the
    // Developer ID set, 8 the internal set; any other channel gets an
    // installer package only and ignores the setters. Raise
    // kx::NilObjectException without a document.
    bool makeZipFile() const { return formatBit(1); }
    void setMakeZipFile(bool on) { setFormatBit(1, on); }
    bool makeAppleInstaller() const { return formatBit(2); }
    void setMakeAppleInstaller(bool on) { setFormatBit(2, on); }
    bool makeDMGFile() const { return formatBit(4); }
    void setMakeDMGFile(bool on) { setFormatBit(4, on); }
    // Whether any archive is made on the document's channel.
    bool packTheApp() const { return makeZipFile() || makeAppleInstaller() || makeDMGFile(); }

    // Makes `formats` the whole format set of `channel`: channel 1 the
    // Developer ID set, any other channel the internal set (0 removes it).
    void forcePackingFormatOnly(qint64 formats, quint64 channel);

    // The file name of an archive: the name template filled by `replacer`
    // (with `architecture` as "$(bundleArch)" when given), or the source
    // application's file name when the template is blank; then cleaned and
    // cased by nameCleaning, the architecture appended when the name lacks
    // it, and "." + `extension`. The result is always one path component.
    // Raises kx::NilObjectException when the blank-template branch has no
    // document or file, or a template is given without a replacer.
    QString processedPackageName(const QString& extension, dynamicTextReplacement* replacer,
                                 const QString& architecture) const;

    std::shared_ptr<kestrixDocument> document() const { return mdocument.lock(); }
    void setDocument(const std::shared_ptr<kestrixDocument>& document) { mdocument = document; }

private:
    quint64 requiredChannel(const char* operation) const;
    bool formatBit(quint64 bit) const;
    void setFormatBit(quint64 bit, bool on);

    std::weak_ptr<kestrixDocument> mdocument;
};
