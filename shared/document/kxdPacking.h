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

    QString packageName() const { return textValue(DocumentSettingsKeys::Packing::kPackageName.key); }
    void setPackageName(const QString& text) { setTextRule(DocumentSettingsKeys::Packing::kPackageName.key, text); }
    QString nameCleaningReplacementChar() const
    {
        return textValue(DocumentSettingsKeys::Packing::kNameCleaningReplacementChar.key);
    }
    void setNameCleaningReplacementChar(const QString& text)
    {
        setTextRule(DocumentSettingsKeys::Packing::kNameCleaningReplacementChar.key, text);
    }
    quint64 nameCleaning() const { return quint64(integerValue(DocumentSettingsKeys::Packing::kNameCleaning.key)); }
    void setNameCleaning(quint64 bits) { setUnsigned32Rule(DocumentSettingsKeys::Packing::kNameCleaning.key, bits); }
    // Stored under "formats".
    qint64 developerIDFormats() const { return integerValue(DocumentSettingsKeys::Packing::kFormats.key); }
    void setDeveloperIDFormats(qint64 bits) { setInteger64Rule(DocumentSettingsKeys::Packing::kFormats.key, bits); }
    qint64 internalAppStoreFormats() const
    {
        return integerValue(DocumentSettingsKeys::Packing::kInternalAppStoreFormats.key);
    }
    void setInternalAppStoreFormats(qint64 bits)
    {
        setInteger64Rule(DocumentSettingsKeys::Packing::kInternalAppStoreFormats.key, bits);
    }
    qint64 universalBinarySplittingFormats() const
    {
        return integerValue(DocumentSettingsKeys::Packing::kUniversalBinarySplittingFormats.key);
    }
    void setUniversalBinarySplittingFormats(qint64 bits)
    {
        setInteger64Rule(DocumentSettingsKeys::Packing::kUniversalBinarySplittingFormats.key, bits);
    }
    qint64 additionalFilesIncludeForFormat() const
    {
        return integerValue(DocumentSettingsKeys::Packing::kAdditionalFilesIncludeForFormat.key);
    }
    void setAdditionalFilesIncludeForFormat(qint64 bits)
    {
        setInteger64Rule(DocumentSettingsKeys::Packing::kAdditionalFilesIncludeForFormat.key, bits);
    }
    qint64 destinationOptions() const { return integerValue(DocumentSettingsKeys::Packing::kDestinationOptions.key); }
    void setDestinationOptions(qint64 bits)
    {
        setInteger64Rule(DocumentSettingsKeys::Packing::kDestinationOptions.key, bits);
    }
    QString destinationPath() const { return textValue(DocumentSettingsKeys::Packing::kDestinationPath.key); }
    void setDestinationPath(const QString& path)
    {
        setTextRule(DocumentSettingsKeys::Packing::kDestinationPath.key, path);
    }
    qint64 DMGGenerator() const { return integerValue(DocumentSettingsKeys::Packing::kDMGGenerator.key); }
    void setDMGGenerator(qint64 value) { setInteger64Rule(DocumentSettingsKeys::Packing::kDMGGenerator.key, value); }
    QString DMGCanvasTemplate() const { return textValue(DocumentSettingsKeys::Packing::kDMGCanvasTemplate.key); }
    void setDMGCanvasTemplate(const QString& path)
    {
        setTextRule(DocumentSettingsKeys::Packing::kDMGCanvasTemplate.key, path);
    }
    qint64 DMGCanvasOptions() const { return integerValue(DocumentSettingsKeys::Packing::kDMGCanvasOptions.key); }
    void setDMGCanvasOptions(qint64 bits)
    {
        setInteger64Rule(DocumentSettingsKeys::Packing::kDMGCanvasOptions.key, bits);
    }
    // Stored under "DROPDMGConfiguration".
    QString DropDMGConfiguration() const { return textValue(DocumentSettingsKeys::Packing::kDROPDMGConfiguration.key); }
    void setDropDMGConfiguration(const QString& name)
    {
        setTextRule(DocumentSettingsKeys::Packing::kDROPDMGConfiguration.key, name);
    }
    bool autoPackDisabled() const { return booleanValue(DocumentSettingsKeys::Packing::kAutoPackDisabled.key); }
    void setAutoPackDisabled(bool on) { setBooleanRule(DocumentSettingsKeys::Packing::kAutoPackDisabled.key, on); }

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
