#include "app/pages/advanced/buildScripts.h"

#include "app/core/services/sharedStrings.h"

#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/TextReplacement.h"

#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/Pair.h"

#include <QLocale>
#include <QRegularExpression>

namespace buildScripts {

namespace {

// The scripts' shell quoting, in the IDE's script language. Its character
// list is what the tests read back to check it.
const char* const kShellEncode[] = {
    "Function shellEncode( inValue as string ) as string",
    "  Dim rChars() as string = array( \"\\\", \" \", chr( 9 ), \"!\", chr( 34 ), \"#\", \"$\", \"&\", \"'\", \"(\", "
    "\")\", \"*\", \",\", \";\", \"<\", \"=\", \">\", \"?\", \"[\", \"]\", \"^\", \"`\", \"{\", \"|\", \"}\", \"~\", "
    "\"-\", \":\" )",
    "  For each cItem as string in rChars",
    "    if instrB( invalue, cItem ) = 0 then continue",
    "    inValue = replaceAll( inValue, cItem, \"\\\" + cItem )",
    "  Next",
    "  return replaceAll( invalue, chr( 10 ), \"'\" + chr( 10 ) + \"'\" )",
    "End Function",
};

QStringList shellEncodeLines()
{
    QStringList lines;
    for (const char* line : kShellEncode)
        lines << QString::fromUtf8(line);
    return lines;
}

// Line feeds go between the lines only, so a script does not end with one unless its last line is
// empty.
QString joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

// Works on its own copy of the text and replaces one occurrence. A tag that is not found leaves
// the text as it was.
QString replaceFirst(QString text, const QString& tag, const QString& value)
{
    const qsizetype at = text.indexOf(tag);
    // Position 0 is a valid hit; -1 means the tag is absent.
    if (at >= 0)
        text.replace(at, tag.size(), value);
    return text;
}

} // namespace

QString buildStepTemplate()
{
    // The first test in the script ends it when App.Description reads "RadoBuildPressed". The
    // other script sets that value around its own buildApp call and wraps the result itself, so
    // without the test an application built that way would be wrapped twice.
    QStringList lines{
        QStringLiteral("// --- Kestrix script <copyRight/>"),
        QStringLiteral("//     Created <date/> with version <version/>"),
        QString(),
        QStringLiteral("// --- Do not run if called from the RadoBuildPressed script"),
        QStringLiteral("if PropertyValue( \"App.Description\" ) = \"RadoBuildPressed\" then return"),
        QString(),
        QStringLiteral("// --- If this script is called before building, notify user"),
        QStringLiteral("if prebuild then print \"This Kestrix Script must go AFTER the build step\""),
        QString(),
        QStringLiteral("// --- If this is other target than the macOS then notify user."),
        QStringLiteral("if currentBuildTargetIsMacOS = false then"),
        QStringLiteral("  print \"This Kestrix Script is for Mac applications only.\""),
        QStringLiteral("  return"),
        QStringLiteral("end if"),
        QString(),
        QStringLiteral("// --- Prepare the options."),
        QStringLiteral("dim options as string = \"-RadoVer \" + Format( RadoVersion, \"0000.00#\" ) + \" \""),
        QStringLiteral("options = options + \"-CFBundleVersion \" + shellEncode( PropertyValue( \"App.MajorVersion\" ) + \".\" + "
                       "PropertyValue( \"App.MinorVersion\" ) + \".\" + _"),
        QStringLiteral("PropertyValue( \"App.BugVersion\" ) + \".\" + PropertyValue( \"App.StageCode\" ) + \".\" + "
                       "PropertyValue( \"App.NonReleaseVersion\" ) ) + \" \""),
        QStringLiteral("// options = options + \"-log \" + shellEncode( \"~/Desktop/\" + currentBuildAppName + \".log\" ) + \" \" "
                       "// --- Disable this line to get logging."),
        QString(),
        QStringLiteral("// --- The following line forces KX4 to use a document next to the project with the file name "
                       "\"App Kit Settings.kx4\""),
        QStringLiteral("// options = options + \"-doc \" + projectParentPath + shellencode( \"App Kit Settings.kx4\" ) + \" \""),
        QString(),
        QStringLiteral("dim appPath as string = currentBuildLocation + \"/\" + shellEncode( currentBuildAppName )"),
        QStringLiteral("if CurrentBuildTargetIsDesktop and right( appPath, 4 ) <> \".app\" then appPath = appPath + \".app\""),
        QString(),
        QStringLiteral("Dim result as string = doShellCommand( \"/Users/Shared/kxhelper \" + options + \" \" + appPath )"),
        QStringLiteral("if result <> \"\" then print \"Unable to Wrap the application \"\"\" + currentBuildAppName + \"\"\".\" + "
                       "endOfLine + endOfLine + result"),
        QString(),
    };
    // The option and path lines above call shellEncode, so the script has to bring the function
    // along.
    lines << shellEncodeLines();
    // Serves the "-doc" option, which is commented out above, and must be present once a user
    // enables that line. It cuts the last path component by its length and keeps the slash:
    // "/Work/App/Main.rado" has 19 characters, less 9 for the name, which leaves "/Work/App/".
    lines << QString() << QStringLiteral("function projectParentPath() as string")
          << QStringLiteral("  Dim projectPath as string = projectShellPath")
          << QStringLiteral("  return left( projectPath, len( projectPath ) - len( nthfield( projectPath, \"/\", "
                            "countfields( projectPath, \"/\" ) ) ) )")
          << QStringLiteral("end function");
    return joined(lines);
}

QString buildPressedTemplate()
{
    // For macOS the script saves App.Description, sets the marker, builds, and restores the old
    // value before it wraps. Restoring later, or not at all, would leave the marker in the
    // project, and the build-step script would then return early on ordinary builds. The
    // architecture starts at a default that a matching case replaces: on macOS 9 stays unless the
    // property is "x64" (16) or "ARM64" (24), and on Linux 18 stays unless it is "x32" (4) or
    // "x64" (17). The Windows and Linux parts build without calling the helper.
    QStringList lines{
        QStringLiteral("// --- Kestrix script <copyRight/>"),
        QStringLiteral("//     Created <date/> with version <version/>"),
        QString(),
        QStringLiteral("if buildMac then // --- If we're building for macOS, use Kestrix to \"Wrap\" the application."),
        QStringLiteral("  Dim oldDescription as string = PropertyValue( \"App.Description\" )"),
        QStringLiteral("  PropertyValue( \"App.Description\" ) = \"RadoBuildPressed\""),
        QStringLiteral("  "),
        QStringLiteral("  // --- Figure out which architecture"),
        QStringLiteral("  Dim currentBuildArchiteture as integer = 9 // --- Universal"),
        QStringLiteral("  select case PropertyValue( \"App.MacArchitecture\" )"),
        QStringLiteral("  case \"x64\""),
        QStringLiteral("    currentBuildArchiteture = 16"),
        QStringLiteral("    "),
        QStringLiteral("  case \"ARM64\""),
        QStringLiteral("    currentBuildArchiteture = 24"),
        QStringLiteral("    "),
        QStringLiteral("  end select"),
        QStringLiteral("  "),
        QStringLiteral("  // --- Tell Rado to build using that architecture."),
        QStringLiteral("  dim appPath as string = buildApp( currentBuildArchiteture, false )"),
        QStringLiteral("  "),
        QStringLiteral("  PropertyValue( \"App.Description\" ) = oldDescription"),
        QStringLiteral("  "),
        QStringLiteral("  // --- Populate the Kestrix \"options\""),
        QStringLiteral("  dim options as string = \"-RadoVer \" + Format( RadoVersion, \"0000.00#\" ) + \" \""),
        QStringLiteral("  options = options + \"-CFBundleVersion \" + shellEncode( PropertyValue( \"App.MajorVersion\" ) + \".\" + "
                       "PropertyValue( \"App.MinorVersion\" ) + \".\" + _"),
        QStringLiteral("  PropertyValue( \"App.BugVersion\" ) + \".\" + PropertyValue( \"App.StageCode\" ) + \".\" + "
                       "PropertyValue( \"App.NonReleaseVersion\" ) ) + \" \""),
        QStringLiteral("options = options + \"-NSHumanReadableCopyright \" + shellEncode( propertyValue( \"App.Copyright\" ) ) + \" \""),
        QStringLiteral("options = options + \"-CFBundleIdentifier \" + shellEncode( PropertyValue( \"App.Application Identifier\" ) ) "
                       "+ \" \""),
        QStringLiteral("options = options + \"-CFBundleShortVersionString \" + shellEncode( propertyValue( \"App.Version\" ) ) + \" \""),
        QStringLiteral("  "),
        QStringLiteral("  // --- Now launch Kestrix."),
        QStringLiteral("  dim result as string = doShellCommand( \"/Users/Shared/kxhelper \" + options + \" \" + appPath )"),
        QStringLiteral("  if result <> \"\" then"),
        QStringLiteral("    print \"Unable to Wrap the application \"\"\" + nthfield( appPath, \"/\", countFields( appPath, \"/\" ) ) "
                       "+ \"\"\".\" + _"),
        QStringLiteral("    endOfLine + endOfLine + result"),
        QStringLiteral("  end if"),
        QStringLiteral("  "),
        QStringLiteral("end if"),
        QString(),
        QStringLiteral("if BuildWin32 then // --- Building for Windows"),
        QStringLiteral("  Dim currentBuildArchiteture as integer = if( PropertyValue( \"App.WindowsArchitecture\" ) = \"x32\", 3, 19 )"),
        QStringLiteral("  dim appPath as string = buildApp( currentBuildArchiteture, false )"),
        QStringLiteral("end if"),
        QString(),
        QStringLiteral("if BuildLinux then // --- Building for Linux"),
        QStringLiteral("  Dim currentBuildArchiteture as integer = 18 // --- arm64"),
        QStringLiteral("  select case PropertyValue(\"App.LinuxArchitecture\")"),
        QStringLiteral("  case \"x32\""),
        QStringLiteral("    currentBuildArchiteture = 4"),
        QStringLiteral("  case \"x64\""),
        QStringLiteral("    currentBuildArchiteture = 17"),
        QStringLiteral("  end select"),
        QStringLiteral("  "),
        QStringLiteral("  dim appPath as string = buildApp( currentBuildArchiteture, false )"),
        QStringLiteral("end if"),
    };
    // The options above need the quoting function the build-step script has.
    lines << QString() << shellEncodeLines();
    return joined(lines);
}

// Takes the moment, notice and version as arguments and reads no clock itself, so a caller can ask
// for a given date. The wording of the stamp still depends on the locale.
QString filled(const QString& templateText, const QString& copyright, const QDateTime& moment, const QString& version)
{
    const kx::DateTime date = kx::DateTime::fromMSecsSinceEpoch(moment.toMSecsSinceEpoch());
    // The stamp is assembled first from a sentence with its own <date> and <time> places. Those
    // have no slash and are not the template's <date/>.
    const QString stamp =
        Tarnkit::replaceMultiple(sharedStrings::kDateTime(), kx::Pair(QStringLiteral("<date>"), Tarnkit::abbreviatedDate(date)),
                                 kx::Pair(QStringLiteral("<time>"), QLocale().toString(moment.time(), QLocale::LongFormat)));
    // The first line of the notice, whichever line end it uses.
    const QString firstLine = copyright.section(QRegularExpression(QStringLiteral("\r\n|\r|\n")), 0, 0);
    // The tag stands in a "//" line of the script, so a second line of the notice would land
    // outside the comment and be read as script code. A notice of "First", a line end and "Second"
    // gives "First"; an empty notice leaves just the words before the tag.
    QString text = replaceFirst(templateText, QStringLiteral("<copyRight/>"), firstLine);
    text = replaceFirst(text, QStringLiteral("<date/>"), stamp);
    return replaceFirst(text, QStringLiteral("<version/>"), version);
}

QString filledNow(const QString& templateText)
{
    // The time is taken from the current kx::Clock and not from Qt's own, so the stamp follows
    // whichever clock is set there. QDateTime turns the milliseconds into local time.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kx::Clock::current().wallMilliseconds());
    return filled(templateText, Tarnkit::infoCopyright(), now, Tarnkit::infoVersionString());
}

// Returns either the command or a sentence saying why there is none. Both are plain strings, so a
// caller cannot tell them apart by type; a command begins with the helper's shell path.
QString shellLine(const ShellInput& input, const QStringList& extraArguments)
{
    // The checks run from the helper to the application, and the first that fails decides the
    // message: with neither a helper nor a document, the helper is reported.
    if (input.helper.isNull() || !input.helper.exists())
        return QStringLiteral("Unable to find the script processor");
    // The document is only required to be there; nothing of it goes into the command.
    if (!input.hasDocument)
        return QStringLiteral("Unable to find the document");
    if (!input.hasSourceApp)
        return QStringLiteral("Please set a source application first and try again.");
    // Kept apart from the next check because a null item has no path to show, while a missing file
    // can be named in the message.
    if (input.application.isNull())
        return QStringLiteral("There was a problem accessing the source application.");
    if (!input.application.exists())
        return QStringLiteral("There source application cannot be found at \"") + input.application.shellPath()
               + QStringLiteral("\".");
    QString line = input.helper.shellPath() + QLatin1Char(' ');
    // The arguments are joined as they stand, with no quoting added, so each has to arrive in the
    // form the shell should read. The test avoids a doubled space when there are none.
    if (!extraArguments.isEmpty())
        line += extraArguments.join(QLatin1Char(' ')) + QLatin1Char(' ');
    // The application comes last, after the options, as in the scripts' own calls of the helper. A
    // helper at /Tools/run with the arguments -a and b and an application at /Apps/X.app gives
    // "/Tools/run -a b /Apps/X.app".
    return line + input.application.shellPath();
}

} // namespace buildScripts
