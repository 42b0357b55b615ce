// Loading the advanced settings into the sheet and writing them back.
//
// Save checks the replacement versions before it writes anything: a refused
// Save leaves the document as it was (no setting written, not marked) and
// the sheet open, so Cancel afterwards really cancels.
#include "app/pages/advanced/advancedOptions.h"

#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/kit/WindowRegistry.h"

#include "shared/bundle/MachO2020.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/bundle/machoSlice.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/Log.h"

#include "platform/core/MessageDialog.h"
#include "platform/core/NumberText.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QStringList>

#include <optional>

namespace {

// Stored as "keep" but shown as "reset": a set bit in contentOptions means an unticked
// permissionsReset box, so both load and Save negate it.
constexpr quint64 kKeepPermissions = 1;
// The Mach-O load command LC_VERSION_MIN_MACOSX (0x24 in hexadecimal).
constexpr quint32 kVersionMinMacOSX = 36;

// A version field's text as a number: an empty field counts as 0, digits
// are read whole; anything else is none, with the reason in `refusal`.
std::optional<int> fieldNumber(const kx::ui::TextField* field, QString& refusal)
{
    // A missing field reads like an empty one and so counts as 0, not as a refusal.
    const QString text = field ? field->text().trimmed() : QString();
    if (text.isEmpty())
        return 0;
    const kx::TypedNumberReading reading = kx::readTypedNumber(text, kx::TypedNumberForm::Whole);
    // The reading is tested before its number is dereferenced. The range is checked apart from the
    // form, so "99" passes while "100", although a whole number, is refused.
    if (!reading || reading.number->kind != kx::TypedNumber::Kind::Integer || reading.number->integer < 0
        || reading.number->integer > 99) {
        // The reader's own reason exists for text it could not read. A number it did read, such as
        // 120, needs the range message instead.
        refusal = reading ? QStringLiteral("\"%1\" is not a version component. Type 0 to 99.").arg(text) : reading.reason;
        return std::nullopt;
    }
    return int(reading.number->integer);
}

} // namespace

void advancedOptions::nestedEntitlements_Open()
{
    // Row 1 is the separator and stands for nothing; 4 has no row.
    const qint64 tags[] = {0, -1, 1, 2, 3, 5};
    // The position in the array is the row index, so row 2 gets tag 1 and row 5 gets tag 5. The
    // loop also stops at the popup's own row count, and a negative entry leaves its row untagged,
    // which Save treats as no choice.
    for (int row = 0; row < int(std::size(tags)) && row < mnestedEntitlements->RowCount(); ++row)
        if (tags[row] >= 0)
            mnestedEntitlements->setRowTagAt(row, kx::Variant(tags[row]));
}

void advancedOptions::nestedEntitlements_Change()
{
    // setDocument selects rows in code and raises updating to 1 as its last step, so a change
    // event arriving while updating is still 0 is not taken for the user's choice.
    if (updating != 0)
        m_nestedChosen = true;
    changed();
}

