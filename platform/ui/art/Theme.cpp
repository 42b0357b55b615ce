/*
 * Reads two domains of the user defaults into one settings value, keeps it under a mutex and
 * compares it with the previous one to decide which palettes to renew and which signals to send.
 * The first use of the shared object and each report of the file watcher lead to the same refresh,
 * which also sets the watches anew. Colours and palettes are not stored: they are computed on
 * request from a copy of the settings and an appearance name. A widget with its own appearance
 * carries the name as a property and is also listed, so that its palette can be renewed when the
 * look changes.
 */
#include "platform/ui/art/Theme.h"

#include "platform/ui/art/QtColor.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/SystemColors.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace kx::ui {

namespace {

// Both domain names also serve as file names: watchFiles() adds ".plist" to them.
const QString kGlobalDomain = QStringLiteral(".GlobalPreferences");
const QString kAccessDomain = QStringLiteral("com.apple.universalaccess");
// Dynamic property that holds a widget's own appearance name. A widget without it follows its
// ancestors.
const char* const kAppearanceProperty = "kxAppearance";

ns::Ref<ns::Object> value(const ns::Dictionary& domain, const QString& key)
{
    return domain.objectForKey(key);
}

// A missing key and a value that is not a string both give an empty text, so callers cannot tell
// the two apart.
QString textValue(const ns::Dictionary& domain, const QString& key)
{
    if (auto text = ns::refCast<ns::String>(value(domain, key)))
        return text->value();
    return {};
}

// Numbers by value; texts as the defaults tool would have written them.
std::optional<qint64> integerValue(const ns::Dictionary& domain, const QString& key)
{
    const auto object = value(domain, key);
    if (auto number = ns::refCast<ns::Number>(object))
        return number->integerValue();
    if (auto text = ns::refCast<ns::String>(object)) {
        bool ok = false;
        // The whole text must be a decimal number: " 4 " reads as 4, while "4x" or an empty text
        // gives none.
        const qint64 parsed = text->value().trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

// A missing key counts as false, and so does a value that is neither a number nor a string.
bool boolValue(const ns::Dictionary& domain, const QString& key)
{
    const auto object = value(domain, key);
    if (auto number = ns::refCast<ns::Number>(object))
        return number->boolValue();
    if (auto text = ns::refCast<ns::String>(object)) {
        const QString t = text->value().trimmed();
        // Text that is no number converts to 0, so "NO" and unknown words are false, while "1" or
        // any other non-zero number is true.
        return t.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.toLongLong() != 0;
    }
    return false;
}

// Starts from the defaults of ThemeSettings and overwrites only what the domains state in a usable
// form. It touches no Theme member, which is why readSystemSettings() can use it without creating
// the theme.
ThemeSettings readSettings()
{
    ThemeSettings settings;
    const auto global = ns::UserDefaults::persistentDomainForName(kGlobalDomain);
    const auto access = ns::UserDefaults::persistentDomainForName(kAccessDomain);

    // Only "Dark" switches; anything else (or nothing) is the light look.
    settings.dark = textValue(*global, QStringLiteral("AppleInterfaceStyle")).compare(QLatin1String("Dark"), Qt::CaseInsensitive) == 0;
    // A number outside −1…6 is not a colour the system offers: the default.
    if (const auto accent = integerValue(*global, QStringLiteral("AppleAccentColor")); accent && *accent >= -1 && *accent <= 6)
        settings.accentColor = int(*accent);
    // Compared with case, unlike the interface style above; other texts leave the value at
    // Automatic.
    const QString scrollBars = textValue(*global, QStringLiteral("AppleShowScrollBars"));
    if (scrollBars == QLatin1String("Always"))
        settings.showScrollBars = ScrollBarVisibility::Always;
    else if (scrollBars == QLatin1String("WhenScrolling"))
        settings.showScrollBars = ScrollBarVisibility::WhenScrolling;
    settings.reduceMotion = boolValue(*access, QStringLiteral("reduceMotion"));
    settings.increaseContrast = boolValue(*access, QStringLiteral("increaseContrast"));
    settings.differentiateWithoutColor = boolValue(*access, QStringLiteral("differentiateWithoutColor"));
    return settings;
}

// The switch has no default label, so a compiler can warn when a new role lacks a size. The return
// after it serves only values outside the enumeration.
int pixelSize(FontRole role)
{
    switch (role) {
    case FontRole::System: return 13;
    case FontRole::SmallSystem: return 11;
    case FontRole::Mini: return 9;
    case FontRole::Label: return 10;
    case FontRole::Menu: return 13;
    case FontRole::MenuBar: return 13;
    case FontRole::Message: return 13;
    case FontRole::Palette: return 11;
    case FontRole::TitleBar: return 13;
    case FontRole::ToolTips: return 11;
    case FontRole::ControlContent: return 13;
    case FontRole::LargeTitle: return 26;
    case FontRole::Title1: return 22;
    case FontRole::Title2: return 17;
    case FontRole::Title3: return 15;
    case FontRole::Headline: return 13;
    case FontRole::Subheadline: return 11;
    case FontRole::Body: return 13;
    case FontRole::Callout: return 12;
    case FontRole::Footnote: return 10;
    case FontRole::Caption1: return 10;
    case FontRole::Caption2: return 10;
    }
    return 13;
}

QFont::Weight weight(FontRole role)
{
    switch (role) {
    case FontRole::TitleBar:
    case FontRole::Headline:
        return QFont::Bold;
    case FontRole::Caption2:
        return QFont::Medium;
    default:
        return QFont::Normal;
    }
}

} // namespace

// The object is never deleted, so it does not depend on the order of destruction at exit. The
// first read happens after construction: if applying the palettes leads back here, the object
// exists and m_read is already set, so the read does not start over.
Theme& Theme::instance()
{
    static Theme* theme = new Theme;
    if (!theme->m_read)
        theme->refresh();
    return *theme;
}

// Only connects the watcher. Nothing is watched until the first refresh() calls watchFiles().
Theme::Theme()
{
    // A settings file is replaced as a whole when written, which ends the
    // watch on the old file: the folder's change brings the new one.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { refresh(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { refresh(); });
}

// Returns a copy made under the lock, so a reader on another thread gets values that belong
// together even while refresh() replaces them.
ThemeSettings Theme::settings() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings;
}

// An empty name means the system's look. For other names only the word "Dark" counts, so an
// unknown name without it is treated as light.
bool Theme::darkFor(const QString& appearance) const
{
    return appearance.isEmpty() ? isDark() : isDarkAppearance(appearance);
}

ThemeSettings Theme::readSystemSettings()
{
    return readSettings();
}

bool Theme::refresh()
{
    const ThemeSettings now = readSettings();
    ThemeSettings before;
    bool first = false;
    {
        // The lock covers the exchange only. The mutex is not recursive, and both applyPalettes()
        // and slots that ask for settings take it again, so holding it further down would
        // deadlock.
        QMutexLocker lock(&m_mutex);
        before = m_settings;
        first = !m_read;
        m_settings = now;
        m_read = true;
    }
    // Done before the early return, since a file that was replaced with equal content still needs
    // a new watch.
    watchFiles();
    if (!first && before == now)
        return false;

    // Increased contrast counts here and in the next group, because it changes the colours and is
    // an accessibility option too; a change of it sends both signals. The first read always counts
    // as a new look, so the palettes are set even when the settings equal the defaults.
    const bool looks = first || before.dark != now.dark || before.accentColor != now.accentColor
        || before.increaseContrast != now.increaseContrast;
    const bool access = before.reduceMotion != now.reduceMotion || before.increaseContrast != now.increaseContrast
        || before.differentiateWithoutColor != now.differentiateWithoutColor;
    const bool scrollBars = before.showScrollBars != now.showScrollBars;
    // Palettes come before the signals, so that a slot already finds the new ones in place.
    if (looks)
        applyPalettes();
    // The first read has no earlier state to compare with, so it reports a change but sends no
    // signal.
    if (first)
        return true;
    if (looks)
        Q_EMIT appearanceChanged();
    if (access)
        Q_EMIT accessibilityDisplayOptionsChanged();
    if (scrollBars)
        Q_EMIT scrollBarVisibilityChanged();
    Q_EMIT changed();
    return true;
}

// Drops all watches and builds them again, which avoids stale paths when the preferences folder
// has moved and picks up files created since the last call.
void Theme::watchFiles()
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());

    // Watched by path, so only when the folder is no link of someone's.
    if (!ns::UserDefaults::preferencesFolderUsable())
        return;
    const QString folder = ns::UserDefaults::preferencesFolder();
    for (const QString& domain : {kGlobalDomain, kAccessDomain}) {
        // A file that does not exist yet cannot be watched; its creation shows up as a change of
        // the folder, which is watched below.
        const QString file = folder + u'/' + domain + QStringLiteral(".plist");
        if (QFileInfo::exists(file))
            m_watcher.addPath(file);
    }
    // The nearest folder that exists, so that the settings folder's own
    // creation is seen too.
    QString watched = folder;
    // Climbs until a folder exists: without ~/Library/Preferences it tries ~/Library, then the
    // home folder. Once the missing folder is created, the refresh moves the watch down to it. The
    // climb ends at the root, which is not watched.
    while (!watched.isEmpty() && !QFileInfo(watched).isDir() && watched != QLatin1String("/"))
        watched = QFileInfo(watched).path();
    if (QFileInfo(watched).isDir() && watched != QLatin1String("/"))
        m_watcher.addPath(watched);
}

