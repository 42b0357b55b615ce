// The disk image of a processed application, made by one of the two outside
// image builders through the command-line tool inside its bundle: DMG Canvas
// from a template, DropDMG from a named configuration.
#include "app/progress/jobs/workplace.h"

#include "app/progress/jobs/kxdProgressArchive.h"

#include "shared/document/DocumentSettingsKeys.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/kit/AtomicSave.h"
#include "shared/kit/FoundationBundles.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/PathTexts.h"

#include "platform/system/Workspace.h"


namespace workplace {

using namespace packing;

namespace {

namespace keys = DocumentSettingsKeys;

const QString kSource = QStringLiteral("workplace.packingEmployee.makeDMGFileStart");
constexpr qint64 kUseTemplateApplication = 1;

// The builder of that identifier in the system's Applications folders, or in
// the person's own once they chose so: anything can put a bundle of any
// identifier in ~/Applications, and the builder's program runs as the user.
// A copy found only there is asked about once ("Don't Use" the default; a
// box closed without a click uses nothing); the choice is kept for later runs.
kx::ns::Ref<Foundation::Bundle> builderBundle(const QString& identifier, const QString& name)
{
    if (auto builder = Foundation::NSBundle_withBundleIdentifier(identifier))
        return builder;
    const QString own = kx::system::workspace::applicationInUserFolder(identifier);
    if (own.isEmpty())
        return nullptr;
    Tarnkit::MessageDialog dialog;
    dialog.icon = Tarnkit::MessageDialog::Icon::Caution;
    dialog.message = QStringLiteral("Use the copy of ") + name + QStringLiteral(" in your own Applications folder?");
    dialog.explanation = QStringLiteral("Kestrix runs a disk image builder from your own Applications folder only "
                                        "when you allow it. This copy was found:\n")
                         + own
                         + QStringLiteral("\nAllow it only if you installed it yourself. Kestrix remembers your choice.");
    dialog.actionButton = {QStringLiteral("Don't Use"), true};
    dialog.alternateButton = {QStringLiteral("Use"), true};
    if (Tarnkit::showMessageDialog(dialog) != Tarnkit::MessageDialog::Button::Alternate)
        return nullptr;
    if (!kx::system::workspace::chooseUserApplications(identifier))
        return nullptr;
    return Foundation::NSBundle_withBundleIdentifier(identifier);
}

} // namespace

void packingEmployee::makeDMGFileStart()
{
    const auto record = item;
    record->incrementTask();
    currentJob = makingDMG;
    if (!prepareDestination())
        return;
    const kx::FileItem application = record->sourceFile->file;
    QString program;
    QStringList arguments;
    CommandWords words;
    words.quoteProgram = true;
    const DocumentDictionary& snapshot = *record->packingSnapshot;

    if (std::dynamic_pointer_cast<kxdProgressDMGCanvas>(record)) {
        tempFile = kx::FileItem();
        QString error;
        const kx::FileItem folder = stageArchive(error);
        if (folder.isNull()) {
            failStart(-3000, kArchivesHelp, QStringLiteral("Unable to create a temporary location"), QString(), kSource);
            return;
        }
        tempFile = folder.child(record->file.name());
        const QString templatePath = snapshot.value(keys::Packing::kDMGCanvasTemplate).toString();
        const kx::FileItem templateFile(templatePath);
        if (templatePath.isEmpty() || !templateFile.exists()) {
            removeTemporaryFolder(false);
            failStart(-3000, kArchivesHelp, QStringLiteral("Unable to find the DMG template file: ") + templatePath,
                      QString(), kSource);
            return;
        }
        const auto builder = builderBundle(QStringLiteral("com.araelium.dmgcanvas"), QStringLiteral("DMG Canvas"));
        if (!builder) {
            removeTemporaryFolder(false);
            failStart(-3000, kArchivesHelp, QStringLiteral("Unable to find DMG Canvas"), QString(), kSource);
            return;
        }
        record->printMessage(QStringLiteral("DMG Canvas ") + Foundation::NSBundle_bundleStringVersion(builder.get())
                             + QStringLiteral("; make archive of \"") + application.name() + QStringLiteral("\" at \"")
                             + Tarnkit::shortpath(tempFile.nativePath()) + QStringLiteral("\"."));
        program = builder->bundlePath() + QStringLiteral("/Contents/Resources/dmgcanvas");
        arguments << templateFile.nativePath() << tempFile.nativePath();
        if ((snapshot.value(keys::Packing::kDMGCanvasOptions).toInt64() & kUseTemplateApplication) == 0) {
            words.options.append(int(arguments.size()));
            arguments << QStringLiteral("-setFilePath") << application.name() << application.nativePath();
            record->printMessage(QStringLiteral("Forcing DMG Canvas to use the application at \"")
                                 + Tarnkit::shortpath(application.nativePath()) + QStringLiteral("\"."));
        } else {
            record->printMessage(QStringLiteral("DMG Canvas is using the application specified in the template."));
        }
    } else if (std::dynamic_pointer_cast<kxdProgressDropDMG>(record)) {
        const auto option = [&](const QString& name, const QString& value) {
            words.options.append(int(arguments.size()));
            arguments << name << value;
        };
        const QString configuration = snapshot.value(keys::Packing::kDROPDMGConfiguration).toString();
        if (!configuration.isEmpty())
            option(QStringLiteral("--config-name"), configuration);
        option(QStringLiteral("--base-name"), record->identifier);
        QString reason;
        if (const auto source = TWSourceApplication::createWithFile(application, reason)) {
            option(QStringLiteral("--APP_BASENAME"), source->name());
            if (const auto info = source->info()) {
                option(QStringLiteral("--APP_SHORT_VERSION_STRING"),
                       info->value(QStringLiteral("CFBundleShortVersionString")).toString());
                option(QStringLiteral("--APP_VERSION"), info->value(QStringLiteral("CFBundleVersion")).toString());
            }
        }
        kx::FileItem source = application;
        if (!record->additionalItems.isEmpty() || !record->additionalItemsFromCodesign.isEmpty()) {
            if (!record->additionalItemsPrepareFolder(reason)) {
                record->printMessage(QStringLiteral("⚠️ Error preparing to make DMG:   \"") + reason
                                     + QStringLiteral("\"."));
                failStart(-45, kArchivesHelp, QStringLiteral("Failed to create archive - ") + reason,
                          record->additionalItemsFolder.nativePath(), kSource);
                return;
            }
            if (!record->additionalItemsFromCodesign.isEmpty())
                importItemsFromCodeSign();
            source = record->additionalItemsFolder;
        }
        const auto builder = builderBundle(QStringLiteral("com.c-command.DropDMG"), QStringLiteral("DropDMG"));
        if (!builder) {
            failStart(-3000, kArchivesHelp, QStringLiteral("Unable to find DropDMG"), QString(), kSource);
            return;
        }
        // The builder writes into a fresh work folder of the packing's own,
        // held from now on: what it made is taken from there, never from
        // wherever its output says (an archive's builder could name any file).
        tempFile = kx::FileItem();
        QString error;
        const kx::FileItem folder = stageArchive(error);
        if (folder.isNull()) {
            failStart(-3000, kArchivesHelp, QStringLiteral("Unable to create a temporary location"), QString(), kSource);
            return;
        }
        m_builderFolder = m_archiveStaging;
        tempFile = folder.child(record->file.name());
        option(QStringLiteral("--destination"), folder.nativePath());
        arguments << source.nativePath();
        record->printMessage(QStringLiteral("DropDMG ") + Foundation::NSBundle_bundleStringVersion(builder.get())
                             + QStringLiteral("; make archive of \"") + application.name() + QStringLiteral("\" at \"")
                             + Tarnkit::shortpath(record->filePath()) + QStringLiteral("\"."));
        program = builder->bundlePath()
                  + QStringLiteral("/Contents/Frameworks/DropDMGFramework.framework/Versions/A/dropdmg");
    } else {
        // No builder goes with this record: nothing can run for it, and the
        // record says why instead of leaving the queue without a word.
        failStart(-3000, kArchivesHelp, QStringLiteral("Unable to find a DMG builder for this archive"), QString(),
                  kSource);
        return;
    }
    command = commandLine(program, arguments, words);
    if (logSigningCommands())
        record->printMessage(command);
    setCommandText(command);
    execute(program, arguments);
}

} // namespace workplace
