/*
 * Turns the text output of codesign, pkgutil and hdiutil into plain values. The functions are
 * independent, keep no state and answer unexpected text with empty or false values instead of an
 * error, so the caller decides what a missing value means.
 */
#include "app/submission/manual/archiveToolOutput.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/RadoValue.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"

namespace archiveToolOutput {

QString imageSignatureAuthority(const QString& output)
{
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        // The rest of the line: a certificate's name may hold "=" itself.
        if (Tarnkit::sameText(line.left(10), QStringLiteral("Authority=")))
            return line.mid(10);
    }
    return {};
}

QString packageSignatureAuthority(const QString& output)
{
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        // The tool indents the chain: "   1. Developer ID Installer: X" is trimmed first and then
        // loses "1. ", which leaves "Developer ID Installer: X".
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("1. ")))
            return trimmed.mid(3);
    }
    return {};
}

ImageFacts imageFacts(const QString& output)
{
    ImageFacts facts;
    QString text = output;
    const qsizetype start = Tarnkit::indexOfText(output, QStringLiteral("<?xml version=\""));
    if (start >= 0) {
        const qsizetype end = Tarnkit::indexOfText(output, QStringLiteral("</plist>"), start);
        // The 8 is the length of "</plist>". With start 20 and end 500 the cut takes 488
        // characters, closing tag included. If either mark is missing, the whole output is parsed.
        if (end >= 0)
            text = output.mid(start, end + 8 - start);
    }
    kx::ns::Ref<kx::ns::Error> error;
    const kx::ns::Ref<kx::ns::Object> parsed =
        Foundation::NSDictionaryFromString(text, false, Foundation::NSPropertyListXMLFormat_v1_0, error);
    const auto* info = dynamic_cast<const kx::ns::Dictionary*>(parsed.get());
    if (!info)
        return facts;
    facts.dictionary = true;
    if (const kx::ns::Ref<kx::ns::Object> description = info->objectForKey(QStringLiteral("Format Description")))
        facts.formatDescription = Tarnkit::RadoValue(description).toString();
    const auto* properties = dynamic_cast<const kx::ns::Dictionary*>(info->objectForKey(QStringLiteral("Properties")).get());
    if (!properties)
        return facts;
    facts.properties = true;
    const auto flag = [properties](const char* key) {
        const kx::ns::Ref<kx::ns::Object> value = properties->objectForKey(QString::fromLatin1(key));
        // An absent flag counts as false.
        return value && Tarnkit::RadoValue(value).toBool();
    };
    facts.compressed = flag("Compressed");
    facts.encrypted = flag("Encrypted");
    facts.licenceAgreement = flag("Software License Agreement");
    return facts;
}

AttachedImage attachedImage(const QString& output)
{
    AttachedImage image;
    QString text = output;
    // The pair goes first; otherwise one line end would turn into two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString device = line.section(QLatin1Char('\t'), 0, 0).trimmed();
        if (device.startsWith(QStringLiteral("/dev/")))
            image.devices << device;
    }
    // "/dev/disk4s1", a tab, "Apple_HFS", a tab and "/Volumes/My App" give the device
    // "/dev/disk4s1" and the mount point "/Volumes/My App". Taking the rest of the line keeps
    // spaces in the volume name.
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(QStringLiteral("/Volumes/"));
        if (at < 0)
            continue;
        image.mountedDevice = line.section(QLatin1Char('\t'), 0, 0).trimmed();
        image.mountPoint = line.mid(at);
        break;
    }
    return image;
}

} // namespace archiveToolOutput
