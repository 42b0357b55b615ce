// Push buttons (default, cancel, help style, captions), group boxes, image
// wells, progress bars and progress wheels, and a sample window of them all.
#include "platform/core/ManualClock.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DisclosureTriangle.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/RadioButton.h"
#include "platform/ui/controls/SearchField.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextField.h"
#include "tests/platform/ui/ControlsATestSupport.h"
#include "tests/support/GuiFixture.h"

#include <QGroupBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using namespace kx::ui;
using kxtest::EventLog;

class ButtonAndDisplayControlsTest : public kxtest::GuiTest {};

// The keys go to the text field, which holds the focus throughout, so a button's Action can be
// raised only by the window passing Return or Escape on to its default or cancel button.
TEST_F(ButtonAndDisplayControlsTest, ReturnAndEscapePressTheDefaultAndCancelButtons)
{
    auto window = kxtest::shownWindow();
    auto* field = kxtest::place<TextField>(*window, QStringLiteral("field"), {10, 10, 200, 22});
    auto* save = kxtest::place<PushButton>(*window, QStringLiteral("save"), {300, 250, 80, 20});
    auto* cancel = kxtest::place<PushButton>(*window, QStringLiteral("cancel"), {200, 250, 80, 20});
    save->setDefault(true);
    cancel->setCancel(true);
    EventLog log;
    log.watch(save->Action);
    log.watch(cancel->Action);
    field->SetFocus();
    struct Row {
        const char* what;
        // Empty for the rows that need no change. The loop tests it before calling, because
        // calling an empty std::function throws.
        std::function<void()> prepare;
        Qt::Key key;
        QStringList raised;
    };
    // The rows build on one another and must stay in this order. The save button disabled in the
    // fourth row stays disabled through both Escape rows, until the last row enables it again.
    const Row rows[] = {
        {"Return", nullptr, Qt::Key_Return, {"save.Action"}},
        {"Enter", nullptr, Qt::Key_Enter, {"save.Action"}},
        {"Escape", nullptr, Qt::Key_Escape, {"cancel.Action"}},
        {"Return, default button disabled", [&] { save->setEnabled(false); }, Qt::Key_Return, {}},
        {"Escape, cancel button hidden", [&] { cancel->setVisible(false); }, Qt::Key_Escape, {}},
        {"Escape, cancel button shown again", [&] { cancel->setVisible(true); }, Qt::Key_Escape, {"cancel.Action"}},
        {"Return, no longer the default", [&] {
             // Enabled again first, so that the empty result comes from losing the default role
             // and not from the button still being disabled.
             save->setEnabled(true);
             save->setDefault(false);
         },
         Qt::Key_Return, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.prepare)
            row.prepare();
        // Empties the log after the preparation, so that the comparison below sees only what the
        // key press raised.
        log.take();
        QTest::keyClick(field->widget(), row.key);
        EXPECT_EQ(log.take(), row.raised);
    }
}

TEST_F(ButtonAndDisplayControlsTest, CaptionsShowAmpersandsAsTheFrameworkWritesThem)
{
    auto window = kxtest::shownWindow();
    auto* button = kxtest::place<PushButton>(*window, QStringLiteral("button"), {10, 10, 120, 20});
    auto* box = kxtest::place<GroupBox>(*window, QStringLiteral("box"), {10, 40, 200, 80});
    const struct {
        const char* caption;
        const char* qtText; // what Qt is given, with its mnemonic ampersands doubled
    } rows[] = {{"Save && Quit", "Save && Quit"}, {"R&D", "R&&D"}, {"Plain", "Plain"}};
    // A lone ampersand is doubled, so "R&D" reaches Qt as "R&&D", while a pair already written as
    // "&&" passes through as it is. Qt draws "&&" as one ampersand and takes a single one as a
    // mnemonic mark, so neither caption gains an underlined letter.
    for (const auto& row : rows) {
        button->setCaption(QString::fromUtf8(row.caption));
        box->setCaption(QString::fromUtf8(row.caption));
        EXPECT_EQ(qobject_cast<QPushButton*>(button->widget())->text(), QString::fromUtf8(row.qtText)) << row.caption;
        EXPECT_EQ(qobject_cast<QGroupBox*>(box->widget())->title(), QString::fromUtf8(row.qtText)) << row.caption;
    }
}

