// The Bundle Contents page's controls, made in the order that fixes their
// stacking (the two pull-downs last, above the tab panel), its opening and
// closing, the control table and the centring of the four notices. All
// places are in the page's coordinates at its design size of 578 × 516.
#include "app/pages/bundlemods/cGroupBundleMods2.h"

#include "app/pages/base/placedControl.h"
#include "app/pages/helpbook/kxdAppleHelpManifest.h"

#include "app/controls/lists/NSScroller.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/small/pathField.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/views/TWGridView.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCleaning.h"
#include "shared/kit/AppKit.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/DragItem.h"

#include <cmath>

using pageBinding::NumberStore;
using pageBinding::Rule;
using pageBinding::Target;
using pageLayout::placed;

namespace {

const QString kUpdateList = QStringLiteral("com.tarnwell.kestrix4.bundleAdditions2.UpdateList");
const QString kSourceFileSet = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.sourceFileSet");
const QString kInventoryCompleted = QStringLiteral("com.tarnwell.scriptEditorV4RG2.halvaneLight.completed");

// The Apple logo of the system font, which our font draws too.
const QChar kLogo(0xF8FF);

constexpr int kNoticeWidth = 280;

kx::ns::Object* secondaryLabelColor()
{
    return AppKit::NSColor_system("secondaryLabelColor");
}

std::shared_ptr<kxdAppleHelpManifest> layoutManifestOf(kestrixDocument& document)
{
    return std::dynamic_pointer_cast<kxdAppleHelpManifest>(document.helpManifest);
}

// A text of the document's manifest as the control table reads and writes
// it: nil without a manifest; a nil write stores the empty text, which the
// manifest's rule turns into a removed key.
Target manifestText(const char* name, QString (kxdAppleHelpManifest::*get)() const,
                    void (kxdAppleHelpManifest::*set)(const QString&))
{
    return Target::accessor(
        QString::fromLatin1(name),
        [get](kestrixDocument& document) -> kx::Variant {
            const auto manifest = layoutManifestOf(document);
            return manifest ? kx::Variant((manifest.get()->*get)()) : kx::Variant();
        },
        [set](kestrixDocument& document, const kx::Variant& value) {
            if (const auto manifest = layoutManifestOf(document))
                (manifest.get()->*set)(value.isNil() ? QString() : value.toString());
        });
}

Target cleaningFlag(const char* key)
{
    return Target::section(DocumentSettingsKeys::kCleaning, QString::fromLatin1(key), NumberStore::Boolean);
}

} // namespace

kx::ns::Object* cGroupBundleMods2::mdeleteIcon = nullptr;
QRectF cGroupBundleMods2::deleteIconSourceRect;
QRectF cGroupBundleMods2::deleteIconDestRect;

kx::ns::Object* cGroupBundleMods2::deleteIcon()
{
    return mdeleteIcon;
}

void cGroupBundleMods2::setDeleteIcon(kx::ns::Object* image)
{
    // Retained first, so assigning the image already held keeps it alive.
    if (image)
        image->retain();
    if (mdeleteIcon)
        mdeleteIcon->release();
    mdeleteIcon = image;
}

void cGroupBundleMods2::forgetSharedDrawingForTesting()
{
    setDeleteIcon(nullptr);
    deleteIconSourceRect = {};
    deleteIconDestRect = {};
}

cGroupBundleMods2::cGroupBundleMods2()
{
    layOut();
    bindControls();
}

cGroupBundleMods2::~cGroupBundleMods2() = default;

template <typename T>
T* cGroupBundleMods2::onTab(int tab, const char* name, int left, int top, int width, int height, int index)
{
    auto made = std::make_unique<T>();
    made->setName(QString::fromLatin1(name));
    made->setIndex(index);
    made->setFrame(left, top, width, height);
    return mthePanel->addControlToPage(std::move(made), tab);
}

