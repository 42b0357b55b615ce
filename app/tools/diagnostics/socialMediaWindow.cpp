/*
 * Builds a fixed-size window from a table of control rows, then turns a button press into either
 * an address for the system to open or text on the clipboard. Building the rows fills the control
 * pointers that the later methods use without a null check, so the constructor makes the controls
 * first. Event_Open adds button sizes and images before it hands on to the base class, while
 * showSections writes the texts anew on each call and shows the window. On a press,
 * shareButton_Action takes the text from composedMessage, lets address encode it into a query and
 * passes the result to the workspace.
 */
#include "app/tools/diagnostics/socialMediaWindow.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/SingleWindow.h"
#include "app/core/services/ShellSettings.h"

#include "shared/kit/KitStartup.h"

#include "platform/system/Workspace.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QTransform>
#include <QUrl>

namespace {

// Goes from the object to its handle and from there to a QImage. A null object gives a null
// QImage, which the callers test before they set an image.
QImage imageOf(kx::ns::Object* image)
{
    return image ? kx::ui::appkit::imageOfValue(kx::ns::handleValue(kx::ns::handleOf(image))) : QImage();
}

// The heart in the system red, turned by 30 degrees about its centre, as the
// image view's bounds rotation draws it.
QImage tiltedRedHeart(const QImage& heart)
{
    // A null image has no size to paint on. It goes back as it came, and Event_Open then leaves
    // the image well as it is.
    if (heart.isNull())
        return heart;
    QImage red = heart.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The block ends this painter, so the red image is finished before it is read as the
        // source of the turned one.
        QPainter painter(&red);
        // SourceIn takes the colour from the fill and the opacity from what is already there:
        // clear pixels stay clear and soft edges stay soft.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(red.rect(), QColor(255, 59, 48));
    }
    QImage turned(red.size(), QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels. Without this fill, the corners that
    // the turned heart leaves free would show them.
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A rotation turns about the origin, so the centre is moved there first and moved back
    // afterwards. For a 32 by 32 image the shifts are 16 and -16. The result keeps the input's
    // size, so anything turned past the edge is cut off.
    painter.translate(red.width() / 2.0, red.height() / 2.0);
    // The view's y axis points up, so a positive angle turns it to the left.
    painter.rotate(-30);
    painter.translate(-red.width() / 2.0, -red.height() / 2.0);
    painter.drawImage(0, 0, red);
    return turned;
}

} // namespace

std::shared_ptr<socialMediaWindow> socialMediaWindow::shared()
{
    return Tarnkit::sharedSingleWindow<socialMediaWindow>();
}

socialMediaWindow* socialMediaWindow::open()
{
    return Tarnkit::openSingleWindow<socialMediaWindow>();
}

QString socialMediaWindow::address(const QString& base, const QList<std::pair<QString, QString>>& parameters)
{
    if (base.isEmpty())
        return {};
    QString result = base;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        // Only the values are encoded; keys go in as they are and must be plain text. The base
        // must not hold a question mark yet. With "mailto:" and the pairs subject "a b" and body
        // "c", the result is "mailto:?subject=a%20b&body=c".
        result += (i == 0 ? QLatin1Char('?') : QLatin1Char('&')) + parameters[i].first + QLatin1Char('=')
                  + QString::fromLatin1(QUrl::toPercentEncoding(parameters[i].second));
    }
    return result;
}

socialMediaWindow::socialMediaWindow() : kx::ui::Window(Type::Document)
{
    setTitle(QStringLiteral("Spread the word"));
    setBounds(left(), top(), 600, 380);
    setResizeable(false);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(false);
    setFullScreenButton(false);
    setBackgroundColor(std::nullopt);
    setPlacement(3);

    makeControls();
    menuHandlers().add(QStringLiteral("FileClose"), [this](kx::ui::MenuItem&) {
        Close();
        return true;
    });
}

socialMediaWindow::~socialMediaWindow() = default;

