// A document that asks for the replacement but leaves a version field blank
// keeps the slice's present value of that field rather than writing 0.0.0,
// which no system would load; with both fields blank nothing is written.
#include "helper/edits/MachOVersionEdits.h"

#include "helper/edits/EditSupport.h"
#include "helper/run/InfoPlistOptions.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/bundle/MachO2020.h"
#include "shared/bundle/machoSlice.h"
#include "shared/document/kestrixDocument.h"

#include "platform/core/MemoryBlock.h"
#include "platform/core/RuntimeException.h"

#include <QStringList>

namespace kxhelper::edits {

namespace {

const QString kMachOKey = QStringLiteral("updateMach-O");
constexpr quint32 kVersionMinMacOSX = 0x24;
constexpr quint32 kBuildVersion = 0x32;
constexpr quint32 kSourceVersion = 0x2A;

enum EditState { NotAsked = 0, Asked = 1, Done = 2 };

// The leading whole number of a field, as the framework's Val reads it and
// cuts it to an integer: blanks, a sign, digits; anything else ends it.
qint64 leadingWholeNumber(const QString& field)
{
    const QString text = field.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+')))
        negative = text[at++] == QLatin1Char('-');
    quint64 value = 0;
    for (; at < text.size() && text[at].isDigit() && text[at].unicode() < 128; ++at)
        value = value * 10 + quint64(text[at].unicode() - '0');
    return negative ? -qint64(value) : qint64(value);
}

struct SDKReplacement {
    bool asked = false;
    QString sdk;       // field 2
    QString minimum;   // field 3
};

SDKReplacement readReplacement(const QString& setting)
{
    const QStringList fields = setting.split(QLatin1Char('\t'));
    SDKReplacement replacement;
    replacement.asked = fields.value(0) == QLatin1String("1");
    replacement.sdk = fields.value(1);
    replacement.minimum = fields.value(2);
    return replacement;
}

// The field's version, or the slice's present one when the field is blank.
Foundation::NSOperatingSystemVersion versionOrPresent(const QString& field,
                                                      const Foundation::NSOperatingSystemVersion& present)
{
    if (field.trimmed().isEmpty())
        return present;
    return Foundation::NSMakeOperatingSystemVersionFromString(field);
}

QString editFailure(quint32 cmd, const QString& error, const QString& architecture)
{
    return QStringLiteral("Failed to edit ") + machoSlice::commandDisplayName(cmd) + QStringLiteral(" with error ")
           + quoted(error) + QStringLiteral(" in slice ") + architecture;
}

QString editSuccess(const QString& architecture, quint32 cmd, const QString& before, const QString& after)
{
    return architecture + QLatin1Char(' ') + machoSlice::commandDisplayName(cmd) + QStringLiteral(" updated from ")
           + quoted(before) + QStringLiteral(" to ") + quoted(after) + QLatin1Char('.');
}

class SliceEditor {
public:
    SliceEditor(const EditRun& run, MachO2020& file, machoSlice& slice)
        : m_run(run), m_file(file), m_slice(slice), m_architecture(slice.architectureCode())
    {
    }

    bool editVersions(const machoSlice::loadcommand& command, const SDKReplacement& replacement)
    {
        const QString before = m_slice.extractFormattedData(command);
        qint64 platform = 0;
        Foundation::NSOperatingSystemVersion minimum;
        Foundation::NSOperatingSystemVersion sdk;
        m_slice.extractMinOSAndSDK(command, platform, minimum, sdk);
        const auto newMinimum = versionOrPresent(replacement.minimum, minimum);
        const auto newSDK = versionOrPresent(replacement.sdk, sdk);
        QString error;
        if (!m_file.edit(error) || !m_slice.replaceMinOSAndSDK(command, platform, newMinimum, newSDK, error)) {
            m_run.printMessage(kMachOKey, editFailure(command.cmd, error, m_architecture));
            return false;
        }
        m_run.printMessage(kMachOKey, editSuccess(m_architecture, command.cmd, before, m_slice.extractFormattedData(command)));
        return true;
    }

