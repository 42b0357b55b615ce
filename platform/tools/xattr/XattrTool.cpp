// xattr: lists, prints, writes, deletes and clears extended attributes under
// their macOS names (kept as Linux "user." attributes).
//
//   xattr -p [-r] <name> <file>...     print a value
//   xattr -w <name> <value> <file>...  write a value (text)
//   xattr -d [-r] <name> <file>...     delete one attribute
//   xattr -c [-r] <file>...            delete every attribute (-rc: the whole tree)
//
// Inside a tree walked with -r, symbolic links are not followed: clearing a
// bundle must not reach files outside it.
#include "platform/tools/xattr/XattrTool.h"

#include "platform/core/AtOnce.h"
#include "platform/core/ByPath.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/tools/common/AttributeClearing.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/common/TreeWalk.h"

#include <cerrno>
#include <utility>
#include <vector>
#include <sys/stat.h>

using namespace kx::tools;
namespace xattr = kx::xattr;

namespace {

constexpr int kUsageStatus = 64;
constexpr const char* kUsage =
    "usage: xattr [-l] [-r] [-s] [-v] [-x] file [file ...]\n"
    "       xattr -p [-l] [-r] [-s] [-v] [-x] attr_name file [file ...]\n"
    "       xattr -w [-r] [-s] [-x] attr_name attr_value file [file ...]\n"
    "       xattr -d [-r] [-s] attr_name file [file ...]\n"
    "       xattr -c [-r] [-s] file [file ...]\n"
    "\n"
    "The first form lists the names of all xattrs on the given file(s).\n"
    "The second form (-p) prints the value of the xattr attr_name.\n"
    "The third form (-w) sets the value of the xattr attr_name to the string attr_value.\n"
    "The fourth form (-d) deletes the xattr attr_name.\n"
    "The fifth form (-c) deletes (clears) all xattrs.\n";

int usage(const QString& problem = {})
{
    if (!problem.isEmpty())
        writeErr(QStringLiteral("xattr: %1\n").arg(problem));
    writeErr(QByteArray(kUsage));
    return kUsageStatus;
}

enum class Action { List, Print, Write, Delete, Clear };

struct Request {
    Action action = Action::List;
    bool recursive = false;
    QString name;
    QByteArray value;
    QStringList files;
};

// Text values print as they are; anything else as rows of hexadecimal bytes.
QByteArray shown(const QByteArray& value)
{
    const QString text = QString::fromUtf8(value);
    if (!value.contains('\0') && text.toUtf8() == value)
        return value;
    QByteArray hex;
    for (int i = 0; i < value.size(); ++i) {
        hex += QByteArray::number(uchar(value[i]), 16).rightJustified(2, '0').toUpper();
        hex += (i % 16 == 15 || i + 1 == value.size()) ? "\n" : " ";
    }
    return hex.endsWith('\n') ? hex.chopped(1) : hex;
}

class Runner {
public:
    explicit Runner(const Request& request) : m_request(request) {}

    int run()
    {
        for (const QString& file : m_request.files) {
            struct stat info {};
            if (::stat(file.toLocal8Bit().constData(), &info) != 0) {
                fail(QStringLiteral("No such file: %1").arg(file));
                continue;
            }
            apply(file, xattr::Links::Follow, false);
            if (m_request.recursive && S_ISDIR(info.st_mode))
                applyToTree(file);
        }
        return m_status;
    }

private:
    void fail(const QString& message)
    {
        if (t_messages) {
            t_messages->append(message);
            return;
        }
        writeErr(QStringLiteral("xattr: %1\n").arg(message));
        m_status = 1;
    }

    // Clearing a tree deals with its items several at once; the messages of
    // each are kept and written in walk order after, as when the items are
    // dealt with in turn. The other actions print as they go, in turn.
    void applyToTree(const QString& folder)
    {
        if (m_request.action != Action::Clear) {
            walkTree(folder, [&](const QString& path, TreeItemKind kind) {
                apply(path, xattr::Links::NoFollow, kind == TreeItemKind::Link);
            });
            return;
        }
        std::vector<std::pair<QString, bool>> items;
        walkTree(folder, [&](const QString& path, TreeItemKind kind) { items.emplace_back(path, kind == TreeItemKind::Link); });
        std::vector<QStringList> messages(items.size());
        kx::forEachAtOnce(qsizetype(items.size()), [&](qsizetype i) {
            t_messages = &messages[size_t(i)];
            apply(items[size_t(i)].first, xattr::Links::NoFollow, items[size_t(i)].second);
            t_messages = nullptr;
        });
        for (const QStringList& itemMessages : messages)
            for (const QString& message : itemMessages)
                fail(message);
    }

