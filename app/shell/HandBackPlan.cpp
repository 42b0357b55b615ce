/*
 * Works out, without packing or submitting anything itself, what a hand-back would do with the
 * values of its URL, so that the prompt in AppURLScheme can tell the user. It reads the
 * application, picks the document the run would go to, then derives formats, signing identities
 * and submission account from that document's settings and the URL's channel. Each early return
 * gives its reason in nothingPacked and leaves formats empty.
 */
#include "app/shell/HandBackPlan.h"

#include "app/shell/HelperHandBack.h"
#include "app/shell/ShellWindows.h"

#include "app/core/kit/DocumentWindows.h"
#include "app/document/runs/documentSigningCertificate.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdPacking.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/BitMasks.h"

namespace HelperHandBack {

namespace {

// The format bits packing uses on `channel`, as kxdPacking reads them for the
// document's channel: the App Store channel always gets an installer package.
quint64 formatsOn(const kxdPacking& packing, quint64 channel)
{
    switch (channel) {
    case 1: return quint64(packing.developerIDFormats());
    case 8: return quint64(packing.internalAppStoreFormats());
    default: return 2;
    }
}

// The document the hand-back's window would hold: an open window's, else
// the file read, else a new one with the new-document settings.
std::shared_ptr<kestrixDocument> documentFor(const kx::FileItem& file)
{
    // A null or missing file is no error here: the plan then describes a new document's settings.
    if (file.isNull() || !file.exists())
        return kestrixDocument::create();
    // The open window's document comes before the file, since it can hold changes not yet saved.
    if (kx::ui::Window* open = Tarnkit::findWindowForFile(file)) {
        if (const auto window = ShellWindows::documentWindowFor(open); window && window->document())
            return window->document();
    }
    QString ignored;
    return kestrixDocument::createWithFile(file, ignored);
}

} // namespace

HandBackPlan planForHandBack(const URLValueTable& values)
{
    HandBackPlan plan;
    const QString path = values.value(QStringLiteral("continue"));
    // Only an absolute path is looked up; for any other, application stays empty and the prompt
    // says none can be read.
    if (path.startsWith(QLatin1Char('/'))) {
        const kx::FileItem item = kx::FileItem::resolvingAlias(path);
        QString ignored;
        if (const auto application = item.exists() ? TWSourceApplication::createWithFile(item, ignored) : nullptr)
            plan.application = application->name() + u' ' + application->version() + QStringLiteral(" (")
                               + application->identifier() + u')';
    }
    const kx::FileItem file = documentForHandBack(values);
    plan.document = file.isNull() ? QString() : file.nativePath();
    plan.startsNow = !readsAsTrue(values.value(QStringLiteral("test")));

    const std::shared_ptr<kestrixDocument> document = documentFor(file);
    const std::shared_ptr<kxdPacking> packing = document ? document->packing() : nullptr;
    if (!packing) {
        plan.nothingPacked = QStringLiteral("the document cannot be read");
        return plan;
    }
    // The document's own channel is checked first, so a 0 here ends the plan even if the URL's
    // channel has formats.
    if (formatsOn(*packing, document->channel()) == 0) {
        plan.nothingPacked = QStringLiteral("the document makes no archives");
        return plan;
    }
    // Only emptiness counts: any text in packPack, even "0", overrides a disabled Auto-Pack.
    if (packing->autoPackDisabled() && values.value(QStringLiteral("packPack")).isEmpty()) {
        plan.nothingPacked = QStringLiteral("Auto-Pack is disabled");
        return plan;
    }
    // A missing or non-numeric channel becomes 0, which formatsOn answers with 2, the installer
    // package alone.
    const quint64 channel = quint64(values.value(QStringLiteral("channel")).toLongLong());
    const quint64 formats = formatsOn(*packing, channel);
    if (formats == 0) {
        plan.nothingPacked = QStringLiteral("the document makes no archives on this channel");
        return plan;
    }
    // The formats are bits: 5, for example, gives a zip archive (1) and a disk image (4).
    if (Tarnkit::hasBitSet(formats, 1))
        plan.formats << QStringLiteral("zip archive");
    if (Tarnkit::hasBitSet(formats, 2)) {
        // handBackAllowed looks for this exact text, and for "disk image", to add the signer's
        // line; change them together.
        plan.formats << QStringLiteral("installer package");
        plan.installerIdentity = documentSigningCertificate::installer(*document, channel).signingIdentifier;
    }
    if (Tarnkit::hasBitSet(formats, 4)) {
        plan.formats << QStringLiteral("disk image");
        plan.diskImageIdentity = documentSigningCertificate::diskImage(*document).signingIdentifier;
    }
    const std::shared_ptr<kxdSubmission> submission = document->submission();
    // The channel number doubles as the bit tested in autoSubmit; channel 8 is never submitted.
    if (submission && channel != 8 && Tarnkit::hasBitSet(submission->autoSubmit(), channel)) {
        if (const auto account = ASAccount::findAccountViaID(submission->appleAccountID()))
            plan.submissionAccount = account->name + QStringLiteral(" (") + account->appleID + u')';
    }
    return plan;
}

} // namespace HelperHandBack
