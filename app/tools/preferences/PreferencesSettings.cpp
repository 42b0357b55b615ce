// The preferences window's switches and publisher texts: each switch's
// setting (reached through its owner, which alone knows the key), the sense
// of the box against it and how its change handler is kept from writing
// while the window loads it; the publisher fields' keys; and the bus
// listener that keeps the open window's fields current.
#include "app/tools/preferences/Preferences.h"

#include "app/tools/preferences/PreferencesShell.h"

#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/progress/jobs/workplace.h"

#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/TemplateStrings.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/CheckBox.h"

namespace {

// Fetched anew at each use, so the readers and writers below go to the same standard store.
kx::ns::UserDefaults& defaults()
{
    return kx::ns::UserDefaults::standard();
}

// The returned function keeps the bare pointer and decodes it as UTF-8 on each call. The switch
// table holds it until the program ends, so pass string literals, not the data of a temporary.
std::function<QString()> text(const char* value)
{
    return [value] { return QString::fromUtf8(value); };
}

// The key is kept as a pointer, as in text(), and read only when the function runs, so a box
// loaded later shows the value stored by then.
std::function<bool()> storedBool(const char* key)
{
    return [key] { return defaults().boolForKey(QString::fromLatin1(key)); };
}

std::function<void(bool)> storeBool(const char* key)
{
    return [key](bool value) { (void)defaults().setBool(value, QString::fromLatin1(key)); };
}

// Each row lists, in order: control name, caption, help text, the guardedByUpdating flag, load,
// store, enabledAfterLoad and after. An empty caption, enabledAfterLoad or after is skipped by the
// handlers; load and store are called without a test, so a row must give both.
std::vector<Preferences::switchRow> makeSwitches()
{
    std::vector<Preferences::switchRow> t;
    // Guarded by `updating`, loaded by the window's Open.
    t.push_back({"moreDetailedLogging", text("More detailed logging"), {}, true, [] { return workplace::logSigningCommands(); },
                 [](bool v) { workplace::setLogSigningCommands(v); }, {}, {}});
    // The box has the opposite sense of the setting: ignore = true shows it unticked, and ticking
    // it stores ignore = false. When the shell has filled neither slot the box loads ticked and a
    // change stores nothing.
    t.push_back({"XcodeToolCheckOnLaunch", text("Quick tool check on launch"), {}, true,
                 [] {
                     const auto& ignore = PreferencesShell::instance().quickToolCheckIgnore;
                     return !(ignore && ignore());
                 },
                 [](bool v) {
                     if (const auto& set = PreferencesShell::instance().setQuickToolCheckIgnore)
                         set(!v);
                 },
                 {}, {}});
    // Inverted in both directions: a stored dontClearProgress of true loads as unticked, and
    // ticking the box stores false.
    t.push_back({"clearProgressWhenWrapping", text("Clear progress when wrapping"), {}, true,
                 [] { return !workplace::dontClearProgress(); }, [](bool v) { workplace::setDontClearProgress(!v); }, {}, {}});
    t.push_back({"UITintSidebar", text("Tint the sidebar of the active window"),
                 [] {
                     return QStringLiteral("When enabled the sidebar is no longer transparent and is tinted to match the "
                                           "accent color in System Preferences, for the active window.\r\rMaking it easier "
                                           "to determine which is the active window.");
                 },
                 true, [] { return TWSidebar::tintSidebar(); }, [](bool v) { TWSidebar::setTintSidebar(v); }, {}, {}});
    // Guarded by being disabled while their own open step loads them.
    t.push_back({"UIDrawPinstripes", text("Use Honeycomb background for Windows"), {}, false,
                 [] { return Tarnkit::backgroundTextureUseHoneyComb(); },
                 [](bool v) { Tarnkit::setBackgroundTextureUseHoneyComb(v); }, {},
                 [](Preferences&, bool) { Preferences::repaintAllWindows(); }});
    // After the store, the new value is broadcast first and then this window's own toolbar icons
    // are refreshed.
    t.push_back({"UIUseFullColorIcons", [] { return templateStrings::kPrefsUIUseFullColorIconsLabel(); },
                 [] { return templateStrings::kPrefsUIUseFullColorIconsHelpTag(); }, false,
                 [] { return Tarnkit::fullColorIconsUsersChoice(); }, storeBool("Tarnkit.fullColorIconsUse"), {},
                 [](Preferences& w, bool v) {
                     twNotificationCenter::send(Preferences::kFullColorIcons, kx::Variant(v));
                     w.updateToolbarIcons();
                 }});
    // The two overloads share a name: without an argument it reads the setting, with one it writes
    // it. The box is disabled while the system itself has animation off, and reduceMotionChanged
    // applies the same test when that changes with the window open.
    t.push_back({"UIDisableAnimation",
                 [] {
                     return QStringLiteral("Disable animation for <appName/>")
                         .replace(QStringLiteral("<appName/>"), Tarnkit::infoLocalizedAppName());
                 },
                 {}, false, [] { return Tarnkit::animationDisabledForApplication(); },
                 [](bool v) { Tarnkit::animationDisabledForApplication(v); },
                 [] { return !Tarnkit::animationDisabledSystemWise(); }, {}});
    t.push_back({"UIDisableWallPaperTinting", [] { return templateStrings::kPrefsUIDisableWallpaperTintingLabel(); },
                 [] { return templateStrings::kPrefsUIDisableWallpaperTintingHelpTag(); }, false,
                 [] { return TWWallpaperConcealer::concealmentActive(); },
                 [](bool v) { TWWallpaperConcealer::concealmentActive(v); },
                 [] { return Tarnkit::operatingSystemisAtLeastBigSur; }, {}});
    t.push_back({"disableWindowRestoration", text("Disable Window Restoration"), {}, false,
                 storedBool("overrideDisableWindowRestoration"), storeBool("overrideDisableWindowRestoration"), {}, {}});
    return t;
}

// An empty text removes the tag while the box can be used; the explanation appears only while the
// box is disabled.
QString reduceMotionTooltip(bool enabled)
{
    return enabled ? QString() : templateStrings::kPrefsUIDisableAnimationHelpTag();
}

} // namespace

