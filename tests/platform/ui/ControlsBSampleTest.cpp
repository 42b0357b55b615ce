// A sample window built from a table of the choice, value and panel
// controls, rendered to PNG (kept in KX_SCREENSHOT_DIR for people to look at).
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/TabPanel.h"
#include "tests/platform/ui/ControlsBSupport.h"

#include <QPainter>

#include <functional>

namespace {

using namespace kx::ui;

class ControlsBSampleTest : public kxtest::ControlsBTest {};

// Draws a grey ring on a transparent ground to serve as a row picture. The pen is 5 wide and
// centred on the outline of a 16-pixel circle, so the ring's outer edge runs from 5.5 to 26.5 and
// stays clear of the image border.
QImage gear()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 70, 70), 5));
    painter.drawEllipse(QRectF(8, 8, 16, 16));
    return image;
}

TEST_F(ControlsBSampleTest, ASampleWindowOfEveryControl)
{
    // The fixture's 500 by 400 window is too narrow for the table, whose rightmost frame ends at
    // 520 + 16 = 536. The screenshot's size is checked against 560 by 400 further down, so the two
    // places have to change together.
    window->setBounds(100, 100, 560, 400);
    window->setTitle("Choice, value and panel controls");
    struct Row {
        QRect frame;
        std::function<std::unique_ptr<Control>()> make;
    };
    const Row rows[] = {
        {{20, 20, 150, 22}, [] {
             auto c = std::make_unique<PopupMenu>();
             c->AddRows({"Solid Color", "Linear Gradient", "Radial Gradient"});
             c->setListIndex(1);
             return c;
         }},
        {{180, 20, 90, 22}, [] {
             auto c = std::make_unique<PopupMenu>();
             c->AddRows({"Process", "-", "Check", "Wrap"});
             c->setPullsDown(true);
             c->setListIndex(0);
             return c;
         }},
        {{280, 20, 50, 22}, [] {
             auto c = std::make_unique<PopupMenu>();
             // Row 0 has no text, so the gear image is all it has to show.
             c->AddRows({"", "Add..."});
             c->setPullsDown(true);
             c->setRowImage(0, gear());
             return c;
         }},
        {{340, 20, 190, 22}, [] {
             auto c = std::make_unique<ComboBox>();
             c->AddRows({"en", "fr", "de"});
             c->setHint("Language Code");
             return c;
         }},
        {{20, 56, 250, 24}, [] {
             auto c = std::make_unique<SegmentedControl>();
             // Three segments of 83 come to 249, which just fits the frame's width of 250.
             for (const char* caption : {"Recent", "Running", "Managed Docs"})
                 c->AddSegment(caption, 83);
             c->setSelectedSegmentIndex(0);
             return c;
         }},
        {{280, 56, 110, 24}, [] {
             auto c = std::make_unique<SegmentedControl>();
             c->setSelectionStyle(SegmentedControl::Multiple);
             c->AddSegment("Read");
             c->AddSegment("Write");
             c->setSegmentSelected(0, true);
             c->setSegmentSelected(1, true);
             return c;
         }},
        {{400, 56, 130, 24}, [] {
             auto c = std::make_unique<SegmentedControl>();
             c->AddSegment("Auto");
             c->AddSegment("On");
             c->AddSegment("Off");
             c->setSelectedSegmentIndex(2);
             c->setEnabled(false);
             return c;
         }},
        {{20, 94, 250, 26}, [] {
             auto c = std::make_unique<Slider>();
             // The maximum goes first so that 400 already lies below it when the value is set.
             c->setMaximum(700);
             c->setValue(400);
             c->setPageStep(100);
             c->setTickStyle(Slider::TickStyle::BottomRight);
             return c;
         }},
        {{290, 90, 36, 36}, [] {
             auto c = std::make_unique<Slider>();
             c->setMaximum(359);
             c->setValue(90);
             c->setSliderType(Slider::Type::Circular);
             return c;
         }},
        {{340, 100, 190, 16}, [] {
             auto c = std::make_unique<ScrollBar>();
             c->setMaximum(100);
             c->setValue(30);
             return c;
         }},
        {{520, 140, 16, 240}, [] {
             // No orientation is set on the scroll bars or sliders here. Only the frames differ:
             // this bar is 16 by 240, the previous one 190 by 16.
             auto c = std::make_unique<ScrollBar>();
             c->setMaximum(100);
             c->setPageStep(40);
             c->setValue(60);
             return c;
         }},
        {{470, 140, 30, 240}, [] {
             auto c = std::make_unique<Slider>();
             c->setMaximum(700);
             c->setValue(600);
             c->setTickStyle(Slider::TickStyle::TopLeft);
             return c;
         }},
    };
    for (const Row& row : rows) {
        std::unique_ptr<Control> control = row.make();
        // The frame has to be set before the control is moved into the window, because the local
        // pointer is empty afterwards.
        control->setFrame(row.frame.x(), row.frame.y(), row.frame.width(), row.frame.height());
        window->addControl(std::move(control));
    }
    // A tab panel with controls on its pages, the second tab shown.
    auto* tabs = add(std::make_unique<TabPanel>(QStringList{"General", "Code Signing", "Associations"}), 20, 140, 440, 240);
    // The label is set up through a raw pointer that owns nothing. Ownership is taken up again by
    // the unique_ptr built around it in the call that puts it on page 1.
    auto* caption = std::make_unique<Label>().release();
    caption->setText("Signing identity:");
    // Frames on a page are written in the same coordinates as the panel's own frame, not as
    // offsets into it. The segmented control further down shows this: its y of 240 would lie far
    // outside an inner panel only 120 tall, but fits that panel's span of 230 to 350.
    caption->setFrame(40, 190, 120, 20);
    tabs->addControlToPage(std::unique_ptr<Label>(caption), 1);
    auto identity = std::make_unique<PopupMenu>();
    identity->AddRows({"Developer ID Application", "Apple Development", "-", "Diagnostics..."});
    identity->setListIndex(0);
    identity->setFrame(170, 188, 250, 22);
    tabs->addControlToPage(std::move(identity), 1);
    // This label sits at the same position as the signing label but on page 0, so the two would
    // overlap if both pages were drawn.
    auto onFirst = std::make_unique<Label>();
    onFirst->setText("Only on the first page");
    onFirst->setFrame(40, 190, 200, 20);
    tabs->addControlToPage(std::move(onFirst), 0);
    auto inner = std::make_unique<PagePanel>(2);
    inner->setFrame(40, 230, 380, 120);
    // The returned pointer is needed to fill the inner panel, because the local unique_ptr is
    // empty after the move.
    auto* innerPanel = tabs->addControlToPage(std::move(inner), 1);
    auto options = std::make_unique<SegmentedControl>();
    options->AddSegment("Light");
    options->AddSegment("Dark");
    options->setSelectionStyle(SegmentedControl::None);
    options->setFrame(40, 240, 100, 24);
    options->SizeToFit();
    innerPanel->addControlToPage(std::move(options), 0);
    // Pages count from 0, so this shows "Code Signing", the page that holds the signing label, the
    // menu and the inner panel.
    tabs->setValue(1);

    window->Show();
    const QImage image = screenshot(window->widget(), QStringLiteral("controls-b-sample"));
    EXPECT_EQ(image.size(), QSize(560, 400));
    EXPECT_TRUE(hasContent(image));
    for (Control* control : window->allControls()) {
        // A widget on a page that is not shown is not visible in Qt's sense, so it is passed over.
        // This also means the window must be shown before the loop, or nothing at all would be
        // checked.
        if (!control->widget()->isVisible())
            continue;
        const QImage part = screenshot(control->widget(), QStringLiteral("controls-b-part"));
        EXPECT_TRUE(hasContent(part)) << control->widget()->metaObject()->className();
    }
}

} // namespace