QString Theme::systemAppearance() const
{
    return QString::fromLatin1(isDark() ? kDarkAqua : kAqua);
}

bool Theme::isKnownAppearance(const QString& name)
{
    return name == QLatin1String(kAqua) || name == QLatin1String(kDarkAqua) || name == QLatin1String(kVibrantLight)
        || name == QLatin1String(kVibrantDark);
}

// The match heeds case and covers both DarkAqua and VibrantDark.
bool Theme::isDarkAppearance(const QString& name)
{
    return name.contains(QLatin1String("Dark"));
}

bool Theme::isVibrantAppearance(const QString& name)
{
    return name.contains(QLatin1String("Vibrant"));
}

void Theme::setAppearance(QWidget* widget, const QString& name)
{
    if (!widget)
        return;
    if (name.isEmpty()) {
        // Setting an invalid QVariant removes a dynamic property, so appearance() is empty again.
        widget->setProperty(kAppearanceProperty, QVariant());
        m_forced.removeAll(QPointer<QWidget>(widget));
        // A default palette resolves nothing: the widget inherits again.
        widget->setPalette(QPalette());
        return;
    }
    // An unknown name leaves the widget as it was, including an appearance given earlier.
    if (!isKnownAppearance(name))
        return;
    widget->setProperty(kAppearanceProperty, name);
    // Keeps one entry per widget, however often its appearance is switched.
    if (!m_forced.contains(QPointer<QWidget>(widget)))
        m_forced.append(widget);
    // Must follow the setting of the property, from which applyPalette() takes the name.
    applyPalette(widget);
}

