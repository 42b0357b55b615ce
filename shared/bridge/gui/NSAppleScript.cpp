#include "shared/bridge/gui/NSAppleScript.h"

#include "shared/kit/RadoValue.h"

#include "platform/foundation/AppleScript.h"
#include "platform/foundation/Exception.h"

#include <QCoreApplication>
#include <QThread>

namespace Foundation {

namespace {

// The native script object: the source, run by the platform's script engine.
class ScriptObject : public kx::ns::Object {
public:
    explicit ScriptObject(QString source)
        : Object(kx::ns::Class::registerClass(QStringLiteral("NSAppleScript"), kx::ns::Class::NSObject()))
        , script(std::move(source))
    {
    }
    QString description() const override { return script.source(); }
    kx::ns::AppleScript script;
};

QString ascii(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c.unicode() > 127)
            c = u'?';
    }
    return result;
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

NSAppleScript::NSAppleScript(const QString& source) : m_handle(new ScriptObject(ascii(source))) {}

NSAppleScript::~NSAppleScript()
{
    if (m_handle)
        m_handle->release();
}

QString NSAppleScript::source() const
{
    return m_handle ? m_handle->description() : QString();
}

std::unique_ptr<NSAppleEventDescriptor> NSAppleScript::execute(kx::ns::Ref<kx::ns::Dictionary>& errorInfo) const
{
    const auto* script = static_cast<const ScriptObject*>(m_handle);
    if (!script)
        return nullptr;
    if (!onMainThread())
        throw kx::ns::Exception(QStringLiteral("NSAppleScript can not be called from a thread in macOS 10.15"),
                                QStringLiteral("Executing NSAppleScript on a thread in macOS 10.15, can lead to application crashes."));
    const kx::ns::AppleScript::Outcome outcome = script->script.execute();
    if (outcome.errorInfo) {
        errorInfo = outcome.errorInfo;
        return nullptr;
    }
    if (!outcome.result)
        return nullptr;
    return std::make_unique<NSAppleEventDescriptor>(outcome.result.get(), true);
}

std::unique_ptr<NSAppleScript> NSAppleScript::shellScriptWithAuthorization(const QString& command, const QString& prompt)
{
    // The command goes in as given: rewriting \" into " would change a path
    // that holds \" (callers quote their paths themselves). A blank prompt
    // leaves the system's own.
    const QString shownPrompt = prompt.trimmed().isEmpty() ? QString() : prompt;
    return std::make_unique<NSAppleScript>(kx::ns::AppleScript::shellScriptWithAuthorization(command, shownPrompt).source());
}

std::unique_ptr<NSAppleScript> NSAppleScript::shellScript(const QString& command)
{
    return std::make_unique<NSAppleScript>(QStringLiteral("do shell script ") + kx::ns::AppleScript::stringLiteral(command));
}

bool NSAppleScript::executeWithAuthorization(const QString& command, const QString& prompt, QString& output)
{
    const std::unique_ptr<NSAppleScript> script = shellScriptWithAuthorization(command, prompt);
    kx::ns::Ref<kx::ns::Dictionary> errorInfo;
    const std::unique_ptr<NSAppleEventDescriptor> result = script->execute(errorInfo);
    if (!errorInfo) {
        output = result ? result->stringValue() : QString();
        return true;
    }
    const kx::ns::Ref<kx::ns::Object> number = errorInfo->objectForKey(kx::ns::AppleScript::kErrorNumberKey);
    output = Tarnkit::RadoValue(errorInfo->objectForKey(kx::ns::AppleScript::kErrorMessageKey)).toString();
    const std::int64_t code = Tarnkit::RadoValue(number).toInt64();
    // Error information with no number, or number 0, still reports a failure.
    if (code == 1)
        output.prepend(QStringLiteral("macOS Security intervention, denied privilege escalation: "));
    return false;
}

} // namespace Foundation
