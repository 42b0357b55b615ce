/*
 * Starts the kit and keeps the program-wide values that the start-up fills in. initWithArguments
 * sets the version flags and starts both bridges; a console program stops there, while the GUI
 * goes on to write the given user defaults and then read its switches back from them. The
 * honeycomb setting is not cached but goes to the user defaults on each call.
 */
#include "shared/kit/KitStartup.h"

#include "shared/bridge/Foundation.h"
#include "shared/bridge/FoundationStructures.h"
#include "shared/bridge/ProcessInfo.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/Log.h"
#include "shared/kit/NativeApplication.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/String.h"

namespace Tarnkit {

bool operatingSystemisAtLeastMojave = false;
bool operatingSystemisAtLeastBigSur = false;
bool operatingSystemisAtLeastVentura = false;
bool pinstripesShouldDraw = false;
bool windowBackgroundUseTexture = false;
QString appearanceFunctionSelector;
int menuitemIconSize = 16;
bool useDetailedLogging = false;
int mAppSupportsTabbing = 0;
kx::Variant dragHelper;

namespace {

bool gConsole = false;
const QString kHoneyCombKey = QStringLiteral("windowBackgroundTexture.doNotUseHoneyComb");

// Raises instead of returning null, so callers can use the reference at once; defaults that are
// still nil mean the call came too early.
kx::ns::UserDefaults& standardDefaults()
{
    kx::ns::UserDefaults* defaults = Foundation::NSUserDefaults_standard();
    if (!defaults)
        throw kx::NilObjectException(QStringLiteral("The standard user defaults are nil (the kit has not started)."));
    return *defaults;
}

} // namespace

void setConsoleProgram(bool console)
{
    gConsole = console;
}

bool isConsoleProgram()
{
    return gConsole;
}

void initWithArguments(const std::optional<QList<kx::Pair>>& pairs)
{
    // The thresholds are major times 10000 plus minor times 100: 10.14 is 101400 and 13.0 is
    // 130000. Version 11.0 gives 110000, which passes the 101600 test but not the 130000 one.
    const std::int64_t running = Foundation::versionNumber(Foundation::ProcessInfo::processInfo()->operatingSystemVersion());
    operatingSystemisAtLeastVentura = running >= 130000;
    operatingSystemisAtLeastBigSur = running >= 101600;
    operatingSystemisAtLeastMojave = running >= 101400;

    Foundation::init();
    AppKit::init();
    // setConsoleProgram has to be called before this point to have an effect. Past here a console
    // program's switches and selector keep their initial values.
    if (gConsole)
        return;

    // Written before the switches are read below, so a pair for "drawPinStrips" already counts in
    // this launch.
    if (pairs) {
        kx::ns::UserDefaults& defaults = standardDefaults();
        for (const kx::Pair& pair : *pairs) {
            const QString key = pair.left.toString();
            if (pair.right.isNil())
                defaults.removeObjectForKey(key);
            else if (pair.right.kind() == kx::Variant::Boolean)
                defaults.setBool(pair.right.toBool(), key);
            else if (pair.right.kind() == kx::Variant::String)
                defaults.setObject(kx::ns::String::make(pair.right.toString()), key);
        }
    }

    log(QStringLiteral("- launched version: ") + infoVersionString(application()));

    pinstripesShouldDraw = standardDefaults().boolForKey(QStringLiteral("drawPinStrips"));
    windowBackgroundUseTexture = standardDefaults().boolForKey(QStringLiteral("tarnkit.windowBackground.useTexture"));

    const auto* app = kx::ns::objectCast<const AppKit::Application>(AppKit::NSApplication_sharedApplication());
    if (!app)
        throw kx::NilObjectException(QStringLiteral("The shared application is nil."));
    // The object itself is asked, not the version flag, so the name stored is one it answers to
    // whenever it is "effectiveAppearance".
    appearanceFunctionSelector = app->respondsToSelector(QStringLiteral("effectiveAppearance"))
        ? QStringLiteral("effectiveAppearance")
        : QStringLiteral("appearance");
}

bool operatingSystemIsAtLeastVersion(std::int64_t major, std::int64_t minor, std::int64_t patch)
{
    return Foundation::NSOperatingSystemIsAtLeastVersion(Foundation::ProcessInfo::processInfo()->operatingSystemVersion(),
                                                         major, minor, patch);
}

bool backgroundTextureUseHoneyComb()
{
    kx::ns::UserDefaults& defaults = standardDefaults();
    // boolForKey gives false for a missing key as well as for a stored false, so presence is
    // tested first. Before start-up has set the Big Sur flag, the fallback is false.
    if (!defaults.objectForKey(kHoneyCombKey))
        return operatingSystemisAtLeastBigSur;
    return !defaults.boolForKey(kHoneyCombKey);
}

void setBackgroundTextureUseHoneyComb(bool use)
{
    // Inverted to match the key's negative name: passing false stores true, which the getter turns
    // back into false.
    standardDefaults().setBool(!use, kHoneyCombKey);
}

} // namespace Tarnkit