kx::ui::Label* cGroupBundleMods2::makeNotice(TWStackView* list, int tab, const char* name, const QString& text,
                                             int height)
{
    // Over its list on the same tab; updateLayout centres it.
    kx::ui::Label* notice = onTab<kx::ui::Label>(tab, name, list->left() + (list->width() - kNoticeWidth) / 2,
                                                 list->top() + (list->height() - height) / 3, kNoticeWidth, height);
    notice->setMultiline(true);
    notice->setTextAlign(kx::ui::TextAlign::Center);
    notice->setBold(true);
    notice->setFontSize(15);
    notice->setText(text);
    notice->Open.attach([notice](kx::ui::Control&) { AppKit::setTextNSColor(*notice, secondaryLabelColor()); });
    return notice;
}

void cGroupBundleMods2::layOut()
{
    setFrame(0, 0, 578, 516);
    setTransparent(true);
    setHasBackgroundColor(false);

    mthePanel = placed<kx::ui::TabPanel>(*this, "thePanel", 20, 20, 538, 476);
    for (const char* caption : {"Icons", "Add Files", "Modify Files", "Build Help", "Translations"})
        mthePanel->Append(QString::fromLatin1(caption));
    mthePanel->setLocks(true, true, true, true);
    mthePanel->setValue(Icons);
    mthePanel->Change.attach([this](kx::ui::Control&) { thePanel_Change(); });

    layOutTranslations();
    layOutIcons();
    layOutBuildHelp();
    layOutLists();
    layOutMenus();
}

void cGroupBundleMods2::layOutTranslations()
{
    mtranslationsAutoRemovePartials = onTab<TWCheckBox>(Translations, "translationsAutoRemovePartials", 30, 85, 508, 20);
    mtranslationsAutoRemovePartials->setCaption(QStringLiteral("Automatically remove partial translations"));
    mtranslationsAutoRemovePartialsInfo =
        onTab<kx::ui::Label>(Translations, "translationsAutoRemovePartialsInfo", 50, 108, 488, 46);
    mtranslationsAutoRemovePartialsInfo->setLocks(true, true, true, false);
    mtranslationsAutoRemovePartialsInfo->setMultiline(true);
    mtranslationsAutoRemovePartialsInfo->setFontSize(11);
    mtranslationsAutoRemovePartialsInfo->setText(
        QStringLiteral("Some components include translations, which are not in the main bundle. These confuse the ") + kLogo +
        QStringLiteral(" App Store into listing languages that are not actually supported. Disabling this option allows "
                       "manual control. To remove a language, select the checkbox next to the language."));
    mtranslationsSelectAllButton = onTab<kx::ui::PushButton>(Translations, "translationsSelectAllButton", 30, 466, 90, 20);
    mtranslationsSelectAllButton->setLocks(true, false, false, true);
    mtranslationsSelectAllButton->setCaption(QStringLiteral("Toggle All"));
    mtranslationsSelectAllButton->Action.attach([this](kx::ui::Control&) { translationsSelectAllButton_Action(); });
}

void cGroupBundleMods2::layOutIcons()
{
    miconList = onTab<TWGridView>(Icons, "iconList", 30, 58, 518, 428);
    miconList->setLocks(true, true, true, true);
    miconList->setScrollingLineStep(30);
    miconList->setAutohideScrollbars(true);
    miconList->setTransparent(true);
    miconList->Open.attach([this](kx::ui::Control&) { iconList_Open(); });
    miconList->updateLayoutEvent.attach([this](TWGridView&) { iconList_updateLayout(); });
}