    bool editSourceVersion(const machoSlice::loadcommand& command, quint64 value)
    {
        const QString before = m_slice.extractFormattedData(command);
        QByteArray bytes(qsizetype(command.size), '\0');
        // Little-endian whatever the slice's byte order; a body shorter than
        // the 8 bytes of the field gets what fits (the editor then refuses it).
        for (qsizetype i = 0; i < bytes.size() && i < 8; ++i)
            bytes[i] = char((value >> (8 * i)) & 0xFF);
        QString error;
        if (!m_file.edit(error) || !m_slice.replaceCommand(command, kx::MemoryBlock::fromBytes(bytes), error)) {
            m_run.printMessage(kMachOKey, editFailure(command.cmd, error, m_architecture));
            return false;
        }
        m_run.printMessage(kMachOKey, editSuccess(m_architecture, command.cmd, before, m_slice.extractFormattedData(command)));
        return true;
    }

    const QString& architecture() const { return m_architecture; }

private:
    const EditRun& m_run;
    MachO2020& m_file;
    machoSlice& m_slice;
    QString m_architecture;
};

} // namespace

quint64 sourceVersionValue(const QString& version)
{
    const QStringList fields = version.split(QLatin1Char('.'));
    static constexpr int kShifts[] = {40, 30, 20, 10, 0};
    quint64 value = 0;
    for (int i = 0; i < 5; ++i)
        value += quint64(leadingWholeNumber(fields.value(i))) << kShifts[i];
    return value;
}

void executableMachO(const EditRun& run)
{
    if (!run.document)
        throw kx::NilObjectException(QStringLiteral("App.executableMachO: the run has no document"));
    QString error;
    const kx::FileItem executable = run.appToProcess->executableFile();
    const std::shared_ptr<MachO2020> file = MachO2020::createWithFile(executable, error);
    if (!file) {
        run.printMessage(kMachOKey, QStringLiteral("Failed to load Mach-O: ") + error);
        return;
    }
    // Read where the model found it; written only beneath the held folder.
    file->setEditOpener([application = run.appToProcess, executable] { return application->openToEdit(executable); });
    if (file->slices.isEmpty()) {
        run.printMessage(kMachOKey, QStringLiteral("Failed to find any slices"));
        return;
    }
    run.printMessage(kMachOKey, QStringLiteral("found ") + QString::number(file->slices.size()) + QStringLiteral(" slices"));

    const SDKReplacement replacement = readReplacement(run.document->replaceSDK);
    const bool replaceVersions =
        replacement.asked && !(replacement.sdk.trimmed().isEmpty() && replacement.minimum.trimmed().isEmpty());
    if (replacement.asked && !replaceVersions)
        run.printMessage(kMachOKey, QStringLiteral("SDK and minimum version not changed as the document gives neither."));
    const bool replaceSource = run.passedPlistValues && run.passedPlistValues.hasKey(infoPlistOption::kBundleVersion);
    const quint64 sourceValue =
        replaceSource ? sourceVersionValue(run.passedPlistValues.value(infoPlistOption::kBundleVersion).toString()) : 0;

    for (const std::shared_ptr<machoSlice>& slice : file->slices) {
        SliceEditor editor(run, *file, *slice);
        EditState versions = replaceVersions ? Asked : NotAsked;
        EditState source = replaceSource ? Asked : NotAsked;
        for (const machoSlice::loadcommand& command : slice->loadCommands()) {
            if ((command.cmd == kVersionMinMacOSX || command.cmd == kBuildVersion) && versions == Asked) {
                if (editor.editVersions(command, replacement))
                    versions = Done;
            } else if (command.cmd == kSourceVersion && source == Asked) {
                if (editor.editSourceVersion(command, sourceValue))
                    source = Done;
            }
        }
        if (versions == Asked)
            run.printMessage(kMachOKey, QStringLiteral("Failed to update the SDK as we couldn't find it in ")
                                       + editor.architecture());
        if (source == Asked)
            run.printMessage(kMachOKey, QStringLiteral("Failed to update the Source Version as we couldn't find it in ")
                                       + editor.architecture());
    }
}

} // namespace kxhelper::edits
