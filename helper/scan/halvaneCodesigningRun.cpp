// The signing run: two passes of codesign over the items the item database
// marks for signing, nested code first, and one result text.
#include "helper/scan/halvaneCodesigningOptions.h"

#include "helper/run/BundleWrites.h"
#include "helper/scan/halvaneProcessor.h"

#include "platform/core/Clock.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/Shell.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"

#include <QFile>
#include <QProcessEnvironment>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kCodesign = QStringLiteral("/usr/bin/codesign");
const QString kLogKey = QStringLiteral("codesign");

qsizetype& argumentLimitSlot()
{
    static qsizetype limit = 0;
    return limit;
}

// What one exec may carry: the system's limit less the environment the child
// gets and some room for the loader.
qsizetype argumentLimit()
{
    if (argumentLimitSlot() > 0)
        return argumentLimitSlot();
    long system = ::sysconf(_SC_ARG_MAX);
    if (system <= 0)
        system = 256 * 1024;
    qsizetype environment = 0;
    for (const QString& entry : QProcessEnvironment::systemEnvironment().toStringList())
        environment += entry.toUtf8().size() + 1 + qsizetype(sizeof(char*));
    return std::max<qsizetype>(qsizetype(system) - environment - 4096, 16 * 1024);
}

qsizetype argumentBytes(const QString& argument)
{
    return argument.toUtf8().size() + 1 + qsizetype(sizeof(char*));
}

void log(const kxhelper::HelperRun& run, const QString& text)
{
    run.printMessage(kLogKey, text);
}

// The plan of one pass for every run's log, one line per item in signing
// order, relative to the folder holding the bundle.
void logOrder(const kxhelper::HelperRun& run, const QString& pass, const QStringList& paths, const QString& rootPath)
{
    for (const QString& path : paths)
        run.printMessage(QStringLiteral("signing order"),
                         pass + QStringLiteral(": ") + (path.startsWith(rootPath) ? path.mid(rootPath.size()) : path));
}

// A Resources folder beside a single executable, moved aside while codesign
// runs so it is not taken for the executable's resources. It goes back under
// its own name however the pass ends, an exception included. Both renames
// go beneath the folder the run holds.
class ResourcesAside {
public:
    ResourcesAside(const kxhelper::HelperRun& run, halvaneProcessor& owner) : m_run(run), m_owner(owner) {}
    ResourcesAside(const ResourcesAside&) = delete;
    ResourcesAside& operator=(const ResourcesAside&) = delete;
    ~ResourcesAside()
    {
        try {
            putBack();
        } catch (...) {
            // Only the log line can fail here; the folder is back already.
        }
    }

    void moveAside(const kx::FileItem& folder)
    {
        if (folder.isNull() || !folder.exists())
            return;
        const QString newName = QString::number(qint64(kx::Clock::current().ticks())) + QStringLiteral(" Resources");
        const kx::FileItem target = folder.parent().child(newName);
        if (target.exists())
            return;
        auto writes = m_owner.bundleWrites();
        if (!writes) {
            log(m_run, QStringLiteral("Failed to rename \"Resources\": ") + writes.error());
            return;
        }
        m_writes = *writes;
        if (!renamed(folder, target))
            return;
        m_folder = folder;
        m_aside = target;
        log(m_run, QStringLiteral("Renamed \"Resources\" to \"") + newName + QStringLiteral("\"."));
    }

    void putBack()
    {
        if (m_aside.isNull())
            return;
        const kx::FileItem aside = m_aside;
        m_aside = kx::FileItem();
        if (renamed(aside, m_folder))
            log(m_run, QStringLiteral("Renamed \"") + aside.name() + QStringLiteral("\" to \"Resources\"."));
        else
            log(m_run, QStringLiteral("Failed to rename \"") + aside.name() + QStringLiteral("\" to \"Resources\"."));
    }

private:
    bool renamed(const kx::FileItem& from, const kx::FileItem& to)
    {
        auto moved = m_writes->rename(from, to);
        if (!moved)
            log(m_run, moved.error());
        return moved.has_value();
    }

