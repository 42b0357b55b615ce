// A script given as source text, run on the main thread; and the one kind the
// program writes itself: a shell command run with administrator privileges.
//
// Generated scripts put texts inside AppleScript string literals (backslashes
// doubled, then double quotes escaped), so the shell receives exactly the
// command it was given; callers quote paths inside the command themselves.
#pragma once

#include "shared/bridge/gui/NSAppleEventDescriptor.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Object.h"

#include <QString>

#include <memory>

namespace Foundation {

class NSAppleScript {
public:
    // The source is converted to ASCII (other characters become "?").
    explicit NSAppleScript(const QString& source);
    ~NSAppleScript();
    NSAppleScript(const NSAppleScript&) = delete;
    NSAppleScript& operator=(const NSAppleScript&) = delete;

    kx::ns::Object* handle() const { return m_handle; }
    QString source() const;

    // Runs the script; nil with `errorInfo` set when it fails. Raises
    // kx::ns::Exception when called off the main thread (nothing runs).
    std::unique_ptr<NSAppleEventDescriptor> execute(kx::ns::Ref<kx::ns::Dictionary>& errorInfo) const;

    static std::unique_ptr<NSAppleScript> shellScriptWithAuthorization(const QString& command, const QString& prompt);
    static std::unique_ptr<NSAppleScript> shellScript(const QString& command);
    // Runs the privileged command; true with its output, or false with the
    // reason. Error information counts as success only with an explicit
    // number 0.
    static bool executeWithAuthorization(const QString& command, const QString& prompt, QString& output);

private:
    kx::ns::Object* m_handle = nullptr;
};

} // namespace Foundation