// A label's own colour survives later text and font changes; cleared, the
// label follows the theme again.
TEST_F(ButtonAndDisplayControlsTest, LabelTextColourIsKeptAndCleared)
{
    auto window = kxtest::shownWindow();
    auto* label = kxtest::place<Label>(*window, QStringLiteral("link"), {10, 10, 200, 20});
    // Read before any colour is set, so it holds the theme's own value for the comparison after
    // the colour is cleared.
    const QColor themed = label->widget()->palette().color(QPalette::WindowText);
    // The fourth component is 0, yet the label must end up with opaque Qt::blue, so 0 there means
    // not transparent at all. The text and bold changes that follow must leave this colour in
    // place.
    label->setTextColor(kx::Color{0, 0, 255, 0});
    label->setText(QStringLiteral("Read more"));
    label->setBold(true);
    EXPECT_EQ(label->widget()->palette().color(QPalette::WindowText), QColor(Qt::blue));
    label->setTextColor(std::nullopt);
    EXPECT_EQ(label->widget()->palette().color(QPalette::WindowText), themed);
    // An equal colour is not enough, since it could be a copy of the theme's. Qt keeps this
    // attribute set while a widget has a palette of its own, and such a label would not follow a
    // later theme change.
    EXPECT_FALSE(label->widget()->testAttribute(Qt::WA_SetPalette));
}

TEST_F(ButtonAndDisplayControlsTest, BorderlessButtonsAndBordersShownOnHover)
{
    auto window = kxtest::shownWindow();
    auto* button = kxtest::place<PushButton>(*window, QStringLiteral("button"), {10, 10, 80, 20});
    auto* qt = qobject_cast<QPushButton*>(button->widget());
    EXPECT_FALSE(qt->isFlat());
    button->setBordered(false);
    EXPECT_TRUE(qt->isFlat());
    button->setBordered(true);
    // The border is switched back on just before, so the flat look that follows comes from the
    // hover mode and not from the earlier setBordered(false).
    button->setShowsBorderOnlyWhileMouseInside(true);
    EXPECT_TRUE(qt->isFlat()) << "the pointer is elsewhere";
    // Enter and Leave are made by hand and sent straight to the Qt button, so the result does not
    // depend on where the real pointer is. The three points are the local, window and global
    // positions.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(15, 15));
    QApplication::sendEvent(qt, &enter);
    EXPECT_FALSE(qt->isFlat());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(qt, &leave);
    EXPECT_TRUE(qt->isFlat());
}

TEST_F(ButtonAndDisplayControlsTest, GroupBoxChildrenKeepWindowCoordinatesWhenTheBoxMoves)
{
    auto window = kxtest::shownWindow();
    auto* box = kxtest::place<GroupBox>(*window, QStringLiteral("box"), {20, 40, 200, 120});
    box->setCaption(QStringLiteral("Account"));
    auto child = std::make_unique<TextField>();
    // Set before the box takes the control, and in window coordinates. With the box at (20, 40), a
    // child at (40, 80) gets the widget position (40 - 20, 80 - 40) = (20, 40) inside its parent.
    child->setFrame(40, 80, 120, 22);
    TextField* field = box->addControl(std::move(child));
    EXPECT_EQ(field->widget()->parentWidget(), box->widget());
    EXPECT_EQ(field->widget()->geometry(), QRect(20, 40, 120, 22));
    // The box goes from (20, 40) to (50, 30), a shift of +30 and -10. The child's window frame
    // follows from (40, 80) to (70, 70), while its geometry relative to the box stays at (20, 40).
    box->setLeft(50);
    box->setTop(30);
    EXPECT_EQ(field->frame(), QRect(70, 70, 120, 22)) << "the child moves with the box";
    EXPECT_EQ(field->widget()->geometry(), QRect(20, 40, 120, 22));
    // Asks Qt for the position independently of frame(), so the stored frame and the place where
    // the widget really sits are shown to agree.
    EXPECT_EQ(field->widget()->mapTo(window->contentWidget(), QPoint(0, 0)), QPoint(70, 70));
}