QString Theme::appearance(const QWidget* widget)
{
    return widget ? widget->property(kAppearanceProperty).toString() : QString();
}

QString Theme::effectiveAppearance(const QWidget* widget) const
{
    // The walk does not stop at windows: a dialog with a parent widget takes over an appearance
    // set on that parent or further up.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString own = appearance(w);
        if (!own.isEmpty())
            return own;
    }
    return systemAppearance();
}

// The appearance only decides between light and dark; accent and contrast come from the system
// settings even for a widget with its own appearance.
std::optional<kx::Color> Theme::color(const QString& name, const QString& appearance) const
{
    const ThemeSettings now = settings();
    return SystemColors::color(name, {darkFor(appearance), now.accentColor, now.increaseContrast});
}

std::optional<kx::Color> Theme::frameworkColor(const QString& name, const QString& appearance) const
{
    const ThemeSettings now = settings();
    return SystemColors::frameworkColor(name, {darkFor(appearance), now.accentColor, now.increaseContrast});
}

QList<kx::Color> Theme::colors(const QString& name, const QString& appearance) const
{
    const ThemeSettings now = settings();
    return SystemColors::colors(name, {darkFor(appearance), now.accentColor, now.increaseContrast});
}

QStringList Theme::colorNames()
{
    return SystemColors::names();
}

kx::Color Theme::accentColor(std::optional<int> number, bool dark)
{
    return SystemColors::accent(number, dark);
}

QPalette Theme::palette(const QString& appearance) const
{
    const ThemeSettings now = settings();
    return SystemColors::palette({darkFor(appearance), now.accentColor, now.increaseContrast});
}

void Theme::applyPalettes()
{
    // With no application object, or one without widgets, there is no application palette to set,
    // and the cast gives null.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(palette());
    // A QPointer becomes null when its widget is deleted, so removing the null entries clears out
    // the dead widgets.
    m_forced.removeAll(QPointer<QWidget>());
    // These widgets have explicit palettes that a new application palette does not replace, so
    // each is set again. The const view keeps the loop from detaching the list.
    for (const QPointer<QWidget>& widget : std::as_const(m_forced))
        applyPalette(widget);
}

void Theme::applyPalette(QWidget* widget)
{
    // The name comes from the widget's own property, not from its ancestors; an empty one would
    // yield the system's palette.
    if (widget)
        widget->setPalette(palette(appearance(widget)));
}

QFont Theme::font(FontRole role)
{
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPixelSize(pixelSize(role));
    font.setWeight(weight(role));
    return font;
}

int Theme::fontSize(FontRole role)
{
    return pixelSize(role);
}

// Only the text styles have names here; roles such as Menu or ToolTips cannot be reached this way.
// The list is built on the first call and then reused, and names must match exactly.
std::optional<FontRole> Theme::textStyleNamed(const QString& name)
{
    static const QList<std::pair<QString, FontRole>> styles = {
        {QStringLiteral("NSFontTextStyleLargeTitle"), FontRole::LargeTitle},
        {QStringLiteral("NSFontTextStyleTitle1"), FontRole::Title1},
        {QStringLiteral("NSFontTextStyleTitle2"), FontRole::Title2},
        {QStringLiteral("NSFontTextStyleTitle3"), FontRole::Title3},
        {QStringLiteral("NSFontTextStyleHeadline"), FontRole::Headline},
        {QStringLiteral("NSFontTextStyleSubheadline"), FontRole::Subheadline},
        {QStringLiteral("NSFontTextStyleBody"), FontRole::Body},
        {QStringLiteral("NSFontTextStyleCallout"), FontRole::Callout},
        {QStringLiteral("NSFontTextStyleFootnote"), FontRole::Footnote},
        {QStringLiteral("NSFontTextStyleCaption1"), FontRole::Caption1},
        {QStringLiteral("NSFontTextStyleCaption2"), FontRole::Caption2},
    };
    for (const auto& [styleName, role] : styles) {
        if (styleName == name)
            return role;
    }
    return std::nullopt;
}

} // namespace kx::ui