    const kxhelper::HelperRun& m_run;
    halvaneProcessor& m_owner;
    std::shared_ptr<kxhelper::BundleWrites> m_writes;
    kx::FileItem m_folder;
    kx::FileItem m_aside;
};

QString encodedList(const QStringList& paths)
{
    QStringList encoded;
    encoded.reserve(paths.size());
    for (const QString& path : paths)
        encoded << kxhelper::shellEncoded(path);
    return encoded.join(u' ');
}

} // namespace

void halvaneCodesigningOptions::setArgumentLimit(qsizetype bytes)
{
    argumentLimitSlot() = bytes;
}

halvaneProcessor& halvaneCodesigningOptions::processor() const
{
    halvaneProcessor* owner = parent();
    if (!owner)
        throw kx::NilObjectException(QStringLiteral("halvaneCodesigningOptions: no processor"));
    return *owner;
}

QStringList halvaneCodesigningOptions::itemPaths(const QString& entitlements, kxhelper::SigningPass pass,
                                                const QString& place)
{
    halvaneProcessor& owner = processor();
    std::unique_ptr<kx::SQLiteRowSet> rows;
    if (owner.data)
        rows = owner.data->select(QStringLiteral("SELECT parentPath, name FROM files WHERE action = ? AND entitlements = ? ORDER BY ")
                                      + kxhelper::signingOrdering(pass),
                                  {qint64(halvaneProcessor::actionSign), entitlements});
    if (!rows) {
        owner.handleDatabaseError(place, QString());
        return {};
    }
    QStringList paths;
    for (; !rows->atEnd(); rows->moveNext())
        paths << owner.rootPath + rows->column(QStringLiteral("parentPath")).toString()
                     + rows->column(QStringLiteral("name")).toString();
    rows->close();
    return paths;
}

QStringList halvaneCodesigningOptions::inheritedItems()
{
    return itemPaths(QString::fromLatin1(halvaneProcessor::kInheritedEntitlements), kxhelper::SigningPass::Inherited,
                     QStringLiteral("halvaneCodesigningOptions.filesToUseInheritedEntitlements"));
}

QStringList halvaneCodesigningOptions::mainItems()
{
    return itemPaths(QString::fromLatin1(halvaneProcessor::kMainEntitlements), kxhelper::SigningPass::Main,
                     QStringLiteral("halvaneCodesigningOptions.filesToUseMainEntitements"));
}

kxhelper::SigningPlan halvaneCodesigningOptions::signingPlan()
{
    kxhelper::SigningPlan plan;
    plan.inherited = inheritedItems();
    plan.main = mainItems();
    return plan;
}

QString halvaneCodesigningOptions::filesToUseInheritedEntitlements()
{
    return encodedList(inheritedItems());
}

QString halvaneCodesigningOptions::filesToUseMainEntitements()
{
    return encodedList(mainItems());
}

QString halvaneCodesigningOptions::resultText(int code, const QString& output) const
{
    return QString::number(code) + (code == 0 ? QStringLiteral(":Completed, options:") : QStringLiteral(":Failed, options:"))
        + QString::number(shortenedProperties) + u'\n' + output;
}