void cGroupBundleMods2::layOutBuildHelp()
{
    struct Field {
        kx::ui::TextField** control;
        const char* name;
        int left, top, width;
        const char* hint;
        bool stretches;
    };
    const Field first[] = {
        {&mmanifestIdentifier, "manifestIdentifier", 152, 135, 363, "com.tarnwell.kestrix4.help", true},
        {&mmanifestVersion, "manifestVersion", 152, 160, 279, "1.5.6", true},
    };
    for (const Field& field : first) {
        *field.control = onTab<kx::ui::TextField>(BuildHelp, field.name, field.left, field.top, field.width, 22);
        (*field.control)->setHint(QString::fromLatin1(field.hint));
        (*field.control)->setLocks(true, true, field.stretches, false);
    }

    struct Caption {
        int index;
        const char* text;
        int left, top, width;
        bool right;
    };
    const Caption captions[] = {
        {1, "Identifier", 28, 135, 112, false}, {2, "Title", 28, 110, 112, false},
        {3, "Version", 88, 161, 50, false},     {4, "Title Page", 28, 185, 112, false},
        {5, "Icon Source", 28, 210, 112, false}, {7, "Build", 443, 162, 40, true},
    };
    for (const Caption& caption : captions) {
        kx::ui::Label* label = onTab<kx::ui::Label>(BuildHelp, "tLabel", caption.left, caption.top, caption.width, 20,
                                                    caption.index);
        label->setTextAlign(kx::ui::TextAlign::Right);
        label->setText(QString::fromLatin1(caption.text));
        if (caption.right)
            label->setLocks(false, true, true, false);
        mtLabel[std::size_t(caption.index)] = label;
    }

    mmanifestBuildNumber = onTab<kx::ui::TextField>(BuildHelp, "manifestBuildNumber", 496, 160, 50, 22);
    mmanifestBuildNumber->setHint(QStringLiteral("385"));
    mmanifestBuildNumber->setLocks(false, true, true, false);
    mmanifestIconPath = onTab<pathField>(BuildHelp, "manifestIconPath", 152, 210, 363, 22);
    mmanifestIconPath->setLocks(true, true, true, false);
    mmanifestIconPath->selectPath.attach([this](pathField&) { manifestIconPath_selectPath(); });
    mmanifestTitle = onTab<kx::ui::TextField>(BuildHelp, "manifestTitle", 152, 109, 363, 22);
    mmanifestTitle->setHint(QStringLiteral("Kestrix Help"));
    mmanifestTitle->setLocks(true, true, true, false);

    const int markerTops[] = {110, 136, 185, 211};
    for (int index = 0; index < 4; ++index) {
        requiredIcon* marker = onTab<requiredIcon>(BuildHelp, "reqIcon", 526, markerTops[index], 20, 20, index);
        marker->setLocks(false, true, true, false);
        marker->visible(true);
        mreqIcon[std::size_t(index)] = marker;
    }

    mmanifestTitlePagePath = onTab<kx::ui::TextField>(BuildHelp, "manifestTitlePagePath", 152, 184, 363, 22);
    mmanifestTitlePagePath->setHint(QStringLiteral("index.html"));
    mmanifestTitlePagePath->setLocks(true, true, true, false);
    mBuildHelpInfo = onTab<kx::ui::Label>(BuildHelp, "BuildHelpInfo", 40, 58, 498, 40);
    mBuildHelpInfo->setMultiline(true);
    mBuildHelpInfo->setText(QStringLiteral("Takes a series of folders containing HTML, combines them into an Apple Help "
                                           "Book, which is then added to the application."));

    mtranslationsProtectAppleHelpBooks =
        onTab<TWCheckBox>(Translations, "translationsProtectAppleHelpBooks", 30, 58, 508, 20);
    mtranslationsProtectAppleHelpBooks->setCaption(QStringLiteral("Protect Apple Help Books from translation removal"));
    mtranslationsProtectAppleHelpBooks->setHelpTag(
        QStringLiteral("When selected, languages will not be stripped from Apple Help Books, even when specified below "
                       "to remove such languages."));
    mtranslationsProtectAppleHelpBooks->setValue(true);
}