// Fills the sheet from the document. A null document is stored too but leaves the controls as they
// are; saveButton_Action then merely closes the sheet.
void advancedOptions::setDocument(const std::shared_ptr<kestrixDocument>& document)
{
    mdocument = document;
    if (!document)
        return;
    kestrixDocument& doc = *document;
    const std::shared_ptr<kxdCodeSigning> signing = doc.codesigning();

    area("addNotarization")->setText(doc.submission()->notarizationAdditional());
    area("addWrapping")->setText(doc.wrappingAdditionalCommands);
    check("permissionsReset")->setValue(!Tarnkit::hasBitSet(quint64(doc.contentOptions), kKeepPermissions));
    area("addCodeSigning")->setText(signing->additional());
    check("signingUseCertName")
        ->setValue(Tarnkit::hasBitSet(quint64(signing->generalOptions()), kxdCodeSigning::kGeneralOptionUseCertificateName));
    check("forcesignMacOS")
        ->setValue(Tarnkit::hasBitSet(quint64(signing->generalOptions()), kxdCodeSigning::kGeneralOptionSignNonExecutables));

    // A stored mode no row carries leaves the popup on its first row (the
    // helper logs the miss); Save then keeps the stored value unless the
    // user picks a row.
    m_loadedNested = signing->inheritedEntitlements();
    // Reset for each document loaded: until a change event sets it, Save writes m_loadedNested
    // back whatever row the popup shows.
    m_nestedChosen = false;
    mnestedEntitlements->setSelectedRowIndex(0);
    Tarnkit::selectViaTag(*mnestedEntitlements, kx::Variant(m_loadedNested));

    const quint64 options = quint64(signing->generalOptions());
    // This bit and the next two say "No", while their boxes say "auto add", so the values are
    // negated. Options of 0 therefore show all three boxes ticked.
    check("autoAddEntitlementsRadoScript")
        ->setValue(!Tarnkit::hasBitSet(options, kxdCodeSigning::kGeneralOptionNoScriptEngineEntitlements));
    check("autoAddEntitlementsElectron")
        ->setValue(!Tarnkit::hasBitSet(options, kxdCodeSigning::kGeneralOptionNoElectronEntitlements));
    check("autoAddEntitlementsRadoHTMLViewer")
        ->setValue(!Tarnkit::hasBitSet(options, kxdCodeSigning::kGeneralOptionNoHTMLViewerEntitlements));
    check("useAppleDeveloperChannelForDebugging")
        ->setValue(Tarnkit::hasBitSet(options, kxdCodeSigning::kGeneralOptionDeveloperChannelForDebugging));

    // replaceSDK holds three parts separated by tabs: the flag, the SDK and the minimum OS, as in
    // "1", "14.2.0", "11.0.0". value() yields an empty string for a part that is absent, so an
    // empty setting gives an unticked box and no versions.
    const QStringList fields = doc.replaceSDK.split(QLatin1Char('\t'));
    check("replaceMachOVersionShould")->setValue(fields.value(0) == QLatin1String("1"));
    const QString documentSDK = fields.value(1);
    const QString documentMinOS = fields.value(2);

    // Has to run before the fields are filled, since its results stand in for versions the
    // document does not hold.
    readExecutableVersions(doc);

    // Each version falls back on its own: a document with an SDK but no minimum OS shows its SDK
    // beside the executable's minimum. A short version such as "10.13" leaves the third field
    // empty, and Save reads that as 0.
    const QStringList sdk = (documentSDK.isEmpty() ? binarySDKVersion : documentSDK).split(QLatin1Char('.'));
    const QStringList minOS = (documentMinOS.isEmpty() ? binaryMinOSVersion : documentMinOS).split(QLatin1Char('.'));
    for (int index = 0; index < 3; ++index) {
        SDKValue(index)->setText(sdk.value(index));
        minOSValue(index)->setText(minOS.value(index));
    }

    fillAssociations();
    // Last, so that what the lines above do to the controls counts as loading and not as editing.
    updating = 1;
}

// Gets the versions the executable was built with. Both strings are cleared first, so an early
// return leaves them empty rather than holding those of a document loaded before.
void advancedOptions::readExecutableVersions(kestrixDocument& document)
{
    binarySDKVersion.clear();
    binaryMinOSVersion.clear();
    const auto application = std::dynamic_pointer_cast<TWSourceApplication>(document.sourceApp);
    if (!application || application->file().isNull() || !application->file().exists())
        return;
    const kx::FileItem executable = application->executableFile();
    if (executable.isNull() || !executable.exists())
        return;
    QString reason;
    const std::shared_ptr<MachO2020> reader = MachO2020::createWithFile(executable, reason);
    if (!reader || reader->slices.isEmpty())
        return;
    // The first slice's version-minimum command only; a build-version
    // command is not read here.
    const std::shared_ptr<machoSlice>& slice = reader->slices.first();
    for (const machoSlice::loadcommand& command : slice->loadCommands()) {
        if (command.cmd != kVersionMinMacOSX)
            continue;
        const QString text = slice->extractFormattedData(command);
        // For a text of the form "macOS 10.13 SDK: 10.15" the first space is at 5 and " SDK: " at
        // 11. The six characters from 5 trim to "10.13", and what follows position 17 is "10.15".
        // Text of another shape leaves both versions empty.
        const int sdkAt = text.indexOf(QLatin1String(" SDK: "));
        const int platformEnd = text.indexOf(QLatin1Char(' '));
        if (sdkAt >= 0 && platformEnd >= 0 && platformEnd <= sdkAt) {
            binaryMinOSVersion = text.mid(platformEnd, sdkAt - platformEnd).trimmed();
            binarySDKVersion = text.mid(sdkAt + 6).trimmed();
        }
        // Ends the search at the first matching command, even when its text could not be split.
        break;
    }
}

// Looks at the major components alone and shows at most one message, the SDK's first: majors 9 and
// 9 report just the SDK. True means nothing was shown and Save may go on.
bool advancedOptions::versionsAccepted(int sdkMajor, int minMajor)
{
    QString text;
    if (sdkMajor < 10)
        text = QStringLiteral("SDK Version Error\n\nPlease set the SDK to be a value greater than \"10.0.0\"");
    else if (minMajor < 10)
        text = QStringLiteral("Min OS Version Error\n\nPlease set the minimum OS Version to be greater than \"10.0.0\"");
    if (text.isEmpty())
        return true;
    kx::MessageDialog box;
    box.message = text;
    kx::ui::Interaction::current()->showMessageDialog(box, widget());
    return false;
}

