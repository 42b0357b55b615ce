// AppleScript as far as this system needs it. There is no AppleScript engine
// here: the script shapes the program generates itself run ("do shell script"
// with a string literal, optionally with a prompt and administrator
// privileges), other layers may register handlers for the other shapes they
// generate, and any other source is not run and answers error information.
//
// Administrator privileges: the GUI installs an authorization hook that asks
// the user for an administrator's name and password; a refusal gives error
// -128 "User canceled.", a grant runs the command as the user (the emulated
// machine belongs to the user). Without a hook (the console helper) a
// privileged command runs only when the process already is root, and
// otherwise fails with error number 1 (a refused privilege escalation).
// Every shell command gets the tool resolver's child environment, so the
// toolbox's stand-ins come first in PATH.
#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Object.h"

#include <QString>

#include <functional>
#include <optional>

namespace kx::ns {

class AppleScript {
public:
    static inline const QString kErrorNumberKey = QStringLiteral("NSAppleScriptErrorNumber");
    static inline const QString kErrorMessageKey = QStringLiteral("NSAppleScriptErrorMessage");
    static inline const QString kErrorBriefMessageKey = QStringLiteral("NSAppleScriptErrorBriefMessage");
    // The number given for a source that cannot run here.
    static constexpr std::int64_t kNotAvailableError = -2700;
    static constexpr std::int64_t kPrivilegeRefusedError = 1;
    static constexpr std::int64_t kUserCanceledError = -128;

    // What a run gives: a result (a String for text, an Array for a list; nil
    // when the script gives none) or error information.
    struct Outcome {
        Ref<Object> result;
        Ref<Dictionary> errorInfo;
    };
    // A handler answers for the sources it recognises and nothing otherwise.
    using Handler = std::function<std::optional<Outcome>(const QString& source)>;

    explicit AppleScript(QString source) : m_source(std::move(source)) {}
    const QString& source() const { return m_source; }

    // Runs synchronously: a shell command returns when it has ended.
    Outcome execute() const;

    // Handlers are asked in the order registered, after the shell commands.
    static void registerHandler(Handler handler);

    // Asked with the script's prompt (empty: the system's own) before a
    // privileged command runs; true grants. Null removes it.
    using AuthorizationHook = std::function<bool(const QString& prompt)>;
    static void setAuthorizationHook(AuthorizationHook hook);

    // "do shell script" with the command as a string literal, the prompt when
    // there is one, and administrator privileges.
    static AppleScript shellScriptWithAuthorization(const QString& command, const QString& prompt);
    // A result's text: a String's value, an empty text for none.
    static QString stringValue(const Object* result);

    // The string-literal rule: between double quotes, every backslash doubled,
    // then every double quote preceded by a backslash.
    static QString stringLiteral(const QString& text);
    // Reads a literal starting at `position` (at its opening quote); gives the
    // text and moves `position` past the closing quote, or nothing.
    static std::optional<QString> readStringLiteral(const QString& source, qsizetype& position);

    static Ref<Dictionary> errorInfo(std::int64_t number, const QString& message);

private:
    QString m_source;
};

} // namespace kx::ns