    static thread_local QStringList* t_messages;

    QString prefix(const QString& file) const
    {
        return m_request.files.size() > 1 || m_request.recursive ? file + QStringLiteral(": ") : QString();
    }

    // `link`: the item is a symbolic link that is not followed.
    void apply(const QString& file, xattr::Links links, bool link)
    {
        switch (m_request.action) {
        case Action::List: {
            const auto names = xattr::list(file, links);
            if (!names)
                return fail(QStringLiteral("[Errno %1] %2: '%3'").arg(names.error().error).arg(names.error().message, file));
            for (const QString& name : *names)
                writeOut((prefix(file) + name + '\n').toUtf8());
            return;
        }
        case Action::Print: {
            const auto value = xattr::get(file, m_request.name, links);
            if (!value)
                return fail(QStringLiteral("%1: No such xattr: %2").arg(file, m_request.name));
            writeOut(prefix(file).toUtf8() + shown(*value) + '\n');
            return;
        }
        case Action::Write: {
            KX_BY_PATH("the stand-in tool writes on the paths its command line names")
            const auto written = xattr::set(file, m_request.name, m_request.value, xattr::WriteMode::Any, links);
            KX_BY_PATH_END
            if (!written)
                fail(QStringLiteral("[Errno %1] %2: '%3'").arg(written.error().error).arg(written.error().message, file));
            return;
        }
        case Action::Delete: {
            KX_BY_PATH("the stand-in tool removes from the paths its command line names")
            const auto removed = xattr::remove(file, m_request.name, links);
            KX_BY_PATH_END
            // In a tree, items without the attribute are simply passed over.
            if (!removed && !(m_request.recursive && links == xattr::Links::NoFollow))
                fail(QStringLiteral("%1: No such xattr: %2").arg(file, m_request.name));
            return;
        }
        case Action::Clear: {
            if (link)
                return; // Linux keeps no user attributes on links
            for (const QString& message : removeUserAttributes(file, links, xattr::storedNames(file, links)))
                fail(message);
            return;
        }
        }
    }

    const Request& m_request;
    int m_status = 0;
};

thread_local QStringList* Runner::t_messages = nullptr;

} // namespace

namespace kx::tools {

int xattrTool(const QStringList& arguments)
{
    Request request;
    int modes = 0;
    int i = 0;
    for (; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            ++i;
            break;
        }
        if (!argument.startsWith('-') || argument.size() < 2)
            break;
        for (const QChar flag : argument.mid(1)) {
            switch (flag.toLatin1()) {
            case 'p': request.action = Action::Print; ++modes; break;
            case 'w': request.action = Action::Write; ++modes; break;
            case 'd': request.action = Action::Delete; ++modes; break;
            case 'c': request.action = Action::Clear; ++modes; break;
            case 'r': request.recursive = true; break;
            default: return usage(QStringLiteral("illegal option -- %1").arg(flag));
            }
        }
    }
    if (modes > 1)
        return usage(QStringLiteral("only one of -p, -w, -d or -c may be given"));
    QStringList rest = arguments.mid(i);
    if (request.action == Action::Print || request.action == Action::Write || request.action == Action::Delete) {
        if (rest.isEmpty())
            return usage(QStringLiteral("No attr_name specified"));
        request.name = rest.takeFirst();
    }
    if (request.action == Action::Write) {
        if (request.recursive)
            return usage(QStringLiteral("-r is not supported with -w"));
        if (rest.isEmpty())
            return usage(QStringLiteral("No attr_value specified"));
        request.value = rest.takeFirst().toUtf8();
    }
    if (rest.isEmpty())
        return usage(QStringLiteral("No file specified"));
    request.files = rest;
    return Runner(request).run();
}

} // namespace kx::tools