void cGroupBundleMods2::layOutLists()
{
    const auto makeList = [this](int tab, const char* name, int top, int height) {
        TWStackView* list = onTab<TWStackView>(tab, name, 30, top, 518, height);
        list->setLocks(true, true, true, true);
        list->animationShouldUse = true;
        list->setScrollingLineStep(20);
        list->defaultRowHeight = 44;
        list->setDrawsBorder(true);
        list->setTransparent(true);
        return list;
    };

    mbundleAdditions = makeList(AddFiles, "bundleAdditions", 58, 428);
    mbundleAdditions->Open.attach([this](kx::ui::Control&) { bundleAdditions_Open(); });
    mbundleAdditions->dragEnter.attach(
        [this](TWStackView&, kx::ui::DragItem& drag, int action) { return bundleAdditions_dragEnter(drag, action); });
    mbundleAdditions->dropObject.attach(
        [this](TWStackView&, kx::ui::DragItem& drag, int action) { bundleAdditions_dropObject(drag, action); });
    mbundleAdditions->itemCollapsedChanged.attach(
        [this](TWStackView&, TWStackViewItem& row) { bundleAdditions_itemCollapsedChanged(row); });
    mbundleAdditions->itemRemoved.attach([this](TWStackView&, TWStackViewItem& row) { bundleAdditions_itemRemoved(row); });
    mbundleAdditionsNotice = makeNotice(mbundleAdditions, AddFiles, "bundleAdditionsNotice",
                                        QStringLiteral("Drag files and folders here, to add them to the Application Bundle"), 61);

    mbundleModificationsList = makeList(ModifyFiles, "bundleModificationsList", 58, 428);
    mbundleModificationsList->itemRemoved.attach(
        [this](TWStackView&, TWStackViewItem& row) { bundleModificationsList_itemRemoved(row); });
    mbundleModificationsListNotice =
        makeNotice(mbundleModificationsList, ModifyFiles, "bundleModificationsListNotice",
                   QStringLiteral("Click the \"+\" icon in the top right to select a file from the app to modify."), 60);

    mmanifestFolders = makeList(BuildHelp, "manifestFolders", 267, 179);
    mmanifestFolders->Open.attach([this](kx::ui::Control&) { manifestFolders_Open(); });
    mmanifestFolders->dragEnter.attach(
        [this](TWStackView&, kx::ui::DragItem& drag, int action) { return manifestFolders_dragEnter(drag, action); });
    mmanifestFolders->dropObject.attach(
        [this](TWStackView&, kx::ui::DragItem& drag, int action) { manifestFolders_dropObject(drag, action); });
    mmanifestFolders->itemAdded.attach([this](TWStackView&, TWStackViewItem& row) { manifestFolders_itemAdded(row); });
    mmanifestFolders->itemRemoved.attach([this](TWStackView&, TWStackViewItem& row) { manifestFolders_itemRemoved(row); });
    mmanifestFoldersNotice = makeNotice(mmanifestFolders, BuildHelp, "manifestFoldersNotice",
                                        QStringLiteral("Drag folders here to add them to the Help Book"), 60);

    mtranslationsList = onTab<TWListboxAquaContentList>(Translations, "translationsList", 30, 166, 518, 288);
    mtranslationsList->setLocks(true, true, true, true);
    mtranslationsList->setColumnCount(4);
    mtranslationsList->setColumnWidths(QStringLiteral("60, 60, *, 80"));
    const char* headings[] = {" ", "Code", "Language", "Type"};
    for (int column = 0; column < 4; ++column)
        mtranslationsList->setHeading(column, QString::fromLatin1(headings[column]));
    mtranslationsList->setHasHeader(true);
    mtranslationsList->setRowHeight(24);
    mtranslationsList->setHasVerticalScrollbar(true);
    mtranslationsList->setHasHorizontalScrollbar(false);
    mtranslationsList->setBackgroundStyle(1);
    mtranslationsList->setScrollbarStyle(AppKit::NSScrollerStyleValue::system);
    mtranslationsList->setSelectionType(kx::ui::ListBox::SelectionType::Single);
    // The list draws no remove icons of its own: column 0 holds check boxes.
    mtranslationsList->setRemoveColumnIndex(-1);
    mtranslationsList->CellAction.attach(
        [this](kx::ui::ListBox&, int row, int column) { translationsList_CellAction(row, column); });
    mtranslationsList->celltextPaint.attach(
        [this](TWListboxAquaContentList&, kx::ui::Graphics& g, int row, int column, int x, int y) {
            return translationsList_celltextPaint(g, row, column, x, y);
        });
    kx::ui::Label* notice = onTab<kx::ui::Label>(Translations, "translationsListNotice", 149, 238, kNoticeWidth, 60);
    notice->setMultiline(true);
    notice->setTextAlign(kx::ui::TextAlign::Center);
    notice->setBold(true);
    notice->setFontSize(15);
    notice->setText(QStringLiteral("Add an application to the left, to see which translations it contains."));
    notice->Open.attach([notice](kx::ui::Control&) { AppKit::setTextNSColor(*notice, secondaryLabelColor()); });
    mtranslationsListNotice = notice;

    mmanifestBuiltBookShowInFinder = onTab<TWPushButton>(BuildHelp, "manifestBuiltBookShowInFinder", 40, 458, 16, 16);
    mmanifestBuiltBookShowInFinder->setLocks(true, false, false, true);
    mmanifestBuiltBookShowInFinder->setHelpTag(QStringLiteral("Reveal the built Help Book in the Finder"));
    mmanifestBuiltBookShowInFinder->setVisible(false);
    mmanifestBuiltBookShowInFinder->Open.attach([this](kx::ui::Control&) { manifestBuiltBookShowInFinder_Open(); });
    mmanifestBuiltBookShowInFinder->Action.attach([this](kx::ui::Control&) { manifestBuiltBookShowInFinder_Action(); });
    mmanifestInformation = onTab<kx::ui::Label>(BuildHelp, "manifestInformation", 73, 456, 363, 20);
    mmanifestInformation->setLocks(true, false, true, true);
    mmanifestBuildHelpBook = onTab<kx::ui::PushButton>(BuildHelp, "manifestBuildHelpBook", 448, 454, 90, 20);
    mmanifestBuildHelpBook->setLocks(false, false, true, true);
    mmanifestBuildHelpBook->setCaption(QStringLiteral("Build Help"));
    mmanifestBuildHelpBook->Action.attach([this](kx::ui::Control&) { manifestBuildHelpBook_Action(); });

    kx::ui::Label* searchCaption = onTab<kx::ui::Label>(BuildHelp, "tLabel", 28, 235, 112, 20, 8);
    searchCaption->setTextAlign(kx::ui::TextAlign::Right);
    searchCaption->setText(QStringLiteral("Search Index"));
    mtLabel[8] = searchCaption;
    const char* boxes[] = {"Apple Help", "TWHelpViewer"};
    const int lefts[] = {152, 264};
    const int widths[] = {100, 125};
    for (int index = 0; index < 2; ++index) {
        kx::ui::CheckBox* box = onTab<kx::ui::CheckBox>(BuildHelp, "searchIndex", lefts[index], 235, widths[index], 20, index);
        box->setCaption(QString::fromLatin1(boxes[index]));
        msearchIndex[std::size_t(index)] = box;
    }
    // The Apple Help index is always built; the box only says so.
    msearchIndex[0]->setValue(true);
    msearchIndex[0]->setEnabled(false);
}

