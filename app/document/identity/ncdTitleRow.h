// The head of the identity selector's certificate list: a large icon centred
// at the top, a title and a subtitle centred beneath it, and at the top left
// a red badge counting the warnings of the rows below. Also the design row of
// the "Do not code sign" page, which never shows a badge.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include "platform/core/LocalizedText.h"
#include "platform/foundation/Runtime.h"

#include <cstdint>

class TWImageView;

namespace kx::ui {
class Canvas;
class Label;
} // namespace kx::ui

class ncdTitleRow : public TWStackViewItem {
public:
    ncdTitleRow();
    ~ncdTitleRow() override;

    static constexpr kx::LocalizedText kCaptionWarning{"ncdTitleRow.kCaptionWarning", "1 Warning"};
    static constexpr kx::LocalizedText kCaptionWarnings{"ncdTitleRow.kCaptionWarnings", "<x> Warnings"};

    virtual TWImageView* iconWell() const { return mIconWell; }
    virtual kx::ui::Label* titleLabel() const { return mTitle; }
    virtual kx::ui::Label* subTitleLabel() const { return mSubTitle; }
    virtual kx::ui::Canvas* problemCountDisplay() const { return mProblemCount; }

    QString Title() const;
    void setTitle(const QString& title);
    QString subTitle() const;
    void setSubTitle(const QString& subTitle);
    // Usable before the row is placed: the image view shows it when it opens.
    kx::ns::Handle icon() const;
    void setIcon(kx::ns::Handle image);
    std::int64_t errorCount() const { return mproblemCount; }
    // Repaints the badge even when the count is unchanged.
    void setErrorCount(std::int64_t count);

    // The badge's caption for a count (empty for 0).
    static QString badgeCaption(std::int64_t count);

    // Keeps the icon centred in the row's width.
    virtual void updateLayout();

    virtual void iconWell_Open();
    virtual void titleLabel_Open();
    virtual void problemCountDisplay_Paint(kx::ui::PaintContext& g);
    void Event_updateColors() override;
    void Event_Resized() override;
    void Event_Resizing() override;

private:
    std::int64_t mproblemCount = 0;
    TWImageView* mIconWell = nullptr;
    kx::ui::Label* mTitle = nullptr;
    kx::ui::Label* mSubTitle = nullptr;
    kx::ui::Canvas* mProblemCount = nullptr;
};
