#include "platform/foundation/AppleScript.h"

#include "platform/core/ToolResolver.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QMutex>
#include <QProcess>

#include <unistd.h>

namespace kx::ns {

namespace {

struct Handlers {
    QMutex mutex;
    QList<AppleScript::Handler> list;
};

Handlers& handlers()
{
    static Handlers instance;
    return instance;
}

struct ShellCommand {
    QString command;
    QString prompt;
    bool privileged = false;
};

AppleScript::AuthorizationHook& authorizationHook()
{
    static AppleScript::AuthorizationHook hook;
    return hook;
}

bool consume(const QString& source, qsizetype& position, QLatin1String word)
{
    if (!QStringView(source).mid(position).startsWith(word))
        return false;
    position += word.size();
    return true;
}

// do shell script "<command>" [with prompt "<prompt>"] [with administrator privileges]
std::optional<ShellCommand> parseShellCommand(const QString& text)
{
    const QString source = text.trimmed();
    qsizetype position = 0;
    if (!consume(source, position, QLatin1String("do shell script ")))
        return std::nullopt;
    auto command = AppleScript::readStringLiteral(source, position);
    if (!command)
        return std::nullopt;
    ShellCommand result;
    result.command = *command;
    if (consume(source, position, QLatin1String(" with prompt "))) {
        auto prompt = AppleScript::readStringLiteral(source, position);
        if (!prompt)
            return std::nullopt;
        result.prompt = *prompt;
    }
    if (consume(source, position, QLatin1String(" with administrator privileges")))
        result.privileged = true;
    if (position != source.size())
        return std::nullopt;
    return result;
}

AppleScript::Outcome runShell(const ShellCommand& shell)
{
    if (shell.privileged) {
        const AppleScript::AuthorizationHook hook = authorizationHook();
        if (hook) {
            if (!hook(shell.prompt))
                return {nullptr, AppleScript::errorInfo(AppleScript::kUserCanceledError, QStringLiteral("User canceled."))};
        } else if (::geteuid() != 0) {
            return {nullptr, AppleScript::errorInfo(AppleScript::kPrivilegeRefusedError,
                                                    QStringLiteral("Administrator privileges cannot be requested on this platform."))};
        }
    }
    // The command is shell text by definition of "do shell script".
    QProcess process;
    process.setProcessEnvironment(kx::tools::childEnvironment());
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), shell.command});
    process.start();
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) && process.error() == QProcess::FailedToStart)
        return {nullptr, AppleScript::errorInfo(127, QStringLiteral("/bin/sh could not be started: %1").arg(process.errorString()))};
    QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit)
        return {nullptr, AppleScript::errorInfo(255, err.isEmpty() ? QStringLiteral("The command was ended by a signal.") : err)};
    if (process.exitCode() != 0)
        return {nullptr, AppleScript::errorInfo(process.exitCode(),
                                                err.isEmpty() ? QStringLiteral("The command exited with a non-zero status.") : err)};
    if (out.endsWith(u'\n'))
        out.chop(1);
    return {String::make(out), nullptr};
}

} // namespace

AppleScript::Outcome AppleScript::execute() const
{
    if (auto shell = parseShellCommand(m_source))
        return runShell(*shell);
    QList<Handler> registered;
    {
        QMutexLocker locker(&handlers().mutex);
        registered = handlers().list;
    }
    for (const Handler& handler : registered) {
        if (auto outcome = handler(m_source))
            return *outcome;
    }
    return {nullptr, errorInfo(kNotAvailableError, QStringLiteral("AppleScript is not available on this platform"))};
}

void AppleScript::registerHandler(Handler handler)
{
    QMutexLocker locker(&handlers().mutex);
    handlers().list.append(std::move(handler));
}

void AppleScript::setAuthorizationHook(AuthorizationHook hook)
{
    authorizationHook() = std::move(hook);
}

AppleScript AppleScript::shellScriptWithAuthorization(const QString& command, const QString& prompt)
{
    QString source = QStringLiteral("do shell script ") + stringLiteral(command);
    if (!prompt.isEmpty())
        source += QStringLiteral(" with prompt ") + stringLiteral(prompt);
    return AppleScript(source + QStringLiteral(" with administrator privileges"));
}

QString AppleScript::stringValue(const Object* result)
{
    const auto* text = dynamic_cast<const String*>(result);
    return text ? text->value() : QString();
}

QString AppleScript::stringLiteral(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    escaped.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

std::optional<QString> AppleScript::readStringLiteral(const QString& source, qsizetype& position)
{
    if (position >= source.size() || source.at(position) != u'"')
        return std::nullopt;
    QString text;
    for (qsizetype i = position + 1; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == u'"') {
            position = i + 1;
            return text;
        }
        if (c != u'\\') {
            text += c;
            continue;
        }
        if (++i >= source.size())
            return std::nullopt;
        switch (source.at(i).unicode()) {
        case u'\\': text += u'\\'; break;
        case u'"': text += u'"'; break;
        case u'n': text += u'\n'; break;
        case u'r': text += u'\r'; break;
        case u't': text += u'\t'; break;
        default: return std::nullopt; // AppleScript refuses other escapes
        }
    }
    return std::nullopt;
}

Ref<Dictionary> AppleScript::errorInfo(std::int64_t number, const QString& message)
{
    return Dictionary::make({{kErrorMessageKey, String::make(message)},
                             {kErrorBriefMessageKey, String::make(message)},
                             {kErrorNumberKey, Number::withInteger(number)}});
}

} // namespace kx::ns
