// The system's mouse cursors, drawn by this program (image and hot spot, at
// 1× and 2×), and the two ways a program sets one: the application's own
// cursor, and a stack that code pushes onto and pops (drag feedback pushes
// the drag-copy cursor on entry and pops it on exit). The cursor shown is
// the top of the stack, else the application's, else the arrow; it reaches
// the screen as Qt's application override cursor, and tests read it here.
#pragma once

#include <QCursor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

namespace kx::ui {

enum class CursorKind {
    Arrow,
    IBeam,
    PointingHand,
    OpenHand,
    ClosedHand,
    DragCopy,
    DragLink,
    OperationNotAllowed,
    ContextualMenu,
    Crosshair,
    ResizeLeftRight,
    ResizeUpDown,
};

class Cursors {
public:
    // Every cursor's size in points (all are square).
    static constexpr int kSize = 24;

    // The cursor's picture at `scale` pixels per point (device pixel ratio set).
    static QImage image(CursorKind kind, qreal scale = 1.0);
    // Its hot spot in points.
    static QPoint hotSpot(CursorKind kind);
    // A Qt cursor of the picture (at 2× for sharp screens).
    static QCursor cursor(CursorKind kind);
    // By the class message that answers it ("arrowCursor", "dragCopyCursor",
    // "IBeamCursor", "resizeLeftRightCursor", …); none for other names.
    static std::optional<CursorKind> fromSelector(const QString& selector);
    static QString selector(CursorKind kind);
    static QList<CursorKind> all();

    // The stack. Popping an empty stack does nothing, as the system does.
    static void push(CursorKind kind);
    static void pop();
    static int depth();

    // The application's own cursor; none: the default.
    static void setApplicationCursor(std::optional<CursorKind> kind);
    static std::optional<CursorKind> applicationCursor();

    // What shows now.
    static CursorKind current();

    // Empties the stack and clears the application's cursor (between tests).
    static void reset();
};

} // namespace kx::ui
