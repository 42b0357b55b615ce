// One tile of the start view's grid: a 96-point icon button above a
// two-line caption, standing for one file (a project document or an
// application bundle). A click opens the file through the application and
// closes the window that shows the start view; the pointer over the icon
// lights the tile (a background colour faded on the clock, and a glow);
// the contextual menu reveals the file and, for a project document, moves it
// to the Trash, taking out its Last-Sources link, its aliases and its Open
// Recent entry only once the move has succeeded.
#pragma once

#include "app/controls/views/TWGridViewItem.h"

#include "platform/core/Color.h"
#include "platform/core/FileItem.h"

#include <QFont>
#include <QImage>

#include <memory>

namespace kx {
class Timer;
}

namespace kx::ui {
class Label;
class PushButton;
} // namespace kx::ui

class splashScreenIconButton : public TWGridViewItem {
public:
    static constexpr double kCornerRadius = 16;
    static constexpr double kShadowBlur = 4;

    splashScreenIconButton();
    ~splashScreenIconButton() override;

    kx::ui::Label& Label1() const { return *m_label1; }
    kx::ui::PushButton& actionButton() const { return *m_actionButton; }

    kx::FileItem file() const { return mfile; }
    void setFile(const kx::FileItem& file);
    // The file's name without its last extension, whole; the label shows
    // it fitted to its two lines.
    QString caption() const { return m_caption; }

    // `caption` in at most `lines` lines of `width` in `font`, broken at
    // blanks (inside a word only where it is wider than a line), the last
    // line ending in an ellipsis when the rest does not fit.
    static QString fittedCaption(const QString& caption, const QFont& font, int width, int lines = 2);

    // The hovered tiles' background: the system's selection colour as of the
    // last paint of any tile.
    static kx::Color highlightedColor;

    virtual void actionButton_Open(kx::ui::PushButton& sender);
    virtual void actionButton_Action(kx::ui::PushButton& sender);
    virtual void actionButton_MouseEnter(kx::ui::PushButton& sender);
    virtual void actionButton_MouseExit(kx::ui::PushButton& sender);
    void Event_Open() override;
    bool Event_ConstructContextualMenu(kx::ui::MenuItem& base, int x, int y) override;
    bool Event_ContextualMenuAction(kx::ui::MenuItem& hitItem) override;
    bool Event_MouseDown(int x, int y) override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

    // The tile's icon: a project document's own icon file, else the
    // workspace's icon of the path; null without a file.
    virtual QImage getIcon() const;
    virtual void flashyHighlight(bool highlighted);

    // The background drawn now, and whether the glow shows (tests).
    kx::Color hoverColor() const { return m_background; }
    bool glowing() const;

private:
    bool isProjectDocument() const;
    void moveToTrash();
    void stepFade();

    kx::FileItem mfile;
    QString m_caption;
    kx::ui::Label* m_label1 = nullptr;
    kx::ui::PushButton* m_actionButton = nullptr;
    // The hover fade: from m_fadeFrom to m_fadeTo over m_fadeMilliseconds.
    std::unique_ptr<kx::Timer> m_fade;
    kx::Color m_background{0, 0, 0, 255};
    kx::Color m_fadeFrom{0, 0, 0, 255};
    kx::Color m_fadeTo{0, 0, 0, 255};
    qint64 m_fadeStarted = 0;
    int m_fadeMilliseconds = 0;
};
