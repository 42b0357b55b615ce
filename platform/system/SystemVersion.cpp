/*
 * Turns a version text into numbers and a build, and prints them back in the system's style.
 * current reads the environment and falls back to kDefault; both texts go through parse, which
 * fills in a missing build, so versions made here carry one.
 */
#include "platform/system/SystemVersion.h"

#include <QRegularExpression>

namespace kx::system {

namespace {

struct KnownBuild {
    int major, minor, patch;
    const char* build;
};

// Released builds, so version texts look like the real ones for the versions
// tests and users name most.
constexpr KnownBuild kKnownBuilds[] = {
    {10, 10, 5, "14F27"},  {10, 11, 6, "15G31"},  {10, 12, 6, "16G29"},   {10, 13, 6, "17G66"},
    {10, 14, 6, "18G84"},  {10, 15, 7, "19H2"},   {11, 0, 1, "20B29"},    {11, 1, 0, "20C69"},
    {11, 7, 10, "20G1427"}, {12, 0, 1, "21A559"}, {12, 6, 0, "21G115"},   {12, 7, 6, "21H1320"},
    {13, 0, 0, "22A380"},  {13, 4, 0, "22F66"},   {13, 6, 0, "22G120"},   {14, 0, 0, "23A344"},
    {14, 5, 0, "23F79"},   {14, 6, 1, "23G93"},   {15, 0, 0, "24A335"},   {15, 1, 0, "24B83"},
};

QString madeUpBuild(int major, int minor, int patch)
{
    // Darwin's major number, a letter for the minor release, a serial number.
    const int darwin = major >= 11 ? major + 9 : minor + 4;
    // From 11 on the letter follows the minor release, before that the patch: 13.2.1 gives 22C2,
    // 10.14.3 gives 18D1. Numbers past 25 stay at Z.
    const int letterIndex = major >= 11 ? minor : patch;
    const QChar letter = QChar('A' + qBound(0, letterIndex, 25));
    return QString::number(darwin) + letter + QString::number(major >= 11 ? patch + 1 : 1);
}

} // namespace

SystemVersion::SystemVersion(int major, int minor, int patch, QString build)
    : m_major(major), m_minor(minor), m_patch(patch), m_build(std::move(build))
{
}

std::optional<SystemVersion> SystemVersion::parse(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{1,3})(?:\.(\d{1,3}))?(?:\.(\d{1,3}))?\s*(?:\(?\s*(?:Build\s+)?([0-9A-Za-z]+)\s*\)?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // A part left out is an empty capture and counts as 0, so "14" is 14.0.0; three digits at most
    // cannot overflow.
    const int major = match.captured(1).toInt();
    const int minor = match.captured(2).toInt();
    const int patch = match.captured(3).toInt();
    if (major < 10)
        return std::nullopt;
    QString build = match.captured(4);
    // A build in the text is kept as typed. Otherwise all three numbers must match a row: "14.5"
    // finds 23F79, while "14.5.1" finds none and becomes 23F2.
    if (build.isEmpty()) {
        for (const KnownBuild& known : kKnownBuilds) {
            if (known.major == major && known.minor == minor && known.patch == patch)
                build = QString::fromLatin1(known.build);
        }
        if (build.isEmpty())
            build = madeUpBuild(major, minor, patch);
    }
    return SystemVersion(major, minor, patch, build);
}

SystemVersion SystemVersion::current()
{
    const QString configured = qEnvironmentVariable("KX_MACOS_VERSION");
    if (auto version = parse(configured))
        return *version;
    // Dereferenced unchecked, so kDefault must stay a text parse accepts, with a major of at least
    // 10.
    return *parse(QString::fromLatin1(kDefault));
}

QString SystemVersion::productVersion() const
{
    QString text = QString::number(m_major) + '.' + QString::number(m_minor);
    // The minor number stays even when 0: 14.0.0 gives "14.0".
    if (m_patch != 0)
        text += '.' + QString::number(m_patch);
    return text;
}

QString SystemVersion::versionString() const
{
    return QStringLiteral("Version %1 (Build %2)").arg(productVersion(), m_build);
}

} // namespace kx::system
