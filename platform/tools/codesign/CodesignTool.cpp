// codesign stand-in: signs (-s), displays (-d) and verifies (--verify) code
// with the signature format of platform/security. Messages go to stderr in
// the real tool's wording; exit 0 on success, 1 on a failed item, 2 for a
// command line it does not take.
#include "platform/tools/codesign/CodesignTool.h"

#include "platform/security/CodeSigner.h"
#include "platform/security/CodeSignatureTypes.h"
#include "platform/security/StaticCodeVerifyReport.h"
#include "platform/tools/codesign/CodesignOptions.h"
#include "platform/tools/codesign/IdentityLookup.h"
#include "platform/tools/codesign/RequirementArgument.h"
#include "platform/tools/codesign/SignatureDisplay.h"
#include "platform/tools/codesign/SigningOrder.h"
#include "platform/tools/common/SystemTool.h"

#include <QFile>
#include <QHash>

using namespace kx::tools;
using namespace kx::tools::codesign;

namespace {

// Adds the newline itself, so callers pass the bare text.
void line(const QString& text)
{
    writeErr(text + QLatin1Char('\n'));
}

// Shared by a line that does not parse, one without paths and one without an operation; the status
// returned here becomes the tool's exit status.
int usage()
{
    writeErr(usageText());
    return 2;
}

// Combines the -o names into one bit mask by OR, so order and repeats do not matter. An empty list
// gives 0; the first entry that is neither a number nor a known name makes the whole list nullopt,
// and sign() then ends with 2.
std::optional<std::uint32_t> flagsFrom(const QStringList& names)
{
    // Built once on first use. "library" and "library-validation" are two spellings of the same
    // bit.
    static const QHash<QString, std::uint32_t> known = {
        {QStringLiteral("host"), kx::codesign::cdflags::kHost},
        {QStringLiteral("hard"), kx::codesign::cdflags::kForceHard},
        {QStringLiteral("kill"), kx::codesign::cdflags::kForceKill},
        {QStringLiteral("expires"), kx::codesign::cdflags::kForceExpiration},
        {QStringLiteral("restrict"), kx::codesign::cdflags::kRestrict},
        {QStringLiteral("enforcement"), kx::codesign::cdflags::kEnforcement},
        {QStringLiteral("library"), kx::codesign::cdflags::kLibraryValidation},
        {QStringLiteral("library-validation"), kx::codesign::cdflags::kLibraryValidation},
        {QStringLiteral("runtime"), kx::codesign::cdflags::kRuntime},
    };
    std::uint32_t flags = 0;
    for (const QString& name : names) {
        bool numeric = false;
        // Base 0 lets the prefix choose the base: "0x10" is 16, "010" is 8 and "10" is 10. Numbers
        // are tried before names, so {"runtime", "0x10"} gives kRuntime | 16.
        const std::uint32_t value = name.toUInt(&numeric, 0);
        if (numeric)
            flags |= value;
        else if (known.contains(name))
            flags |= known.value(name);
        else
            return std::nullopt;
    }
    return flags;
}

// Fills the settings from the options, then signs each path with them. Every setting is checked
// before the signer exists, so a bad argument returns before any item is touched. An identity that
// is not found or an unreadable entitlements file gives 1; malformed flags, runtime version or
// requirements give 2.
int sign(const CodesignOptions& options)
{
    kx::codesign::CodeSigningSettings settings;
    // For "-" no lookup runs and settings.identity keeps its initial value. The lookup comes
    // before the other checks, so an unknown identity returns 1 even if the flags are wrong as
    // well.
    if (options.identity != QLatin1String("-")) {
        auto identity = findSigningIdentity(options.identity);
        if (!identity) {
            line(options.identity + QStringLiteral(": ") + identity.error());
            return 1;
        }
        settings.identity = *identity;
    }
    const auto flags = flagsFrom(options.flagNames);
    if (!flags) {
        line(QStringLiteral("error: invalid option flags: ") + options.flagNames.join(QLatin1Char(',')));
        return 2;
    }
    settings.flags = *flags;
    settings.identifier = options.identifier;
    settings.prefix = options.prefix.value_or(QString());
    settings.force = options.force;
    settings.dryRun = options.dryRun;
    // Without the option the settings keep their own default. "none" turns the time stamp off; any
    // other value, the empty one included, asks for one.
    if (options.timestamp)
        settings.timestamp = *options.timestamp == QLatin1String("none") ? kx::codesign::TimestampChoice::None
                                                                          : kx::codesign::TimestampChoice::Request;
    if (options.runtimeVersion) {
        settings.runtimeVersion = kx::codesign::CodeSigner::parseVersion(*options.runtimeVersion);
        // Text that cannot be read as a version must stop here, or signing would go on as if no
        // runtime version had been given.
        if (!settings.runtimeVersion) {
            line(QStringLiteral("error: invalid runtime version: ") + *options.runtimeVersion);
            return 2;
        }
    }
    if (options.requirementsOutput) {
        auto requirements = requirementSetArgument(*options.requirementsOutput);
        if (!requirements) {
            line(QStringLiteral("error: ") + requirements.error());
            return 2;
        }
        settings.requirements = *requirements;
    }
    // The file's bytes are passed on as they are; nothing here parses them.
    if (options.entitlements) {
        QFile file(*options.entitlements);
        if (!file.open(QIODevice::ReadOnly)) {
            line(QStringLiteral("Failed to read entitlements from '%1'").arg(*options.entitlements));
            return 1;
        }
        settings.entitlements = file.readAll();
    }

    const kx::codesign::CodeSigner signer(settings);
    // Signs one path and gathers its messages in the outcome instead of printing them, so the loop
    // below can write each item's lines together. The lambda holds references to signer and
    // options, which both outlive the call to signInOrder.
    const auto signOne = [&](const QString& path, std::size_t place) {
        ItemOutcome outcome;
        auto result = signer.atPlace(place).sign(path);
        if (!result) {
            outcome.lines << path + QStringLiteral(": ") + result.error().message;
            if (!result.error().subcomponent.isEmpty())
                outcome.lines << QStringLiteral("In subcomponent: ") + result.error().subcomponent;
            outcome.failed = true;
            return outcome;
        }
        // Reported at every verbosity, while the "signed" line below needs at least one -v.
        if (result->replacedSignature)
            outcome.lines << path + QStringLiteral(": replacing existing signature");
        if (options.verbosity >= 1)
            outcome.lines << QStringLiteral("%1: signed %2 [%3]").arg(path, result->format, result->identifier);
        return outcome;
    };
    bool failed = false;
    // The last argument is true unless the options ask to continue after a failure. The loop
    // prints every outcome it is handed, the failed ones too.
    for (const ItemOutcome& outcome : signInOrder(options.paths, signOne, !options.continueAfterFailure)) {
        for (const QString& text : outcome.lines)
            line(text);
        failed = failed || outcome.failed;
    }
    return failed ? 1 : 0;
}

// Shows the paths in the order given. The entitlements option, an input file for sign(), is here
// the place the entitlements are written to.
int display(const CodesignOptions& options)
{
    DisplayRequest request;
    request.verbosity = options.verbosity;
    request.requirementsOutput = options.requirementsOutput;
    request.entitlementsOutput = options.entitlements;
    int status = 0;
    // The maximum keeps a failure without ending the loop: item results 0, 1, 0 display all three
    // and return 1.
    for (const QString& path : options.paths)
        status = std::max(status, displayItem(path, request));
    return status;
}

// Hands all paths to codesignVerify in one call, then prints its lines and returns its exit code
// unchanged. A test requirement that cannot be read returns 2 before any path is looked at.
int verify(const CodesignOptions& options)
{
    kx::codesign::VerifyOptions verifyOptions;
    if (options.testRequirement) {
        auto requirement = requirementArgument(*options.testRequirement);
        if (!requirement) {
            line(QStringLiteral("error: ") + requirement.error());
            return 2;
        }
        verifyOptions.requirement = *requirement;
    }
    verifyOptions.verbosity = options.verbosity;
    verifyOptions.deep = options.deep;
    verifyOptions.strict = options.strict;
    const kx::codesign::ToolReport report = kx::codesign::codesignVerify(options.paths, verifyOptions);
    for (const QString& text : report.lines)
        line(text);
    return report.exitCode;
}

} // namespace

namespace kx::tools {

int codesignTool(const QStringList& arguments)
{
    QString error;
    const auto options = CodesignOptions::parse(arguments, error);
    // The order of the test matters: options may be dereferenced only once it is known to hold a
    // value.
    if (!options || options->paths.isEmpty())
        return usage();
    switch (options->operation) {
    case Operation::Sign: return sign(*options);
    case Operation::Display: return display(*options);
    case Operation::Verify: return verify(*options);
    // Leaves the switch for the usage text below, so a parsed line that names no operation also
    // ends with 2.
    case Operation::None: break;
    }
    return usage();
}

} // namespace kx::tools
