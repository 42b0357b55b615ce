// The "Information" settings page of the General entry: general keys of the
// processed application's Info.plist (its category and copyright, its
// search keywords), how processing derives the short version string and the
// build number from the application's own version (format, templates and
// the stage word, with a live preview of the pair), and the credits file
// with a preview in the About panel.
//
// The category, the version-number format and the stage box are rows of
// the page's control table (the last two over plain document fields, not
// dictionary keys); the copyright (a text area), the format's templates and
// the keywords (an array may stand there) are filled and written by the
// page's own steps and handlers.
#pragma once

#include "app/pages/base/controlsHolder.h"
#include "app/pages/base/pageRows.h"

#include <array>

class darkSegmentedControl;
class iconWell;
class requiredIcon;
class textFieldWithTag;
class TWDisclosureTriangle;
class TWGroupBox;
class TWSegmentedControl;

namespace kx::ui {
class Canvas;
class CheckBox;
class Label;
class PopupMenu;
class PushButton;
class TextArea;
}

class cGroupApplicationInfo4_5_alt2 : public controlsHolder {
public:
    // The category menu's rows: caption and the value stored for it (none
    // for "Select a category", the separators and the games heading).
    struct CategoryRow {
        const char16_t* caption;
        const char16_t* value;
    };
    static const std::array<CategoryRow, 44>& categoryRows();

    cGroupApplicationInfo4_5_alt2();

    // ---- controls ----
    TWDisclosureTriangle* DisclosureTriangle1() const { return mDisclosureTriangle1; }
    iconWell* sectionIcon() const { return msectionIcon; }
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    kx::ui::Canvas* vnFormatWarning() const { return mvnFormatWarning; }
    iconWell* vnFormatIcon() const { return mvnFormatIcon; }
    kx::ui::Label* vnFormatLabel() const { return mvnFormatLabel; }
    TWGroupBox* general() const { return mgeneral; }
    kx::ui::Label* tLabel(int index) const;
    kx::ui::PopupMenu* categoryMenu() const { return mcategoryMenu; }
    requiredIcon* reqIcon(int index) const;
    kx::ui::TextArea* copyrightField() const { return mcopyrightField; }
    darkSegmentedControl* numberFormat() const { return mnumberFormat; }
    kx::ui::CheckBox* includeStage() const { return mincludeStage; }
    kx::ui::PushButton* PushButton1() const { return mPushButton1; }
    kx::ui::Label* Label1() const { return mLabel1; }
    textFieldWithTag* versionString() const { return mversionString; }
    kx::ui::Label* versionPreviewShortString() const { return mversionPreviewShortString; }
    kx::ui::Label* Label2() const { return mLabel2; }
    textFieldWithTag* versionNumber() const { return mversionNumber; }
    kx::ui::Label* versionPreviewNumber() const { return mversionPreviewNumber; }
    TWSegmentedControl* creditsControl() const { return mcreditsControl; }
    textFieldWithTag* searchKeywords() const { return msearchKeywords; }

    // ---- handlers ----
    virtual void sectionIcon_Open();
    void categoryMenu_Open();
    virtual void copyrightField_Open();
    virtual void copyrightField_TextChange();
    virtual void numberFormat_Open();
    virtual void versionString_TextChange();
    virtual void versionNumber_TextChange();
    virtual void creditsControl_Open();
    virtual void creditsControl_Action(int segmentIndex);
    virtual void searchKeywords_TextChange();
    virtual void PushButton1_Action();
    virtual void vnFormatIcon_Open();
    virtual bool vnFormatLabel_MouseDown(int x, int y);

    // The preview of the version pair, the template fields' visibility and
    // the previews' places, the stage box's visibility.
    virtual void updateVersionNumberPreview();

    // The options the "Preview" segment gives the About panel, as message
    // values under the panel's keys.
    QVariantMap aboutPanelOptions(kestrixDocument& document);

    void Event_pageOpen() override;
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

private:
    void layOut();
    // The layout's rows from the version templates on, in creation order.
    pageRows::Rows<cGroupApplicationInfo4_5_alt2> versionRows();
    // The category and copyright marks of the App Store channel.
    void requireMarks();
    void templateEdited(bool shortString);
    void openCreditsEditor(kestrixDocument& document);
    void showAboutPanel(kestrixDocument& document);
    // The page's document while it sits in a document window; null otherwise.
    std::shared_ptr<kestrixDocument> windowDocument() const;

    TWDisclosureTriangle* mDisclosureTriangle1 = nullptr;
    iconWell* msectionIcon = nullptr;
    kx::ui::Label* msectionTitle = nullptr;
    kx::ui::Canvas* mvnFormatWarning = nullptr;
    iconWell* mvnFormatIcon = nullptr;
    kx::ui::Label* mvnFormatLabel = nullptr;
    TWGroupBox* mgeneral = nullptr;
    std::array<kx::ui::Label*, 8> mtLabel{};
    kx::ui::PopupMenu* mcategoryMenu = nullptr;
    std::array<requiredIcon*, 2> mreqIcon{};
    kx::ui::TextArea* mcopyrightField = nullptr;
    darkSegmentedControl* mnumberFormat = nullptr;
    kx::ui::CheckBox* mincludeStage = nullptr;
    kx::ui::PushButton* mPushButton1 = nullptr;
    kx::ui::Label* mLabel1 = nullptr;
    textFieldWithTag* mversionString = nullptr;
    kx::ui::Label* mversionPreviewShortString = nullptr;
    kx::ui::Label* mLabel2 = nullptr;
    textFieldWithTag* mversionNumber = nullptr;
    kx::ui::Label* mversionPreviewNumber = nullptr;
    TWSegmentedControl* mcreditsControl = nullptr;
    textFieldWithTag* msearchKeywords = nullptr;
};
