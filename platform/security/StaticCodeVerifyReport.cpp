/*
 * Turns a list of paths and the options into the text and exit code of a verification run. The
 * options become validation flags, each path is opened and validated, and an item that passes goes
 * on to one requirement check, explicit or designated. A failure does not stop the loop: it sets
 * one of two flags, from which the exit code is worked out after the last path.
 */
#include "platform/security/StaticCodeVerifyReport.h"

#include "platform/security/StaticCode.h"

#include <QFileInfo>

namespace kx::codesign {

namespace {

// Verbosity from which --deep names each nested item it prepared and validated.
constexpr int kNestedProgressVerbosity = 2;

} // namespace

std::uint32_t verifyFlags(const VerifyOptions& options)
{
    std::uint32_t flags = csflags::kCheckAllArchitectures;
    if (options.deep)
        flags |= csflags::kCheckNestedCode;
    if (options.strict)
        flags |= csflags::kStrictValidate | csflags::kRestrictSymlinks;
    return flags;
}

ToolReport codesignVerify(const QStringList& paths, const VerifyOptions& options)
{
    ToolReport report;
    bool invalid = false;
    bool unmet = false;
    for (const QString& path : paths) {
        auto code = StaticCode::createWithPath(path);
        if (!code) {
            invalid = true;
            // A not-found status for a path that does exist keeps the error's own message.
            if (code.error().status == errSecCSStaticCodeNotFound && !QFileInfo(path).exists())
                report.lines.append(path + QStringLiteral(": No such file or directory"));
            else
                report.lines.append(path + QStringLiteral(": ") + code.error().message());
            continue;
        }
        const CodeCheck check = code->validate(verifyFlags(options));
        // Comes before the result is looked at, so a failing item still lists whatever nested code
        // the check recorded.
        if (options.verbosity >= kNestedProgressVerbosity) {
            for (const QString& nested : check.validatedNested) {
                report.lines.append(QStringLiteral("--prepared:") + nested);
                report.lines.append(QStringLiteral("--validated:") + nested);
            }
        }
        if (!check.ok()) {
            invalid = true;
            report.lines.append(path + QStringLiteral(": ") + check.message());
            report.lines.append(check.details);
            // An invalid item has no requirement evaluated, so one item sets at most one of the
            // two flags.
            continue;
        }
        if (options.verbosity >= 1)
            report.lines.append(path + QStringLiteral(": valid on disk"));
        if (options.requirement) {
            if (code->checkRequirement(*options.requirement).ok()) {
                if (options.verbosity >= 1)
                    report.lines.append(path + QStringLiteral(": explicit requirement satisfied"));
            } else {
                unmet = true;
                report.lines.append(path + QStringLiteral(": ") + statusText(errSecCSReqFailed));
            }
            continue;
        }
        if (code->checkDesignatedRequirement().ok()) {
            if (options.verbosity >= 1)
                report.lines.append(path + QStringLiteral(": satisfies its Designated Requirement"));
        } else {
            unmet = true;
            report.lines.append(path + QStringLiteral(": does not satisfy its designated Requirement"));
        }
    }
    // Invalid outranks unmet: one item of each kind gives 1, not 3. An empty list gives 0 and no
    // lines.
    report.exitCode = invalid ? 1 : unmet ? 3 : 0;
    return report;
}

} // namespace kx::codesign