void cGroupBundleMods2::layOutMenus()
{
    maddToBundle = placed<TWPopupMenu>(*this, "addToBundle", 503, 28, 45, 20);
    maddToBundle->setLocks(false, true, true, false);
    maddToBundle->controlStyle = 1;
    maddToBundle->border = Tarnkit::bordered;
    maddToBundle->AddRow(QString());
    maddToBundle->AddRow(QStringLiteral("Select files or folders to add..."));
    maddToBundle->setVisible(false);
    maddToBundle->Open.attach([this](TWPopupMenu&) { addToBundle_Open(); });
    maddToBundle->Change.attach([this](kx::ui::Control&) { addToBundle_Change(); });

    mbundleModificationsAdd = placed<TWPopupMenu>(*this, "bundleModificationsAdd", 503, 0, 45, 20);
    mbundleModificationsAdd->setLocks(false, true, true, false);
    mbundleModificationsAdd->controlStyle = 1;
    mbundleModificationsAdd->border = Tarnkit::bordered;
    mbundleModificationsAdd->AddRow(QString());
    mbundleModificationsAdd->AddRow(QStringLiteral("Manually Add..."));
    mbundleModificationsAdd->setVisible(false);
    mbundleModificationsAdd->Open.attach([this](TWPopupMenu&) { bundleModificationsAdd_Open(); });
    mbundleModificationsAdd->MouseDown.attach(
        [this](kx::ui::Control&, int x, int y) { return bundleModificationsAdd_MouseDown(x, y); });
    mbundleModificationsAdd->Change.attach([this](kx::ui::Control&) { bundleModificationsAdd_Change(); });
}

