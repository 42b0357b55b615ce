// The code-signing options of one run: the codesign arguments in the order
// they were added, the signing action, the two entitlements files and the
// option bits that the result text reports. Made by the scan processor, which
// owns it; it reaches back to the processor (and its item database) only
// through its parent link.
//
// The arguments are kept as data (kxhelper::CodesignArgument): the setters
// store the words codesign gets beside the text the log shows (`-s "Name"`).
// What callers add with addArgument and the entitlements paths they hand over
// escaped are shell text, split into words as a POSIX shell would
// (Tarnkit::splitShellWords) and never given to a shell. A pass runs the
// words of a kxhelper::CodesignCommand and logs the text rendered from it.
//
// Implemented in halvaneCodesigningOptions.cpp (the arguments),
// halvaneCodesigningRun.cpp (the signing run) and halvaneSigningSet.cpp (the
// marking of extra items for signing).
#pragma once

#include "helper/scan/CodesignCommand.h"
#include "helper/scan/SigningOrder.h"
#include "helper/scan/halvaneChick.h"

#include <QString>
#include <QStringList>

class halvaneProcessor;

namespace kx {
struct ShellResult;
}

class halvaneCodesigningOptions : public halvaneChick {
public:
    // How existing signatures are treated; only replaceContinue has an effect.
    enum replacementOptions : qint64 {
        replaceDefault = 0,
        replaceContinue = 2,
    };

    // What happens to the items marked for the inherited entitlements.
    enum signingActionOptions : qint64 {
        actionInheritedPass = 0,           // a pass of their own, before the main one
        actionInheritedInMainPass = 1,     // in front of the main items, with the main entitlements
        actionInheritedWithoutEntitlements = 2, // in front of the main items, no entitlements at all
        actionInheritedNotSigned = 3,      // not signed
    };

    // Bits of shortenedProperties.
    static constexpr qint64 kOptionHardenRuntime = 1;
    static constexpr qint64 kOptionLibraryValidation = 4;
    static constexpr qint64 kOptionPrefix = 8;
    static constexpr qint64 kOptionTestRun = 16;
    static constexpr qint64 kOptionReplace = 64;
    static constexpr qint64 kOptionInheritedPass = 128;
    static constexpr qint64 kOptionMainPass = 256;
    static constexpr qint64 kOptionInheritedInMainPass = 512;

    halvaneCodesigningOptions();
    virtual ~halvaneCodesigningOptions() = default;

    // ---- The signing run -------------------------------------------------
    // Signs every item the item database marks for signing, inherited items
    // first (deepest first), then the main items (the bundle last), never a
    // container before what it holds (kxhelper::SigningPlan::steps), and
    // answers the result text: "<code>:Completed, options:<bits>" or
    // "<code>:Failed, options:<bits>", a line feed and codesign's output, or
    // "-24:No main file, options:<bits>" when there is nothing to sign.
    virtual QString codesignFiles();
    // The text escaped as one shell word (for command texts in the log).
    static QString shellEncode(const QString& text);
    // The items of both passes, inside out; empty lists after a reported
    // database failure.
    kxhelper::SigningPlan signingPlan();
    // The escaped paths of the items of each pass, joined by blanks.
    QString filesToUseInheritedEntitlements();
    QString filesToUseMainEntitements();

    // ---- Arguments -------------------------------------------------------
    // Shell text, appended unchanged and split into words when a pass runs;
    // no option bit.
    virtual void addArgument(const QString& argument);
    // "-vvvv" and "-f", bits 64; nothing else is touched.
    virtual void setToDefault();
    // The base arguments as the command line shows them.
    QStringList baseArguments() const;

    QString identity() const { return midentity; }
    // Appends `-s "<value>"` on every call.
    void setIdentity(const QString& value);
    bool hardenRuntime() const { return mhardenRuntime; }
    // Only true on macOS 10.13.6 or later does anything: "-o runtime", bit 1.
    void setHardenRuntime(bool value);
    bool libraryValidation() const { return mlibraryValidation; }
    void setLibraryValidation(bool value);
    QString prefix() const { return mprefix; }
    // A non-empty prefix appends `--prefix="<value>"`, bit 8.
    void setPrefix(const QString& value);
    bool testRun() const { return mtestRun; }
    void setTestRun(bool value);
    replacementOptions replaceSignature() const { return mreplaceSignature; }
    // replaceContinue removes every "-f", clears bit 64 and appends "--continue".
    void setReplaceSignature(replacementOptions value);

    // ---- Marking extra items for signing ---------------------------------
    // Every Mach-O row nobody claimed gets the inherited entitlements.
    virtual void inheritIgnoredExecutables();
    // The plain files below `folder` ("/Contents/MacOS/") of every bundle get
    // the entitlements choice given.
    virtual void markNonExectuablesInFolderForSigning(const QString& folder, const QString& entitlements);

    // ---- Public state ----------------------------------------------------
    QString entitlementsMainPath;       // shell-escaped
    QString entitlementsInheritedPath;  // shell-escaped; may be empty
    qint64 shortenedProperties = 0;
    signingActionOptions action = actionInheritedPass;
    QString codesigningCommand;         // the command text of the last pass, without items
    // The paths the last codesignFiles gave codesign, as codesign prints
    // them back: the result's reader keeps them whole.
    QStringList itemsGiven;

    // The bytes one codesign call may take for its arguments; 0 means the
    // system's limit. Tests make it small to see a pass split into calls.
    static void setArgumentLimit(qsizetype bytes);

private:
    // Raises kx::NilObjectException when the processor is gone.
    halvaneProcessor& processor() const;
    // Full paths of one item list, in signing order; empty after a reported failure.
    QStringList itemPaths(const QString& entitlements, kxhelper::SigningPass pass, const QString& place);
    QStringList inheritedItems();
    QStringList mainItems();
    // One pass: codesign with the command's words and the items, split into
    // several calls when the arguments outgrow the system's limit: the calls'
    // output joined, the exit code of the last call made.
    kx::ShellResult runPass(const kxhelper::CodesignCommand& command, const QStringList& items);
    QString resultText(int code, const QString& output) const;

    QString midentity;
    bool mhardenRuntime = false;
    bool mtestRun = false;
    QString mprefix;
    bool mlibraryValidation = false;
    QList<kxhelper::CodesignArgument> mbaseArguments;
    replacementOptions mreplaceSignature = replaceDefault;
};