TEST_F(ButtonAndDisplayControlsTest, ProgressBarValuesAndIndeterminateMaximum)
{
    auto window = kxtest::shownWindow();
    auto* bar = kxtest::place<ProgressBar>(*window, QStringLiteral("bar"), {10, 10, 200, 20});
    auto* qtBar = qobject_cast<QProgressBar*>(bar->widget());
    // The shown share is value / maximum in thousandths, held between 0 and 1000: 37.5 of 100
    // gives 375, 2 of 8 gives 250, 250 of 100 stops at 1000 and -3 at 0. NaN and infinity both
    // show as 0. A maximum of 0 or less makes the bar indeterminate, whatever the value.
    const struct {
        int maximum;
        double value;
        int permille;
        bool indeterminate;
    } rows[] = {
        {100, 0, 0, false},
        {100, 37.5, 375, false},
        {100, 100, 1000, false},
        {100, 250, 1000, false},
        {100, -3, 0, false},
        {100, std::numeric_limits<double>::quiet_NaN(), 0, false},
        {100, std::numeric_limits<double>::infinity(), 0, false},
        {8, 2, 250, false},
        {0, 50, 0, true},
        {-1, 50, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.maximum << " " << row.value);
        bar->setMaximum(row.maximum);
        bar->setValue(row.value);
        EXPECT_EQ(bar->indeterminate(), row.indeterminate);
        EXPECT_EQ(bar->shownPermille(), row.permille);
        // Qt shows its busy indicator when minimum and maximum are both 0, so a Qt maximum of 0
        // has to go together with the indeterminate state and must not occur otherwise.
        EXPECT_EQ(qtBar->maximum() == 0, row.indeterminate);
        if (!row.indeterminate) {
            EXPECT_EQ(qtBar->value(), row.permille);
        }
    }
    // The last two rows set 50 while the bar was indeterminate and showed 0. Reading 50 back
    // proves that the limits apply to what is shown and not to the stored value.
    EXPECT_EQ(bar->value(), 50) << "the value is kept as set";
}

TEST_F(ButtonAndDisplayControlsTest, ProgressWheelSpinsOnTheClockOnlyWhileShown)
{
    kx::ManualClock clock;
    // Installed before the wheel exists, so that its steps are timed by this clock. The inner
    // block ends the life of the window and wheel before the clock is taken out and destroyed.
    kx::Clock::install(&clock);
    {
        auto window = kxtest::shownWindow();
        auto* wheel = kxtest::place<ProgressWheel>(*window, QStringLiteral("wheel"), {10, 10, 32, 32});
        EXPECT_TRUE(wheel->isSpinning());
        clock.advanceMilliseconds(3 * ProgressWheel::stepMilliseconds);
        EXPECT_EQ(wheel->phase(), 3);
        const QImage before = wheel->widget()->grab().toImage();
        // The fourth step. The image is compared with the one grabbed at phase 3, so a phase that
        // counted on without changing the drawing would be caught.
        clock.advanceMilliseconds(ProgressWheel::stepMilliseconds);
        EXPECT_NE(wheel->widget()->grab().toImage(), before) << "each step draws the wheel turned";
        wheel->setVisible(false);
        EXPECT_FALSE(wheel->isSpinning());
        // Ten steps' worth of time passes while the wheel is hidden. The phase stays at 4, and
        // once shown again the wheel goes on from there to 5 instead of catching up.
        clock.advanceMilliseconds(10 * ProgressWheel::stepMilliseconds);
        EXPECT_EQ(wheel->phase(), 4);
        wheel->setVisible(true);
        clock.advanceMilliseconds(ProgressWheel::stepMilliseconds);
        EXPECT_EQ(wheel->phase(), 5);
        // A hidden window hides the wheel too.
        window->Hide();
        EXPECT_FALSE(wheel->isSpinning());
        window->Close();
        QApplication::processEvents();
        // Time moves on after the window has closed and queued events have run, so a step still
        // waiting on the clock would come due here, while the clock is installed.
        clock.advanceMilliseconds(1000);
    }
    kx::Clock::install(nullptr);
}

std::shared_ptr<Picture> solidPicture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return Picture::fromQImage(image);
}