// Built on the first call and then kept unchanged, so the row references that switchNamed hands
// out stay valid.
const std::vector<Preferences::switchRow>& Preferences::switchTable()
{
    static const std::vector<switchRow> table = makeSwitches();
    return table;
}

// The match is exact, letter case included. A check box wired to switch_Open or switch_Action must
// therefore bear the name of a row, or the handler throws.
const Preferences::switchRow& Preferences::switchNamed(const QString& name)
{
    for (const switchRow& row : switchTable())
        if (name == QLatin1String(row.name))
            return row;
    throw kx::NilObjectException(QStringLiteral("Preferences has no switch ") + name);
}

// The columns are field name, label, hint and defaults key. The load and save loops take only the
// field name from here; the key they use is the tag of the field itself.
const std::vector<Preferences::publisherRow>& Preferences::publisherTable()
{
    static const std::vector<publisherRow> table{
        {"publisherName", "Name", "Your name or company name", "defaultPublisherInformation.name"},
        {"publisherURL", "Main Website", "The home page of your main website", "defaultPublisherInformation.url"},
        {"publisherSupportSite", "Support Site", "The main support section of your site", "defaultPublisherInformation.supportSite"},
        {"publisherSupportemail", "Support e-mail", "An e-mail address that customers can use to contact support",
         "defaultPublisherInformation.supportEmail"},
    };
    return table;
}

// ---- the switches

void Preferences::switch_Open(kx::ui::CheckBox& box)
{
    const switchRow& row = switchNamed(box.name());
    // Disabled before the caption and value are set: if setValue raises the change handler,
    // switch_Action sees a disabled box and writes nothing back. Rows guarded by `updating` don't
    // get this protection, so their caller must hold that flag during the load.
    box.setEnabled(false);
    if (row.caption)
        box.setCaption(row.caption());
    box.setValue(row.load());
    // A row without enabledAfterLoad ends up enabled. This must come after setValue, since
    // enabling the box also lifts the write guard.
    const bool enabled = !row.enabledAfterLoad || row.enabledAfterLoad();
    box.setEnabled(enabled);
    if (box.name() == QLatin1String("UIDisableAnimation"))
        box.setHelpTag(reduceMotionTooltip(enabled));
}

void Preferences::switch_Action(kx::ui::CheckBox& box)
{
    const switchRow& row = switchNamed(box.name());
    // Each row has one guard. UITintSidebar is ignored while `updating` is set, whatever its
    // enabled state; UIDrawPinstripes is ignored while its box is disabled, whatever `updating`
    // says.
    if (row.guardedByUpdating ? updating : !box.enabled())
        return;
    // Stored before the follow-up runs, so a repaint or a listener that reads the setting finds
    // the new value.
    row.store(box.value());
    if (row.after)
        row.after(*this, box.value());
}

void Preferences::repaintAllWindows()
{
    // The count is read again on each turn and an empty slot is skipped, so a change in the window
    // list during the loop is tolerated.
    for (int i = 0; i < kx::ui::Window::windowCount(); ++i)
        if (kx::ui::Window* window = kx::ui::Window::windowAt(i))
            window->Refresh();
}

// Only the enabled state and the help tag follow the system; the tick and the stored choice are
// left alone, so the user's own setting returns when the system's is switched off.
void Preferences::reduceMotionChanged()
{
    kx::ui::CheckBox& box = checkBox(QStringLiteral("UIDisableAnimation"));
    const bool enabled = !Tarnkit::animationDisabledSystemWise();
    box.setEnabled(enabled);
    box.setHelpTag(reduceMotionTooltip(enabled));
}

// ---- the publisher texts

void Preferences::loadPublisherFields()
{
    for (const publisherRow& row : publisherTable()) {
        textFieldWithTag& field = publisherField(row.name);
        // The text is replaced even if the user has typed something that was not yet saved.
        field.setText(defaults().stringForKey(field.tag));
    }
}

// Writes only the fields that differ from the store, so saving an untouched window changes nothing
// in the defaults.
void Preferences::savePublisherFields()
{
    // Compared exactly: a change of letter case is a change.
    for (const publisherRow& row : publisherTable()) {
        textFieldWithTag& field = publisherField(row.name);
        if (field.text() != defaults().stringForKey(field.tag))
            (void)defaults().setString(field.text(), field.tag);
    }
}

// ---- the bus

void Preferences::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant&)
{
    // The message may carry the new folder, which is then shown directly; without a usable file
    // item the location is looked up again.
    if (name == kDataFolderMoved) {
        if (value.isFileItem() && !value.toFileItem().isNull())
            dataPath().setText(value.toFileItem().nativePath());
        else
            displayCurrentLocation();
    } else if (name == kPublisherDefaultsUpdated) {
        // Held over the reload so that handlers which test the flag take the new texts as loaded
        // rather than typed.
        updating = true;
        loadPublisherFields();
        updating = false;
    } else if (name == kAccountChanged || name == kAccountCreated) {
        updateAccountList();
    } else if (name == kDisplayOptionsChanged) {
        reduceMotionChanged();
    }
}
