// What the tools of a disk image's or package's inspection answer, read from
// their output alone: the signing authority codesign and pkgutil name, the
// facts of hdiutil imageinfo -plist and the devices and mount point of
// hdiutil attach. No tool runs here and nothing is touched: the inspection
// (archiveInfo) runs the tools and acts on what these give back.
#pragma once

#include <QString>
#include <QStringList>

namespace archiveToolOutput {

// codesign -dvvvv: the rest of the first "Authority=" line (the leaf
// certificate's name), empty when there is none.
QString imageSignatureAuthority(const QString& output);
// pkgutil --check-signature: the first certificate of the chain, the line
// "1. <name>" without its number, empty when there is none.
QString packageSignatureAuthority(const QString& output);

// hdiutil imageinfo -plist; the property list may come between other lines.
struct ImageFacts {
    bool dictionary = false; // the output held a dictionary
    QString formatDescription;
    bool properties = false; // it held a Properties dictionary: the flags below are read
    bool compressed = false;
    bool encrypted = false;
    bool licenceAgreement = false;
};
ImageFacts imageFacts(const QString& output);

// hdiutil attach: one line per device, tab-separated device, content hint
// and mount point.
struct AttachedImage {
    // Every device the output named ("/dev/…"), in its order: the whole disk first.
    QStringList devices;
    // The device of the first line that names a volume ("/Volumes/…"), and
    // that mount point; both empty when no line names one.
    QString mountedDevice;
    QString mountPoint;
};
AttachedImage attachedImage(const QString& output);

} // namespace archiveToolOutput