void advancedOptions::saveButton_Action()
{
    // With no edit registered there is nothing to write, so the document is neither rewritten nor
    // marked dirty.
    if (updating != 2 || !mdocument) {
        Close();
        return;
    }
    kestrixDocument& doc = *mdocument;

    // Checked first, so a refused Save writes nothing at all.
    int sdk[3];
    int minOS[3];
    for (int index = 0; index < 3; ++index) {
        QString refusal;
        const std::optional<int> sdkPart = fieldNumber(SDKValue(index), refusal);
        // The minimum OS part is read only after the SDK part passed, so refusal keeps the reason
        // for the first bad field.
        const std::optional<int> minOSPart = sdkPart ? fieldNumber(minOSValue(index), refusal) : std::nullopt;
        // This applies even when replacement is switched off, because the six numbers are stored
        // either way.
        if (!sdkPart || !minOSPart) {
            kx::MessageDialog box;
            box.message = QStringLiteral("Version Error\n\n") + refusal;
            kx::ui::Interaction::current()->showMessageDialog(box, widget());
            return;
        }
        sdk[index] = *sdkPart;
        minOS[index] = *minOSPart;
    }
    const bool replace = check("replaceMachOVersionShould")->value();
    // The lower limit on the majors matters only when versions are to be replaced; otherwise empty
    // fields pass as 0.0.0.
    if (replace && !versionsAccepted(sdk[0], minOS[0]))
        return;

    const std::shared_ptr<kxdCodeSigning> signing = doc.codesigning();
    // Starts from the stored options and changes single bits, so options without a box on this
    // sheet survive a Save.
    quint64 options = quint64(signing->generalOptions());
    options = Tarnkit::setBit(options, kxdCodeSigning::kGeneralOptionUseCertificateName, check("signingUseCertName")->value());
    options = Tarnkit::setBit(options, kxdCodeSigning::kGeneralOptionSignNonExecutables, check("forcesignMacOS")->value());
    options = Tarnkit::setBit(options, kxdCodeSigning::kGeneralOptionNoScriptEngineEntitlements,
                              !check("autoAddEntitlementsRadoScript")->value());
    options = Tarnkit::setBit(options, kxdCodeSigning::kGeneralOptionNoElectronEntitlements,
                              !check("autoAddEntitlementsElectron")->value());
    options = Tarnkit::setBit(options, kxdCodeSigning::kGeneralOptionNoHTMLViewerEntitlements,
                              !check("autoAddEntitlementsRadoHTMLViewer")->value());
    options = Tarnkit::setBit(options, kxdCodeSigning::kGeneralOptionDeveloperChannelForDebugging,
                              check("useAppleDeveloperChannelForDebugging")->value());
    signing->setGeneralOptions(qint64(options));
    signing->setAdditional(area("addCodeSigning")->text());
    const kx::Variant tag = mnestedEntitlements->selectedRowTag();
    // A row without a tag, such as the separator, counts as no choice and keeps the loaded mode,
    // as does a popup the user left alone.
    signing->setInheritedEntitlements(m_nestedChosen && !tag.isNil() ? tag.toInt64() : m_loadedNested);
    doc.contentOptions = qint64(
        Tarnkit::setBit(quint64(doc.contentOptions), kKeepPermissions, !check("permissionsReset")->value()));
    doc.submission()->setNotarizationAdditional(area("addNotarization")->text());
    doc.wrappingAdditionalCommands = area("addWrapping")->text();

    auto joined = [](const int (&parts)[3]) {
        return QStringLiteral("%1.%2.%3").arg(parts[0]).arg(parts[1]).arg(parts[2]);
    };
    // Same layout as setDocument splits. The parts are written as numbers, so "07" comes back as 7
    // and an empty field as 0.
    doc.replaceSDK = (replace ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char('\t') + joined(sdk).trimmed()
                     + QLatin1Char('\t') + joined(minOS).trimmed();
    doc.markAsDirty(0);
    Close();
}

void advancedOptions::cancelButton_Action()
{
    // Closing is enough to discard edits to the settings, because they stay in the controls until
    // Save.
    Close();
}

void advancedOptions::helpButton_Action()
{
    // The viewer is a callback that may be unset; the page is then logged instead of calling an
    // empty function.
    if (const auto& show = WindowRegistry::instance().helpViewer.showPage)
        show(helpPage());
    else
        Tarnkit::log(QStringLiteral("advancedOptions.helpButton.Action no help viewer for ") + helpPage());
}

void advancedOptions::showInFinder_Action()
{
    Tarnkit::showInFinder(aliasesFolder());
}
