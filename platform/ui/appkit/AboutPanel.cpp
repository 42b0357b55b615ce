/*
 * Builds the controls of a fixed-width window once and refills them for each call. orderFront
 * shows the shared instance and then passes the options to fill, which converts them to texts and
 * pictures and ends in layOut, where the controls are stacked and the window gets the height they
 * need.
 */
#include "platform/ui/appkit/AboutPanel.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/ui/appkit/NSAttributedString.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>

namespace kx::ui::appkit {

namespace {

constexpr int kWidth = 284;
// The margin applies on both sides, which leaves 284 - 2 * 20 = 244 for the texts.
constexpr int kMargin = 20;
constexpr int kIconSize = 64;
constexpr int kCreditsHeight = 120;
constexpr int kLineHeight = 14;

// Reads a text option given either as a string object of the run-time or as a plain variant. A
// missing option is an invalid variant and gives an empty text.
QString textOf(const QVariant& value)
{
    if (auto* text = dynamic_cast<kx::ns::String*>(kx::ns::objectFromValue(value)))
        return text->value();
    return value.toString();
}

// The picture of the "ApplicationIcon" option; the generic application icon
// for none or anything that is no image.
QImage iconImage(const QVariant& value)
{
    QImage image = value.isValid() ? imageOfValue(value) : QImage();
    // If there is no generic icon either, the null image is returned and fill clears the icon.
    if (image.isNull()) {
        if (NSImage* generic = NSImage::named(QStringLiteral("NSApplicationIcon")))
            image = generic->rendered(2.0);
    }
    return image;
}

// Labels show a doubled ampersand as one; the panel shows the texts as given.
QString asGiven(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

AboutPanel::AboutPanel() : Window(Type::Document)
{
    setTitle(QString());
    setResizeable(false);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setFullScreenButton(false);

    // addControl takes ownership and hands back a plain pointer, so the members are only borrowed
    // from the window.
    m_icon = addControl(std::make_unique<ImageWell>());
    m_icon->setName(QStringLiteral("icon"));
    m_icon->setFrameStyle(ImageWell::FrameNone);
    m_icon->setImageScaling(ImageWell::ScaleProportionallyUpOrDown);

    m_name = addControl(std::make_unique<Label>());
    m_name->setName(QStringLiteral("name"));
    m_name->setBold(true);
    m_name->setFontSize(14);
    m_name->setTextAlign(kx::ui::TextAlign::Center);

    m_version = addControl(std::make_unique<Label>());
    m_version->setName(QStringLiteral("version"));
    m_version->setFontName(QStringLiteral("SmallSystem"));
    m_version->setTextAlign(kx::ui::TextAlign::Center);
    m_version->setSelectable(true);

    m_credits = addControl(std::make_unique<TextArea>());
    m_credits->setName(QStringLiteral("credits"));
    m_credits->setStyled(true);
    m_credits->setReadOnly(true);
    m_credits->setHasBorder(false);
    m_credits->setScrollbarVertical(true);

    m_copyright = addControl(std::make_unique<Label>());
    m_copyright->setName(QStringLiteral("copyright"));
    m_copyright->setFontName(QStringLiteral("SmallSystem"));
    m_copyright->setTextAlign(kx::ui::TextAlign::Center);
    m_copyright->setMultiline(true);

    layOut(false, 1);
}

AboutPanel& AboutPanel::orderFront(const QVariantMap& options)
{
    AboutPanel& panel = Window::implicitInstance<AboutPanel>();
    // Shown first: the credits go into the text view, which exists once the
    // window is open.
    panel.Show();
    panel.fill(options);
    return panel;
}

AboutPanel* AboutPanel::shown()
{
    // Checked first because implicitInstance makes the panel when there is none, and asking
    // whether it is open must not do that.
    if (!Window::hasImplicitInstance<AboutPanel>())
        return nullptr;
    AboutPanel& panel = Window::implicitInstance<AboutPanel>();
    return panel.isOpen() ? &panel : nullptr;
}

// "2.1" and "45" give "Version 2.1 (45)"; just one of them gives "Version 2.1" or "Version 45",
// without brackets; two empty texts give an empty line.
QString AboutPanel::versionLine(const QString& applicationVersion, const QString& version)
{
    if (applicationVersion.isEmpty() && version.isEmpty())
        return QString();
    if (version.isEmpty())
        return QStringLiteral("Version ") + applicationVersion;
    if (applicationVersion.isEmpty())
        return QStringLiteral("Version ") + version;
    return QStringLiteral("Version ") + applicationVersion + QStringLiteral(" (") + version + QLatin1Char(')');
}

// Sets every part on each call, so an option left out this time clears what an earlier call
// showed.
void AboutPanel::fill(const QVariantMap& options)
{
    const QImage image = iconImage(options.value(QStringLiteral("ApplicationIcon")));
    m_icon->setImage(image.isNull() ? PictureRef() : Picture::fromQImage(image));
    m_name->setText(asGiven(textOf(options.value(QStringLiteral("ApplicationName")))));
    m_version->setText(asGiven(versionLine(textOf(options.value(QStringLiteral("ApplicationVersion"))),
                                           textOf(options.value(QStringLiteral("Version"))))));
    QString copyright = textOf(options.value(QStringLiteral("Copyright")));
    // One kind of line end is needed below, where the lines are counted by their line feeds.
    copyright.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_copyright->setText(asGiven(copyright));

    // Credits: a styled document keeps its looks; a plain attributed string
    // or a text shows as plain text.
    std::shared_ptr<const QTextDocument> styled;
    QString plain;
    const QVariant credits = options.value(QStringLiteral("Credits"));
    if (auto* string = dynamic_cast<NSAttributedString*>(kx::ns::objectFromValue(credits))) {
        styled = string->styledDocument();
        plain = string->string();
    } else {
        plain = textOf(credits);
    }
    // Blank text counts as no credits, but a styled document that is not empty is shown even when
    // its plain text is blank.
    const bool withCredits = !plain.trimmed().isEmpty() || (styled && !styled->isEmpty());
    // Emptied first because the fragment below is inserted into the document, next to whatever it
    // still holds.
    m_credits->setText(QString());
    if (withCredits) {
        StyledText* view = m_credits->styledText();
        if (styled && view && view->document()) {
            QTextCursor cursor(view->document());
            // Goes straight into the document, since setText would lose the formats. The area's
            // textChanged connection then brings the plain text into its own copy.
            cursor.insertFragment(QTextDocumentFragment(styled.get()));
            cursor.setPosition(0);
        } else {
            m_credits->setText(plain);
        }
    }
    // "A\nB" has one line feed and so two lines, 28 high; an empty text has none.
    const int lines = copyright.isEmpty() ? 0 : int(copyright.count(QLatin1Char('\n'))) + 1;
    layOut(withCredits, lines);
}

void AboutPanel::layOut(bool withCredits, int copyrightLines)
{
    const int inner = kWidth - 2 * kMargin;
    int top = kMargin;
    m_icon->setFrame((kWidth - kIconSize) / 2, top, kIconSize, kIconSize);
    top += kIconSize + 10;
    m_name->setFrame(kMargin, top, inner, 20);
    top += 22;
    m_version->setFrame(kMargin, top, inner, 16);
    top += 16;
    m_credits->setVisible(withCredits);
    if (withCredits) {
        top += 12;
        m_credits->setFrame(kMargin, top, inner, kCreditsHeight);
        top += kCreditsHeight;
    }
    const int copyrightHeight = std::max(copyrightLines, 0) * kLineHeight;
    m_copyright->setVisible(copyrightLines > 0);
    top += 12;
    m_copyright->setFrame(kMargin, top, inner, std::max(copyrightHeight, kLineHeight));
    if (copyrightLines > 0)
        top += copyrightHeight;
    // this->top() is the window's position, while the plain name is the running offset above.
    // Passing the present position keeps the window in place when its height changes.
    setBounds(left(), this->top(), kWidth, top + kMargin);
}

} // namespace kx::ui::appkit
