#include "platform/foundation/FinderScripting.h"

#include "platform/core/BeneathRoot.h"
#include "platform/foundation/String.h"
#include "platform/system/AutomationConsent.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/Trash.h"
#include "platform/system/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <mutex>

namespace kx::ns::finder {

namespace {

// An error number the Finder gives for an item it cannot move or open.
constexpr std::int64_t kFinderError = -10000;

// The rest of the line after `prefix`, read as one literal that ends the line.
std::optional<QString> literalAfter(const QString& line, const QString& prefix, qsizetype& position)
{
    if (!line.mid(position).startsWith(prefix))
        return std::nullopt;
    position += prefix.size();
    return AppleScript::readStringLiteral(line, position);
}

// "/Applications" of the script is the emulated machine's.
QString machinePath(const QString& posixPath)
{
    static const QString applications = QStringLiteral("/Applications");
    if (posixPath == applications || posixPath.startsWith(applications + u'/'))
        return kx::system::folders::applications() + posixPath.mid(applications.size());
    return posixPath;
}

struct Request {
    QString target;
    QString source;
    QString folder;
    QString opened;
};

std::optional<Request> parse(const QString& source)
{
    const QStringList lines = source.split(u'\n');
    if (lines.size() != 6 || lines[0] != QStringLiteral("tell application \"Finder\"")
        || lines[2] != QStringLiteral("if d exists then move d to trash") || lines[5] != QStringLiteral("end tell"))
        return std::nullopt;
    Request request;
    qsizetype at = 0;
    auto target = literalAfter(lines[1], QStringLiteral("set d to POSIX file "), at);
    if (!target || at != lines[1].size())
        return std::nullopt;
    at = 0;
    auto moved = literalAfter(lines[3], QStringLiteral("move POSIX file "), at);
    auto folder = moved ? literalAfter(lines[3], QStringLiteral(" to POSIX file "), at) : std::nullopt;
    if (!folder || at != lines[3].size())
        return std::nullopt;
    at = 0;
    auto opened = literalAfter(lines[4], QStringLiteral("open POSIX file "), at);
    if (!opened || at != lines[4].size())
        return std::nullopt;
    return Request{*target, *moved, *folder, *opened};
}

AppleScript::Outcome failure(const QString& message)
{
    return {nullptr, AppleScript::errorInfo(kFinderError, QStringLiteral("Finder got an error: ") + message)};
}

} // namespace

std::optional<AppleScript::Outcome> run(const QString& source)
{
    const auto request = parse(source);
    if (!request)
        return std::nullopt;
    if (!kx::system::automation::isAllowed(kFinderBundleIdentifier))
        return AppleScript::Outcome{nullptr, AppleScript::errorInfo(kNotPermittedError,
                                                                    QStringLiteral("Not authorized to send Apple events to Finder."))};

    const QString target = machinePath(request->target);
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
        if (auto trashed = kx::system::Trash::moveToTrash(target); !trashed)
            return failure(trashed.error());
    }
    const QString from = machinePath(request->source);
    const QString into = machinePath(request->folder);
    if (!QFileInfo(from).exists())
        return failure(QStringLiteral("Can't get POSIX file \"%1\".").arg(request->source));
    const QString destination = QDir(into).filePath(QFileInfo(from).fileName());
    if (QFileInfo::exists(destination))
        return failure(QStringLiteral("An item with the same name already exists in this location."));
    // One rename between the two folders, each held: a folder put in place
    // of either after the look above is moved from or into as held, and
    // nothing that appeared at the name meanwhile is replaced.
    const QString name = QFileInfo(from).fileName();
    auto above = BeneathRoot::open(QFileInfo(from).absolutePath());
    auto folder = BeneathRoot::open(into);
    if (!above || !folder || !above->moveTo(name, *folder, name))
        return failure(QStringLiteral("The item \"%1\" could not be moved.").arg(QFileInfo(from).fileName()));
    if (auto opened = kx::system::workspace::open(machinePath(request->opened)); !opened)
        return failure(opened.error());
    // The Finder answers the opened item's reference; its text is all callers see.
    return AppleScript::Outcome{String::make(machinePath(request->opened)), nullptr};
}

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { AppleScript::registerHandler(&run); });
}

} // namespace kx::ns::finder