TEST_F(ButtonAndDisplayControlsTest, ImageWellScalesThePictureIntoItsFrame)
{
    // The well is never placed in a window: imageRect() works out the rectangle from the size
    // passed to it, the picture, the frame style and the scaling.
    ImageWell well;
    well.setImage(solidPicture(40, 20, Qt::red));
    const QSizeF size(64, 64); // the grey bezel takes 3 points on every side: 58 × 58 inside
    // The picture is 40 × 20. Inside the bezel the factor is min(58/40, 58/20) = 1.45, giving 58 ×
    // 29 at y = 3 + (58 - 29)/2 = 17.5. Without a frame it is 1.6, giving 64 × 32 at y = 16.
    // Scaling down never enlarges, so the picture keeps its 40 × 20 and is centred at (12, 22),
    // just as without scaling.
    const struct {
        int frameStyle;
        int scaling;
        QRectF shown;
    } rows[] = {
        {ImageWell::FrameGrayBezel, ImageWell::ScaleProportionallyUpOrDown, {3, 17.5, 58, 29}},
        {ImageWell::FrameNone, ImageWell::ScaleProportionallyUpOrDown, {0, 16, 64, 32}},
        {ImageWell::FrameGrayBezel, ImageWell::ScaleProportionallyDown, {12, 22, 40, 20}},
        {ImageWell::FrameGrayBezel, ImageWell::ScaleNone, {12, 22, 40, 20}},
        {ImageWell::FrameGrayBezel, ImageWell::ScaleAxesIndependently, {3, 3, 58, 58}},
    };
    for (const auto& row : rows) {
        well.setFrameStyle(row.frameStyle);
        well.setImageScaling(row.scaling);
        EXPECT_EQ(well.imageRect(size), row.shown) << row.frameStyle << " " << row.scaling;
    }
    // A picture larger than the well: down only shrinks it, keeping its shape.
    well.setImage(solidPicture(200, 100, Qt::red));
    // The grey bezel is still set from the last row. The factor is now 58/200 = 0.29, so 200 × 100
    // becomes 58 × 29, the same rectangle as the enlarged small picture in the first row.
    well.setImageScaling(ImageWell::ScaleProportionallyDown);
    EXPECT_EQ(well.imageRect(size), QRectF(3, 17.5, 58, 29));
    well.setImage(nullptr);
    EXPECT_TRUE(well.imageRect(size).isEmpty());
}

