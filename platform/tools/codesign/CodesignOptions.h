// The codesign command line as our programs pass it: every argument as the
// shell split it. Short options may be clustered ("-dvvv", "-fs NAME"); long
// options take their value after "=" or as the next argument. A lone "-v"
// without another operation asks for verification, as the real tool reads it;
// further "-v"s raise the verbosity.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kx::tools::codesign {

enum class Operation { None, Sign, Display, Verify };

struct CodesignOptions {
    Operation operation = Operation::None;
    int verbosity = 0;
    QString identity;                      // -s; "-" for ad hoc
    bool force = false;
    QStringList flagNames;                 // -o, split at commas
    std::optional<QString> identifier;     // -i
    std::optional<QString> prefix;
    bool dryRun = false;
    bool continueAfterFailure = false;
    std::optional<QString> timestamp;      // "" for --timestamp, "none", or a server
    std::optional<QString> entitlements;
    std::optional<QString> runtimeVersion;
    bool deep = false;
    bool strict = false;
    // -r: "-" with display prints them; with sign "=text" or a file's path.
    std::optional<QString> requirementsOutput;
    std::optional<QString> testRequirement;      // -R with verify: "=text" or a file's path
    QStringList paths;

    // nullopt with `error` set (the offending argument) when the line is not one we take.
    static std::optional<CodesignOptions> parse(const QStringList& arguments, QString& error);
};

// The real tool's usage text.
QString usageText();

} // namespace kx::tools::codesign
