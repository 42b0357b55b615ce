// A mouse cursor made by the program: a picture (a bitmap, or an image with
// representations for sharper screens), an optional mask (white hides, as
// the framework's masks do; without one the picture's own transparency
// applies) and a hot spot in points.
#pragma once

#include <QCursor>

#include <memory>

namespace kx::ui {

class Picture;

class MouseCursor {
public:
    MouseCursor(std::shared_ptr<Picture> image, std::shared_ptr<Picture> mask, int hotX, int hotY);

    const std::shared_ptr<Picture>& image() const { return m_image; }
    const std::shared_ptr<Picture>& mask() const { return m_mask; }
    int hotX() const { return m_hotX; }
    int hotY() const { return m_hotY; }

    // The Qt cursor at `scale` pixels per point (the picture's representation
    // for that scale).
    QCursor toQCursor(double scale = 2.0) const;

private:
    std::shared_ptr<Picture> m_image;
    std::shared_ptr<Picture> m_mask;
    int m_hotX;
    int m_hotY;
};

} // namespace kx::ui
