// A window's title line drawn by the program: the represented file's icon,
// the title and an optional subtitle, centred in a strip that lies where the
// title bar would be in a window whose content runs under it. Command-click
// shows the path menu of the represented file; a drag that starts on the icon
// drags the file; the window cannot be moved while the pointer rests on the
// icon. From macOS 11 on it hides itself (the window's own title shows),
// unless showOnBigSur is set, and the subtitle also goes to the window.
#pragma once

#include "shared/bridge/FoundationStructures.h"

#include "platform/ui/controls/Canvas.h"

#include <QString>

class TWFakeWindowTitle : public kx::ui::Canvas {
public:
    TWFakeWindowTitle();

    // Sets the window's title and redraws without erasing.
    virtual void title(const QString& text);
    QString Subtitle() const { return mSubtitle; }
    void Subtitle(const QString& text);

    // The icon's rectangle (top-down, in the canvas); Open sizes it, Paint places it.
    Foundation::NSRect dRect;
    // Room taken by the icon in front of the title: 20 from the first paint
    // that found a represented file on.
    int iconWidth = 0;
    bool showOnBigSur = false;

    // Strictly inside the icon's rectangle, once an icon was drawn.
    bool isOnIcon(double x, double y) const;

    void Event_Open() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseMove(int x, int y) override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWFakeWindowTitle>(); }

private:
    void showPathMenu();
    void dragFile();
    kx::ns::Handle nativeWindow() const;

    QString mSubtitle;
};
