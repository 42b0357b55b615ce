#include "platform/ui/art/Look.h"

#include "platform/ui/art/MarkFont.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/text/FontFamilies.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QThread>

namespace kx::ui {

namespace {

// Where the Debian package puts them (scripts/setup installs it).
const char* const kFontFolder = "/usr/share/fonts/truetype/liberation2";

// Texts of the system write the vendor's mark as U+F8FF, a private-use
// character that no font here draws; captions write the information sign
// U+24D8, which the UI fonts lack. Every family falls back to the mark font
// first, so both show in every control and picture, whatever its font.
void registerMarkFont()
{
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(kMarkFont), qsizetype(kMarkFontSize));
    if (QFontDatabase::addApplicationFontFromData(data) < 0)
        return;
    const QString mark = QString::fromLatin1(kMarkFontFamily);
    for (const QString& family : QFontDatabase::families())
        if (family != mark && !QFont::substitutes(family).contains(mark))
            QFont::insertSubstitution(family, mark);
    // The system's own families that the program names but this machine
    // lacks: each falls back to its stand-in, then the mark font, so the mark
    // does not come from whatever other font covers the private-use area
    // (icon fonts do).
    for (const text::StandIn& entry : text::standIns()) {
        const QString family = QString::fromLatin1(entry.family);
        if (QFont::substitutes(family).contains(mark))
            continue;
        QFont::insertSubstitutions(family, {QString::fromLatin1(entry.standIn), mark});
    }
}

// Fusion draws check boxes and radio buttons filled with the text background
// and framed a shade darker than the window: on a dark window both are
// nearly black, and an unchecked box cannot be seen. On dark palettes they
// are drawn as the system draws them there: filled with the button colour,
// framed in a grey that stands out of the window.
class LookStyle : public QProxyStyle {
public:
    explicit LookStyle(QStyle* base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (option && (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton)
            && option->palette.color(QPalette::Window).lightness() < 128) {
            auto draw = [&](auto lit) {
                // Fusion frames the indicator in the window colour darkened by 140 %.
                lit.palette.setColor(QPalette::Window, QColor(0x9A, 0x9A, 0x9A));
                lit.palette.setColor(QPalette::Base, option->palette.color(QPalette::Button));
                QProxyStyle::drawPrimitive(element, &lit, painter, widget);
            };
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
                draw(*button);
            else
                draw(*option);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // Fusion fills a scroll bar's knob with the button colour, which is
    // white on light palettes: a white knob on a light track. The knob is
    // drawn as the system draws it instead, a rounded bar of the text colour
    // at part strength (black on light, white on dark), over what Fusion
    // draws of the rest.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider*>(option) : nullptr;
        if (!bar || !(bar->subControls & SC_ScrollBarSlider)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        QStyleOptionSlider rest(*bar);
        rest.subControls &= ~SC_ScrollBarSlider;
        if (rest.subControls)
            QProxyStyle::drawComplexControl(control, &rest, painter, widget);
        if (bar->minimum == bar->maximum)
            return;
        const QRect slot = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        if (slot.isEmpty())
            return;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        // Inset across the bar, as the system's knob leaves a margin round it.
        const int across = horizontal ? slot.height() : slot.width();
        const int inset = std::clamp(across / 5, 1, 3);
        const QRectF knob = QRectF(slot).adjusted(horizontal ? 1 : inset, horizontal ? inset : 1, horizontal ? -1 : -inset,
                                                  horizontal ? -inset : -1);
        const bool dark = bar->palette.color(QPalette::Window).lightness() < 128;
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
        QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
        ink.setAlphaF(active ? 0.6 : 0.45);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        const double radius = (horizontal ? knob.height() : knob.width()) / 2;
        painter->drawRoundedRect(knob, radius, radius);
        painter->restore();
    }
};

} // namespace

bool registerFonts()
{
    static bool registered = false;
    // The font database belongs to the main thread.
    const bool mainThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (!registered && mainThread) {
        registered = true;
        const QDir folder(QString::fromLatin1(kFontFolder));
        for (const QString& file : folder.entryList({QStringLiteral("LiberationSans*.ttf"), QStringLiteral("LiberationMono*.ttf")}, QDir::Files))
            QFontDatabase::addApplicationFont(folder.filePath(file));
        registerMarkFont();
    }
    return QFontDatabase::hasFamily(QString::fromLatin1(Theme::kFontFamily));
}

void installLook(QApplication& application)
{
    // Style, font and palette go on once per application object; a later call
    // only reads the theme again (the theme sets the palette when it changes).
    static QApplication* installedOn = nullptr;
    Theme& theme = Theme::instance();
    if (installedOn == &application) {
        // Another home folder may hold other settings than the last one read.
        theme.refresh();
        return;
    }
    installedOn = &application;
    registerFonts();
    if (!dynamic_cast<LookStyle*>(QApplication::style())) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(new LookStyle(fusion));
    }
    application.setFont(Theme::font(FontRole::System));
    theme.refresh();
    QApplication::setPalette(theme.palette());
}

} // namespace kx::ui
