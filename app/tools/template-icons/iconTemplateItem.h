// The two cell classes of the icon editor's template grid: a section heading
// and one template (its icon over a caption). The template list creates them;
// template application reads an item's path and caption and sets which items
// show as selected.
#pragma once

#include "app/controls/views/TWGridViewItem.h"

#include <QString>

#include <cstdint>

namespace kx::ui {
class ImageWell;
class Label;
} // namespace kx::ui

class iconTemplateHeader : public TWGridViewItem {
public:
    iconTemplateHeader();

    kx::ui::Label& Label1() const { return *mLabel1; }

    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

protected:
    virtual void Label1_Open();

private:
    kx::ui::Label* mLabel1 = nullptr;
};

class iconTemplateItem : public TWGridViewItem {
public:
    iconTemplateItem();
    iconTemplateItem(const QString& caption, const QString& path);

    kx::ui::Label& Label1() const { return *mLabel1; }
    kx::ui::ImageWell& icon() const { return *micon; }

    QString path() const { return mpath; }
    // Stores the text and loads the icon it names (none clears the well).
    void setPath(const QString& path);
    // The item's own flag, apart from the base item's selection; redraws.
    bool selected() const { return mselected1; }
    void setSelected(bool selected);
    // The compositing operation the user's image gets under this template.
    std::int64_t operation = 2;

    kx::ui::Event<void(iconTemplateItem&)> clicked{this, "clicked"};

    void Event_Open() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    bool Event_MouseDown(int x, int y) override;

protected:
    virtual void icon_Open();

private:
    void build();

    kx::ui::ImageWell* micon = nullptr;
    kx::ui::Label* mLabel1 = nullptr;
    QString mpath;
    bool mselected1 = false;
};
