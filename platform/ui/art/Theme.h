// The look the user chose in the emulated system settings, and what follows
// from it: light or dark, the accent colour, when scroll bars show, reduced
// motion, increased contrast and differentiation without colour; the named
// system colours for each appearance; the font roles. Qt has no colour-scheme
// API of its own here, so this is the program's only source for all of it.
//
// The settings live in the emulated user defaults (".GlobalPreferences" and
// "com.apple.universalaccess" under ~/Library/Preferences). The theme watches
// those files and reads them again when they change; refresh() does the same
// at once, for tests and for a caller that has just written them. A change
// is signalled, and the application palette follows the system appearance.
//
// A window (or any widget) can be given an appearance of its own by name;
// what it contains then draws in that appearance whatever the system's is.
#pragma once

#include "platform/core/Color.h"

#include <QFileSystemWatcher>
#include <QFont>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kx::ui {

// When scroll bars show ("AppleShowScrollBars").
enum class ScrollBarVisibility { Automatic, WhenScrolling, Always };

// The font roles of the system, and the text styles.
enum class FontRole {
    System,
    SmallSystem,
    Mini,
    Label,
    Menu,
    MenuBar,
    Message,
    Palette,
    TitleBar,
    ToolTips,
    ControlContent,
    LargeTitle,
    Title1,
    Title2,
    Title3,
    Headline,
    Subheadline,
    Body,
    Callout,
    Footnote,
    Caption1,
    Caption2,
};

// What the defaults say, as read.
struct ThemeSettings {
    bool dark = false;
    // -1 graphite, 0 red, 1 orange, 2 yellow, 3 green, 4 blue, 5 purple,
    // 6 pink; none: the default (multicolour, blue).
    std::optional<int> accentColor;
    ScrollBarVisibility showScrollBars = ScrollBarVisibility::Automatic;
    bool reduceMotion = false;
    bool increaseContrast = false;
    bool differentiateWithoutColor = false;

    friend bool operator==(const ThemeSettings&, const ThemeSettings&) = default;
};

class Theme : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kAqua = "NSAppearanceNameAqua";
    static constexpr const char* kDarkAqua = "NSAppearanceNameDarkAqua";
    static constexpr const char* kVibrantLight = "NSAppearanceNameVibrantLight";
    static constexpr const char* kVibrantDark = "NSAppearanceNameVibrantDark";

    static constexpr const char* kFontFamily = "Liberation Sans";

    // The program's one theme. It reads the defaults on first use.
    static Theme& instance();

    // Reads the defaults again (and watches the files of the current home
    // folder); signals what changed. Answers whether anything did.
    bool refresh();

    // The settings and colours may be read from any thread (a worker that
    // colours what it reports); everything else is the main thread's.
    ThemeSettings settings() const;
    // The settings as the user's defaults hold them now, read without the
    // theme (before the application object is made, say).
    static ThemeSettings readSystemSettings();
    bool isDark() const { return settings().dark; }
    bool reduceMotion() const { return settings().reduceMotion; }
    bool increaseContrast() const { return settings().increaseContrast; }
    bool differentiateWithoutColor() const { return settings().differentiateWithoutColor; }
    ScrollBarVisibility showScrollBars() const { return settings().showScrollBars; }
    // Overlay scroll bars unless the user wants them always shown.
    bool prefersOverlayScrollBars() const { return showScrollBars() != ScrollBarVisibility::Always; }

    // The system's appearance name: Aqua or DarkAqua.
    QString systemAppearance() const;
    // The four names above; others are not appearances here.
    static bool isKnownAppearance(const QString& name);
    // "Dark" anywhere in the name.
    static bool isDarkAppearance(const QString& name);
    static bool isVibrantAppearance(const QString& name);

    // Gives a widget an appearance of its own (a known name), or with an empty
    // name lets it follow its parent again. Its palette follows at once and at
    // every later change of the theme.
    void setAppearance(QWidget* widget, const QString& name);
    // The appearance set on the widget itself; empty when it has none.
    static QString appearance(const QWidget* widget);
    // The appearance the widget draws in: its own, else its nearest
    // ancestor's, else the system's.
    QString effectiveAppearance(const QWidget* widget) const;

    // A named system colour ("labelColor", "systemRedColor", …) in an
    // appearance (empty: the system's), with the current accent and contrast.
    // Unknown names answer none.
    std::optional<kx::Color> color(const QString& name, const QString& appearance = {}) const;
    // The application framework's own colours, which follow the appearance:
    // "TextColor", "HighlightColor", "FillColor", "FrameColor",
    // "DisabledTextColor"; none for other names.
    std::optional<kx::Color> frameworkColor(const QString& name, const QString& appearance = {}) const;
    // The lists: "alternatingContentBackgroundColors" and
    // "controlAlternatingRowBackgroundColors"; empty for other names.
    QList<kx::Color> colors(const QString& name, const QString& appearance = {}) const;
    // Every name color() and colors() answer.
    static QStringList colorNames();
    // The accent colour of an AppleAccentColor number (none: the default).
    static kx::Color accentColor(std::optional<int> number, bool dark);

    // The Qt palette of an appearance (empty: the system's).
    QPalette palette(const QString& appearance = {}) const;

    // Sizes are in pixels: a point is a logical pixel here.
    static QFont font(FontRole role);
    static int fontSize(FontRole role);
    // "NSFontTextStyleBody" and its siblings; none for other names.
    static std::optional<FontRole> textStyleNamed(const QString& name);

Q_SIGNALS:
    // Any setting changed (after the more specific signals below).
    void changed();
    // Light or dark, or the accent colour: colours and palettes changed.
    void appearanceChanged();
    // Reduce motion, increase contrast or differentiate without colour.
    void accessibilityDisplayOptionsChanged();
    // When scroll bars show.
    void scrollBarVisibilityChanged();

private:
    Theme();
    void watchFiles();
    void applyPalettes();
    void applyPalette(QWidget* widget);

    bool darkFor(const QString& appearance) const;

    mutable QMutex m_mutex;
    ThemeSettings m_settings;
    bool m_read = false;
    QFileSystemWatcher m_watcher;
    QList<QPointer<QWidget>> m_forced;
};

} // namespace kx::ui