// The sample window: every control of this family as a design table, drawn
// to PNG (KX_SCREENSHOT_DIR keeps it) and checked for size and content.
TEST_F(ButtonAndDisplayControlsTest, SampleWindowRenders)
{
    // A clock moved by hand puts the progress wheel at the same step in every run, so the
    // screenshot does not depend on how long drawing takes.
    kx::ManualClock clock;
    kx::Clock::install(&clock);
    {
        auto window = std::make_shared<Window>();
        window->setTitle(QStringLiteral("Controls"));
        window->setBounds(100, 100, 600, 420);

        auto* box = kxtest::place<GroupBox>(*window, QStringLiteral("GroupBox1"), {20, 20, 560, 150});
        box->setCaption(QStringLiteral("Apple Developer Account"));
        // Sets the frame before handing the control to the box. The frames below are therefore
        // window coordinates, like those of the controls placed directly in the window, and not
        // offsets inside the box.
        auto inBox = [&](auto control, QRect frame) {
            control->setFrame(frame.x(), frame.y(), frame.width(), frame.height());
            return box->addControl(std::move(control));
        };
        auto label = std::make_unique<Label>();
        label->setText(QStringLiteral("e-mail address"));
        label->setTextAlign(3);
        inBox(std::move(label), {40, 48, 125, 20});
        auto mail = std::make_unique<TextField>();
        mail->setHint(QStringLiteral("Apple Developer account e-mail address"));
        inBox(std::move(mail), {177, 47, 380, 22});
        auto passwordLabel = std::make_unique<Label>();
        passwordLabel->setText(QStringLiteral("App-Specific password"));
        passwordLabel->setTextAlign(3);
        inBox(std::move(passwordLabel), {16, 80, 149, 20});
        auto password = std::make_unique<TextField>();
        password->setPassword(true);
        password->setText(QStringLiteral("secret"));
        inBox(std::move(password), {177, 79, 300, 22});
        auto show = std::make_unique<CheckBox>();
        show->setCaption(QStringLiteral("Show"));
        inBox(std::move(show), {489, 80, 70, 20});
        auto help = std::make_unique<PushButton>();
        help->setButtonStyle(PushButton::Style::Help);
        inBox(std::move(help), {135, 113, 30, 20});
        auto wheel = std::make_unique<ProgressWheel>();
        inBox(std::move(wheel), {400, 114, 16, 16});
        auto verify = std::make_unique<PushButton>();
        verify->setCaption(QStringLiteral("Verify account"));
        TextStyle small;
        small.fontName = QStringLiteral("SmallSystem");
        verify->setTextStyle(small);
        inBox(std::move(verify), {436, 112, 120, 20});

        auto* triangle = kxtest::place<DisclosureTriangle>(*window, QStringLiteral("DisclosureTriangle1"), {20, 184, 18, 18});
        triangle->setValue(true);
        auto* back = kxtest::place<DisclosureTriangle>(*window, QStringLiteral("back"), {370, 184, 18, 18});
        back->setFacing(DisclosureTriangle::Facing::Left);
        auto* more = kxtest::place<Label>(*window, QStringLiteral("Label1"), {41, 183, 189, 20});
        more->setText(QStringLiteral("More Options"));
        auto* search = kxtest::place<SearchField>(*window, QStringLiteral("SearchField1"), {400, 182, 180, 22});
        search->setHint(QStringLiteral("Search"));
        auto* notes = kxtest::place<TextArea>(*window, QStringLiteral("notes"), {20, 214, 300, 90});
        notes->setText(QStringLiteral("Notes of the account.\rA second line, and a third\rand a fourth."));
        auto* yes = kxtest::place<RadioButton>(*window, QStringLiteral("option"), {340, 214, 120, 20});
        yes->setCaption(QStringLiteral("No answer"));
        yes->setValue(true);
        auto* no = kxtest::place<RadioButton>(*window, QStringLiteral("option"), {340, 238, 120, 20});
        no->setCaption(QStringLiteral("Yes"));
        auto* mixed = kxtest::place<CheckBox>(*window, QStringLiteral("mixed"), {340, 262, 160, 20});
        mixed->setCaption(QStringLiteral("Some of them"));
        // The third state cannot be expressed by a plain true or false value, so it is set through
        // the visual state.
        mixed->setVisualState(CheckBox::VisualState::Indeterminate);
        auto* well = kxtest::place<ImageWell>(*window, QStringLiteral("ImageWell1"), {500, 214, 80, 80});
        QImage picture(64, 48, QImage::Format_ARGB32);
        picture.fill(QColor(70, 130, 200));
        {
            // The painter lives in its own block so that it has finished with the image before the
            // picture is made from it. The circle spans x 20 to 43 and y 10 to 33, which covers
            // the middle of the 64 × 48 image.
            QPainter p(&picture);
            p.setBrush(QColor(250, 200, 60));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRect(20, 10, 24, 24));
        }
        well->setImage(Picture::fromQImage(picture));
        auto* bar = kxtest::place<ProgressBar>(*window, QStringLiteral("ProgressBar1"), {20, 320, 410, 20});
        bar->setValue(40);
        auto* cancel = kxtest::place<PushButton>(*window, QStringLiteral("cancelButton"), {408, 380, 80, 20});
        cancel->setCaption(QStringLiteral("Cancel"));
        cancel->setCancel(true);
        auto* save = kxtest::place<PushButton>(*window, QStringLiteral("saveButton"), {500, 380, 80, 20});
        save->setCaption(QStringLiteral("Save"));
        save->setDefault(true);

        window->Show();
        // Must come after Show(), since the wheel turns only while it is shown. Four steps bring
        // it to a fixed position before the screenshot.
        clock.advanceMilliseconds(4 * ProgressWheel::stepMilliseconds);
        const QImage image = screenshot(window->widget(), QStringLiteral("controls-a-sample-window"));
        // The screenshot is in device pixels. Dividing by the pixel ratio gives back the 600 × 420
        // of the window's bounds on any screen scale.
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(600, 420));
        EXPECT_TRUE(hasContent(image));
        // The well's picture is drawn: its middle has the picture's blue or yellow.
        const QPoint middle = well->widget()->mapTo(window->widget(), QPoint(40, 40)) * image.devicePixelRatio();
        // The point (40, 40) is the centre of the 80 × 80 well, converted to device pixels. The
        // window's background colour there would mean that no picture was drawn.
        EXPECT_NE(image.pixelColor(middle), window->widget()->palette().color(QPalette::Window));
        window->Close();
    }
    kx::Clock::install(nullptr);
}

} // namespace