void cGroupBundleMods2::bindControls()
{
    // The Translations tab's two switches of the cleaning section; a change of
    // the partial-translations switch lists or drops the partial rows.
    bind(mtranslationsProtectAppleHelpBooks, {.target = cleaningFlag("languagePacksProtectAppleHelpBooks"),
                                              .rule = Rule::bits(1),
                                              .handler = QStringLiteral("translationsProtectAppleHelpBooks_Action")});
    bind(mtranslationsAutoRemovePartials,
         {.target = cleaningFlag("languagePacksRemovePartials"), .rule = Rule::bits(1),
          .handler = QStringLiteral("translationsAutoRemovePartials_Action"), .afterWrite = [this] { updateLanguageList(); }});

    // The Build Help fields: one manifest text each. The four required ones
    // show their marker and end where it says, also while the tab fills.
    const auto dirty = [this] { markManifestAsDirty(); };
    bind(mmanifestTitle, {.target = manifestText("Title", &kxdAppleHelpManifest::Title, &kxdAppleHelpManifest::setTitle),
                          .handler = QStringLiteral("manifestTitle_TextChange"),
                          .shown = [this] { showRequired(0); }, .afterWrite = dirty});
    bind(mmanifestIdentifier,
         {.target = manifestText("identifier", &kxdAppleHelpManifest::identifier, &kxdAppleHelpManifest::setIdentifier),
          .handler = QStringLiteral("manifestIdentifier_TextChange"), .shown = [this] { showRequired(1); },
          .afterWrite = dirty});
    bind(mmanifestTitlePagePath, {.target = manifestText("titlePagePath", &kxdAppleHelpManifest::titlePagePath,
                                                         &kxdAppleHelpManifest::setTitlePagePath),
                                  .handler = QStringLiteral("manifestTitlePagePath_TextChange"),
                                  .shown = [this] { showRequired(2); }, .afterWrite = dirty});
    bind(mmanifestIconPath,
         {.target = manifestText("iconPath", &kxdAppleHelpManifest::iconPath, &kxdAppleHelpManifest::setIconPath),
          .handler = QStringLiteral("manifestIconPath_pathChanged"), .shown = [this] { showRequired(3); },
          .afterWrite = dirty});
    bind(mmanifestVersion, {.target = manifestText("stringVersion", &kxdAppleHelpManifest::stringVersion,
                                                   &kxdAppleHelpManifest::setStringVersion),
                            .handler = QStringLiteral("manifestVersion_TextChange"), .afterWrite = dirty});
    bind(mmanifestBuildNumber,
         {.target = manifestText("version", &kxdAppleHelpManifest::version, &kxdAppleHelpManifest::setVersion),
          .handler = QStringLiteral("manifestBuildNumber_TextChange"), .afterWrite = dirty});
    // Box 1 writes the viewer's index switch; box 0 is never enabled.
    bind(msearchIndex[1],
         {.target = Target::accessor(
              QStringLiteral("indexMakeTWHelpViewer"),
              [](kestrixDocument& document) -> kx::Variant {
                  const auto manifest = layoutManifestOf(document);
                  return manifest ? kx::Variant(manifest->indexMakeTWHelpViewer()) : kx::Variant();
              },
              [](kestrixDocument& document, const kx::Variant& value) {
                  if (const auto manifest = layoutManifestOf(document))
                      manifest->setIndexMakeTWHelpViewer(!value.isNil() && value.toBool());
              }),
          .rule = Rule::bits(1), .handler = QStringLiteral("searchIndex_Action(1)"), .afterWrite = dirty});
}