void socialMediaWindow::makeControls()
{
    using S = socialMediaWindow;
    using kx::ui::Control;
    using namespace kx::ui::table;
    // The settings of each control follow its placing.
    // The five share buttons, by index.
    const auto share = [](int index, const char* caption, int left, int top, int width) {
        // The index is the control's own index, the slot in mshareButton and the case in
        // shareButton_Action, so the three must stay in step.
        return Row{.name = "shareButton", .index = index, .left = left, .top = top, .width = width, .height = 30,
                   .make = make<kx::ui::PushButton>(),
                   .handlers = on<S, kx::ui::PushButton>([index, caption](S& w, kx::ui::PushButton& button) {
                       w.mshareButton[index] = &button;
                       button.setCaption(QString::fromUtf8(caption));
                       // The index is captured by value because the handler runs long after this
                       // function has returned.
                       button.Action.attach([&w, index](Control&) { w.shareButton_Action(index); });
                   })};
    };
    const std::vector<Row> rows = {
        {.name = "Image", .left = 57, .top = 27, .width = 32, .height = 32,
         .make = make<kx::ui::ImageWell>(),
         .handlers = on<S, kx::ui::ImageWell>([](S& w, kx::ui::ImageWell& image) {
             w.mImage = &image;
             image.Open.attach([&image](Control&) {
                 image.setImageScaling(kx::ui::ImageWell::ScaleProportionallyUpOrDown);
                 image.setFrameStyle(kx::ui::ImageWell::FrameNone);
             });
         })},
        label<S>({.name = "titleMessage1", .left = 109, .top = 19, .width = 400, .height = 48},
                 {.text = "Help us to spread the word", .size = 24, .bold = true}, keep(&S::mtitleMessage1)),
        label<S>({.name = "subTitle1", .left = 109, .top = 69, .width = 421, .height = 57}, {.multiline = true},
                 keep(&S::msubTitle1)),
        {.name = "TextArea1", .left = 109, .top = 132, .width = 421, .height = 62,
         .make = make<kx::ui::TextArea>(),
         .handlers = on<S, kx::ui::TextArea>([](S& w, kx::ui::TextArea& message) {
             w.mTextArea1 = &message;
             // The default message is set only here, while the control is made, which is why a
             // text the user edited survives later calls of showSections.
             message.setText(kDefaultMessage);
             message.setStyled(true);
             message.setAllowTabs(false);
             message.setHasBorder(true);
             message.setScrollbarVertical(true);
             message.setScrollbarHorizontal(false);
             message.setAllowSpellChecking(true);
             // With the whole message selected on opening, typing replaces it at once.
             message.Open.attach([&message](Control&) { message.SelectAll(); });
         })},
        share(0, "Share via e-mail", 101, 206, 139),
        share(1, "Share on Facebook", 240, 206, 157),
        share(2, "Share on Threads", 398, 206, 139),
        share(3, "Share on X", 186, 246, 139),
        share(4, "Copy Message", 325, 246, 157),
        label<S>({.name = "thankYou", .left = 109, .top = 288, .width = 421, .height = 54},
                 {.text = "Thank you for your support\n\nThe Tarnwell team", .multiline = true}, keep(&S::mthankYou)),
    };
    kx::ui::table::Builder<S>(*this, "socialMediaWindow").buildAll(rows);
}

kx::ui::PushButton* socialMediaWindow::shareButton(int index) const
{
    // The range check keeps the index inside the five slots: -1 or 5 gives null instead of a read
    // outside the array.
    return index >= 0 && index < 5 ? mshareButton[index] : nullptr;
}

void socialMediaWindow::styleButtons()
{
    // Dereferences every slot, so makeControls must have filled all five before this runs.
    for (kx::ui::PushButton* button : mshareButton)
        Tarnkit::controlSize(*button, 3);
}

void socialMediaWindow::Event_Open()
{
    if (Tarnkit::animationUse())
        manimationBehavior = 3;
    mtabbingMode = 2;
    styleButtons();
    QImage heart;
    // Symbol images exist from Big Sur on. An older system gets the classic icon for the heart,
    // and its copy button stays without an image.
    if (Tarnkit::operatingSystemisAtLeastBigSur) {
        heart = tiltedRedHeart(imageOf(AppKit::NSImage_withSymbolNameAndFallBack(
            QStringLiteral("heart.fill"), QStringLiteral("Spread some love"), {})));
        const QImage copy = imageOf(AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("doc.on.doc"),
                                                                               QStringLiteral("Copy Icon"), {}));
        if (!copy.isNull())
            mshareButton[4]->setImage(QIcon(QPixmap::fromImage(copy)));
    } else {
        heart = tiltedRedHeart(imageOf(AppKit::NSImage_withClassicIcon(QStringLiteral("favs"))));
    }
    if (!heart.isNull())
        mImage->setImage(kx::ui::Picture::fromQImage(heart));
    kx::ui::Window::Event_Open();
}

void socialMediaWindow::showSections(bool plain)
{
    Q_UNUSED(plain)
    setTitle(QStringLiteral("Spread the word"));
    msubTitle1->setText(
        QStringLiteral("We need your help to get Kestrix into the hands of other people who could benefit from it."));
    // Appends to the sentence set just above. As that call replaces the whole text, showing the
    // window again does not make it grow.
    msubTitle1->setText(msubTitle1->text()
                        + QStringLiteral(" Please use the field and buttons below to share a short message on your "
                                         "favorite social media."));
    styleButtons();
    Show();
}

QString socialMediaWindow::composedMessage() const
{
    // Read from the field at each press, so the latest edits are included. An empty field still
    // gives the invitation and the tags.
    return mTextArea1->text() + QStringLiteral("\n\nTry Kestrix Today ") + shell::settings::kWebSite
           + QStringLiteral("\n\n#indieMacDev #indiedev");
}

void socialMediaWindow::shareButton_Action(int index)
{
    const QString message = composedMessage();
    QString target;
    switch (index) {
    case 0:
        target = address(QStringLiteral("mailto:"),
                         {{QStringLiteral("subject"),
                           QStringLiteral("Kestrix - Easily publish Mac apps on the Mac App Store or websites")},
                          {QStringLiteral("body"), message}});
        break;
    case 1:
        target = address(shell::settings::kFacebookHost + QStringLiteral("/sharer/sharer.php"),
                         {{QStringLiteral("display"), QStringLiteral("page")}, {QStringLiteral("u"), shell::settings::kWebSite}});
        break;
    case 2:
        target = address(shell::settings::kThreadsHost + QStringLiteral("/intent/post"), {{QStringLiteral("text"), message}});
        break;
    case 3:
        target = address(shell::settings::kXHost + QStringLiteral("/intent/tweet"), {{QStringLiteral("text"), message}});
        break;
    case 4:
        // Copying needs no address, so this case leaves before the workspace call below. An
        // unknown index leaves the same way and opens nothing.
        QGuiApplication::clipboard()->setText(message);
        return;
    default:
        return;
    }
    kx::system::workspace::open(target);
}