kx::ShellResult halvaneCodesigningOptions::runPass(const kxhelper::CodesignCommand& command, const QStringList& items)
{
    const auto arguments = command.arguments();
    if (!arguments)
        // What a shell would refuse before running anything.
        return {2, QStringLiteral("codesign arguments: ") + arguments.error() + u'\n', {}};
    const QStringList& words = *arguments;

    // codesign takes paths and writes into what they reach: an item beneath
    // the held folder whose way holds a link leading out of it is refused
    // before any call, so nothing outside is signed. (Items the run signs
    // from elsewhere, a single executable's extra items, are not beneath it.)
    if (auto writes = processor().bundleWrites()) {
        const QList<kx::Expected<QString>> within = (*writes)->pathsWithin(items);
        for (qsizetype i = 0; i < items.size(); ++i) {
            if ((*writes)->nameOf(kx::FileItem(items[i])) && !within[i])
                return {2, QStringLiteral("codesign: ") + within[i].error() + u'\n', {}};
        }
    }

    // The items in signing order, in as few calls as the limit allows; the
    // bundle, last in the list, is signed by the last call.
    qsizetype fixed = argumentBytes(kCodesign);
    for (const QString& word : words)
        fixed += argumentBytes(word);
    const qsizetype limit = argumentLimit();
    QList<QStringList> calls;
    QStringList call;
    qsizetype size = fixed;
    for (const QString& item : items) {
        const qsizetype bytes = argumentBytes(item);
        if (!call.isEmpty() && size + bytes > limit) {
            calls << call;
            call.clear();
            size = fixed;
        }
        call << item;
        size += bytes;
    }
    if (!call.isEmpty() || calls.isEmpty())
        calls << call;

    kx::ShellResult result;
    for (const QStringList& callItems : calls) {
        const kx::ShellResult ran = kx::Shell().run(kCodesign, words + callItems);
        result.output += ran.output;
        result.exitCode = ran.exitCode;
        if (result.exitCode != 0)
            break;
    }
    return result;
}