kx::ui::Label* cGroupBundleMods2::tLabel(int index) const
{
    return index >= 0 && index < int(mtLabel.size()) ? mtLabel[std::size_t(index)] : nullptr;
}

requiredIcon* cGroupBundleMods2::reqIcon(int index) const
{
    return index >= 0 && index < int(mreqIcon.size()) ? mreqIcon[std::size_t(index)] : nullptr;
}

kx::ui::CheckBox* cGroupBundleMods2::searchIndex(int index) const
{
    return index >= 0 && index < int(msearchIndex.size()) ? msearchIndex[std::size_t(index)] : nullptr;
}

void cGroupBundleMods2::Event_pageOpen()
{
    identifier = QStringLiteral("bundleContents");
    twNotificationCenter::listen(this, {kUpdateList, kSourceFileSet, kInventoryCompleted});
    if (deleteIcon())
        return;
    // Made once per run and shared by every page; a missing image leaves it
    // nil, and the next page to open tries again.
    kx::ns::Object* image =
        AppKit::NSImage_scaleAndPadToSize(AppKit::NSImage_withName(QStringLiteral("NSToolbarDelete")), 16, 16);
    const QSizeF size = image ? kx::ns::sendMessage(image, "size").toSizeF() : QSizeF();
    deleteIconSourceRect = QRectF(0, 0, size.width(), size.height());
    deleteIconDestRect = QRectF(25, deleteIconDestRect.y(), size.width(), size.height());
    setDeleteIcon(image);
}

void cGroupBundleMods2::Event_pageClose()
{
    twNotificationCenter::stopListening(this);
}

void cGroupBundleMods2::Event_updateLayout()
{
    // A quarter of the free height above each notice would sit too high;
    // a third, with the fraction of the sum dropped (−20.5 gives −20).
    const std::pair<kx::ui::Label*, kx::ui::Control*> notices[] = {
        {mtranslationsListNotice, mtranslationsList},
        {mbundleModificationsListNotice, mbundleModificationsList},
        {mmanifestFoldersNotice, mmanifestFolders},
        {mbundleAdditionsNotice, mbundleAdditions},
    };
    for (const auto& [notice, list] : notices) {
        if (!notice || !list)
            continue;
        const double left = list->left() + (list->width() - notice->width()) / 2.0;
        const double top = list->top() + (list->height() - notice->height()) / 3.0;
        notice->setLeft(int(std::trunc(left)));
        notice->setTop(int(std::trunc(top)));
    }
    controlsHolder::Event_updateLayout();
}

void cGroupBundleMods2::showRequired(int marker)
{
    requiredIcon* icon = mreqIcon[std::size_t(marker)];
    kx::ui::Control* field = nullptr;
    QString text;
    switch (marker) {
    case 0:
        field = mmanifestTitle;
        text = mmanifestTitle->text();
        break;
    case 1:
        field = mmanifestIdentifier;
        text = mmanifestIdentifier->text();
        break;
    case 2:
        field = mmanifestTitlePagePath;
        text = mmanifestTitlePagePath->text();
        break;
    default:
        field = mmanifestIconPath;
        text = mmanifestIconPath->nativePath();
        break;
    }
    icon->visible(text.trimmed().isEmpty());
    if (marker == 3)
        setRight(field, icon->position());
    else
        setFieldWidth(field, icon->position() - field->left());
}