QString halvaneCodesigningOptions::codesignFiles()
{
    halvaneProcessor& owner = processor();
    const kxhelper::HelperRun& run = owner.run;
    const kxhelper::SigningPlan plan = signingPlan();
    itemsGiven = plan.inherited + plan.main;
    if (plan.main.isEmpty())
        return QStringLiteral("-24:No main file, options:") + QString::number(shortenedProperties);

    std::unique_ptr<kx::SQLiteRowSet> unclaimed = owner.unclaimedResourcesFolders();
    const bool haveUnclaimed = unclaimed && !unclaimed->atEnd();

    // The main pass's command before anything the single executable adds.
    const auto mainCommand = [this] {
        kxhelper::CodesignCommand command{kCodesign, mbaseArguments, std::nullopt, {}};
        if (action != actionInheritedWithoutEntitlements)
            command.entitlements = kxhelper::CodesignArgument::shellValue(QStringLiteral("--entitlements"), entitlementsMainPath);
        return command;
    };

    int code = 0;
    QString output;
    const auto addOutput = [&output](const QString& more) { output = output.isEmpty() ? more : output + u'\n' + more; };

    // The passes in order; the last main step is the main pass itself, which
    // is all there is unless the inherited items get a pass of their own.
    QList<kxhelper::SigningStep> steps{{kxhelper::SigningPass::Main, plan.main}};
    bool inheritedPass = false;
    QString inheritedPath;
    if (!plan.inherited.isEmpty()) {
        signingActionOptions effective = action;
        inheritedPath = entitlementsInheritedPath;
        if (haveUnclaimed && action == actionInheritedWithoutEntitlements) {
            effective = actionInheritedPass;
            inheritedPath.clear();
        } else if (haveUnclaimed && action == actionInheritedInMainPass) {
            effective = actionInheritedPass;
            inheritedPath = entitlementsMainPath;
        }

        if (effective == actionInheritedPass) {
            steps = plan.steps();
            inheritedPass = true;
        } else if (effective == actionInheritedInMainPass || effective == actionInheritedWithoutEntitlements) {
            steps = {{kxhelper::SigningPass::Main, plan.combined()}};
            log(run, QStringLiteral("sign internal components with main entitlements"));
            shortenedProperties |= kOptionInheritedInMainPass;
        }
    }

    // A pass other than the main one: the inherited items, or main items that
    // lie inside inherited ones and so come before them.
    const auto otherPass = [&](const kxhelper::SigningStep& step) {
        kxhelper::CodesignCommand command = mainCommand();
        QString pass = QStringLiteral("main pass");
        if (step.pass == kxhelper::SigningPass::Inherited) {
            command.entitlements.reset();
            if (!inheritedPath.isEmpty())
                command.entitlements = kxhelper::CodesignArgument::shellValue(QStringLiteral("--entitlements"), inheritedPath);
            log(run, QStringLiteral("sign internal components with inherited entitlements"));
            shortenedProperties |= kOptionInheritedPass;
            pass = QStringLiteral("inherited pass");
        }
        codesigningCommand = command.text();
        if (run.options.listCodeSigning)
            log(run, command.textWithItems(step.items));
        logOrder(run, pass, step.items, owner.rootPath);
        const kx::ShellResult ran = runPass(command, step.items);
        code = ran.exitCode;
        addOutput(ran.output);
        return code == 0;
    };

    qsizetype mainStep = steps.size() - 1;
    while (steps[mainStep].pass != kxhelper::SigningPass::Main)
        --mainStep;
    for (qsizetype i = 0; i < mainStep; ++i)
        if (!otherPass(steps[i]))
            return resultText(code, output);

    // Nested code signed beside an unclaimed Resources folder leaves a
    // seal there that the main pass must not find.
    if (haveUnclaimed && inheritedPass) {
        for (; !unclaimed->atEnd(); unclaimed->moveNext()) {
            const QString path = unclaimed->column(QStringLiteral("parentPath")).toString() + QStringLiteral("_CodeSignature");
            const kx::FileItem seal = owner.trueFolderitem(path);
            if (seal.isNull() || !seal.exists())
                continue;
            auto writes = owner.bundleWrites();
            const kx::Expected<void> removed = writes ? (*writes)->remove(seal)
                                                      : kx::Expected<void>(kx::unexpected(writes.error()));
            if (removed)
                log(run, QStringLiteral("Removed ") + path);
            else
                log(run, QStringLiteral("Failed to remove ") + path + QStringLiteral("; error: ") + removed.error());
        }
    }
    if (unclaimed)
        unclaimed->close();

    // The main pass.
    const QStringList& main = steps[mainStep].items;
    kxhelper::CodesignCommand command = mainCommand();
    codesigningCommand = command.text();

    // A single executable gets its identifier and a runtime version; a
    // Resources folder beside it would be taken for its resources, so it
    // carries another name while codesign runs. That is the folder beside the
    // file being signed: in a deploy run the copy, never the given application.
    ResourcesAside resources(run, owner);
    const std::shared_ptr<kestrixDocument> document = run.document;
    if (document && document->sourceApp && !document->sourceApp->isAppBundle()) {
        const QString identifier = document->identifierForCodesigningAndNotarization();
        log(run, QStringLiteral("Single-file executable Adding the identifier \"") + identifier
            + QStringLiteral("\" to the code signature amd runtimeversion for Big Sur."));
        command.extra << kxhelper::CodesignArgument::quotedValue(QStringLiteral("-i"), identifier)
                      << kxhelper::CodesignArgument::plainValue(QStringLiteral("--runtime-version"),
                                                                QStringLiteral("11.3"));

        const kx::FileItem signedFile = run.appToProcess ? run.appToProcess->file() : document->sourceApp->file();
        if (!signedFile.isNull())
            resources.moveAside(signedFile.parent().child(QStringLiteral("Resources")));
    }

    codesigningCommand = command.text();
    if (run.options.listCodeSigning)
        log(run, command.textWithItems(main));
    log(run, QStringLiteral("sign main bundle"));
    logOrder(run, QStringLiteral("main pass"), main, owner.rootPath);
    const kx::ShellResult pass = runPass(command, main);
    shortenedProperties |= kOptionMainPass;
    code = pass.exitCode;
    addOutput(pass.output);
    resources.putBack();

    if (code != 0) {
        if (run.options.listCodeSigning)
            log(run, pass.output);
        return resultText(code, output);
    }
    // Inherited items holding main items that nothing of the main pass holds
    // (the bundle itself not among the main items) come last.
    for (qsizetype i = mainStep + 1; i < steps.size(); ++i)
        if (!otherPass(steps[i]))
            return resultText(code, output);
    return resultText(0, output);
}
