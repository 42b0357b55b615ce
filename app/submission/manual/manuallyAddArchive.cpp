// The sheet's design, its paint, opening a file, the inspection's completion,
// messages, errors and the stacking of the groups.
#include "app/submission/manual/manuallyAddArchive.h"

#include "app/submission/manual/archiveInfo.h"

#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/small/requiredIcon.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/services/icons.h"
#include "app/core/services/sharedStrings.h"
#include "app/submission/accountviews/ASAccountSelector.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/DateTimeCaption.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/TextReplacement.h"
#include "shared/kit/gui/WorkspaceIcons.h"

#include "platform/core/LocalizedText.h"
#include "platform/core/Pair.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QLocale>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <cmath>

namespace {

// A private-use code point that Apple's system fonts draw as the Apple logo; other fonts may show
// nothing useful for it.
const QString kApple = QString(QChar(0xF8FF));
constexpr kx::LocalizedText captionCheckForResults("manuallyAddArchive.kCaptionCheckForResults", "Check Results");

// The icon well ends at 20 + 64 = 84, so the first visible group starts 4 below it.
constexpr int kStackTop = 88;
constexpr int kGroupGap = 12;
// Centres the group boxes: the sheet is 384 wide and a box 344, which leaves 20 on either side.
constexpr int kBoxLeft = 20;

using namespace kx::ui::table;

// Describes every control of the sheet as a row: its name, its frame, how to make it and how to
// connect its events. Rows with a parent are placed relative to that group, and the group's own
// row comes earlier. Names such as tLabel and reqIcon occur more than once and are told apart by
// their index. The handlers get the sheet as an argument and pass events on to its methods.
std::vector<manuallyAddArchive::controlRow> makeTable()
{
    using M = manuallyAddArchive;
    using kx::ui::Control;
    std::vector<M::controlRow> t;
    // Controls no group holds.
    t.push_back({.name = "bundleIcon", .left = 160, .top = 20, .width = 64, .height = 64,
                 .make = make<iconWell>()});
    // The two arrows stand on either side of the icon and stay hidden until archiveCallBack finds
    // at least two applications.
    t.push_back({.name = "appSelectorDown", .left = 20, .top = 37, .width = 30, .height = 30, .visible = false,
                 .make = make<kx::ui::PushButton>(),
                 .handlers = [](M& w, Control& c) {
                     c.Open.attach([&w](Control& s) { w.appSelectorDown_Open(as<kx::ui::PushButton>(s)); });
                     as<kx::ui::PushButton>(c).Action.attach([&w](Control& s) { w.appSelectorDown_Action(as<kx::ui::PushButton>(s)); });
                 }});
    t.push_back({.name = "appSelectorUp", .left = 334, .top = 37, .width = 30, .height = 30, .visible = false,
                 .make = make<kx::ui::PushButton>(),
                 .handlers = [](M& w, Control& c) {
                     c.Open.attach([&w](Control& s) { w.appSelectorUp_Open(as<kx::ui::PushButton>(s)); });
                     as<kx::ui::PushButton>(c).Action.attach([&w](Control& s) { w.appSelectorUp_Action(as<kx::ui::PushButton>(s)); });
                 }});
    // Held to the bottom edge and not to the top, because updateLayout changes the height of the
    // sheet. 706 + 20 leaves 20 below the button at the design height of 746, the same margin
    // updateLayout adds.
    t.push_back(button({.name = "cancelButton",
                        .left = 144, .top = 706, .width = 80, .height = 20, .lockTop = false, .lockBottom = true},
                       {.caption = "Cancel", .isCancel = true}, &M::cancelButton_Action));
    // Starts disabled; updateSendButton is called after each change that can affect it.
    t.push_back(button({.name = "submitButton",
                        .left = 240, .top = 706, .width = 124, .height = 20, .lockTop = false, .lockBottom = true,
                        .enabled = false},
                       {.caption = M::kCaptionSendToStore(), .isDefault = true}, &M::submitButton_Action));
    // Joins the sheet to the program-wide concealment of wallpaper tinting.
    t.push_back({.name = "TWWC", .hasFrame = false, .make = make<TWWallpaperConcealer>()});
    // The groups; updateLayout places them.
    t.push_back({.name = "groupProgress", .left = 0, .top = 0, .width = 384, .height = 31,
                 .make = make<kx::ui::ContainerControl>(),
                 .handlers = [](M&, Control& c) { as<kx::ui::ContainerControl>(c).setTransparent(true); }});
    // Hidden until an application has been read, since its labels hold only sample text before
    // that.
    t.push_back({.name = "groupStaticInfo", .left = 0, .top = 0, .width = 384, .height = 64, .visible = false,
                 .make = make<kx::ui::ContainerControl>(),
                 .handlers = [](M&, Control& c) { as<kx::ui::ContainerControl>(c).setTransparent(true); }});
    // Visible in the design, but showForFile hides it before the inspection starts, and setMessage
    // shows it again when there is something to say.
    t.push_back({.name = "groupCriticalError", .left = 0, .top = 0, .width = 384, .height = 45,
                 .make = make<kx::ui::ContainerControl>(),
                 .handlers = [](M&, Control& c) { as<kx::ui::ContainerControl>(c).setTransparent(true); }});
    // For the cases in which the archive does not tell the version and identifier, so that the
    // user can type them.
    t.push_back({.name = "groupManualAppInfo", .left = 0, .top = 0, .width = 384, .height = 53, .visible = false,
                 .make = make<kx::ui::ContainerControl>(),
                 .handlers = [](M&, Control& c) { as<kx::ui::ContainerControl>(c).setTransparent(true); }});
    // Shown only for a disk image that has no Developer ID Application signature.
    t.push_back(group<M>({.name = "groupCodeSigning", .left = 20, .top = 0, .width = 344, .height = 60, .visible = false},
                         {.caption = "Code Sign Disk Image"}));
    t.push_back(group<M>({.name = "groupSubmit", .left = 20, .top = 0, .width = 344, .height = 80},
                         {.caption = "Submission Information"}));
    t.push_back(group<M>({.name = "groupFileInformation", .left = 20, .top = 0, .width = 344, .height = 84},
                         {.caption = "File Information"}));
    // Inside the groups, relative to them.
    t.push_back({.name = "ProgressWheel1", .parent = "groupProgress", .left = 105, .top = 8, .width = 16, .height = 16,
                 .make = make<kx::ui::ProgressWheel>()});
    t.push_back(label<M>({.name = "tLabel", .index = 0, .parent = "groupProgress",
                          .left = 133, .top = 7, .width = 145, .height = 16},
                         {.text = "Reading the archive..."}));
    t.push_back(label<M>({.name = "bundleName", .parent = "groupStaticInfo", .left = 20, .top = 0, .width = 344, .height = 20},
                         {.text = "Application Name", .bold = true, .align = kx::ui::TextAlign::Center}));
    t.push_back(label<M>({.name = "bundleVersionLabel", .parent = "groupStaticInfo",
                          .left = 20, .top = 20, .width = 344, .height = 20},
                         {.text = "Bundle Version", .font = "SmallSystem", .align = kx::ui::TextAlign::Center}));
    t.push_back(label<M>({.name = "bundleIdentifierLabel", .parent = "groupStaticInfo",
                          .left = 20, .top = 37, .width = 344, .height = 20},
                         {.text = "Bundle Identifier", .font = "SmallSystem", .align = kx::ui::TextAlign::Center}));
    // Locked to the right and bottom of its group, so the text area grows when setMessage sets the
    // group's height.
    t.push_back({.name = "errorMessage", .parent = "groupCriticalError",
                 .left = 16, .top = 0, .width = 352, .height = 45, .lockRight = true, .lockBottom = true,
                 .make = make<kx::ui::TextArea>(),
                 .handlers = [](M& w, Control& c) {
                     auto& area = as<kx::ui::TextArea>(c);
                     area.setReadOnly(true);
                     area.setStyled(true);
                     area.setHasBorder(false);
                     // No scroll bars are needed, because the group is made as high as the text.
                     area.setScrollbarVertical(false);
                     area.setScrollbarHorizontal(false);
                     area.setTextAlign(kx::ui::TextAlign::Center);
                     c.Open.attach([&w](Control& s) { w.errorMessage_Open(as<kx::ui::TextArea>(s)); });
                 }});
    t.push_back(label<M>({.name = "tLabel", .index = 1, .parent = "groupManualAppInfo",
                          .left = 40, .top = 0, .width = 67, .height = 20},
                         {.text = "Version:"}));
    t.push_back({.name = "bundleVersionField", .parent = "groupManualAppInfo",
                 .left = 108, .top = 0, .width = 236, .height = 22,
                 .make = make<kx::ui::TextField>(),
                 .handlers = [](M& w, Control& c) {
                     as<kx::ui::TextField>(c).setHint(QStringLiteral("Application Version"));
                     // Typing here can make the entries complete or incomplete, so the send button
                     // is checked on each change, as it is for the identifier and the account.
                     as<kx::ui::TextField>(c).TextChange.attach([&w](Control&) { w.updateSendButton(); });
                 }});
    t.push_back(label<M>({.name = "tLabel", .index = 2, .parent = "groupManualAppInfo",
                          .left = 40, .top = 25, .width = 67, .height = 20},
                         {.text = "Identifier:"}));
    t.push_back({.name = "bundleIdentifierComboBox", .parent = "groupManualAppInfo",
                 .left = 108, .top = 25, .width = 236, .height = 20,
                 .make = make<kx::ui::ComboBox>(),
                 .handlers = [](M& w, Control& c) {
                     auto& box = as<kx::ui::ComboBox>(c);
                     box.setHint(QStringLiteral("Bundle Identifier"));
                     box.setAllowAutoComplete(true);
                     box.Open.attach([&w](Control& s) { w.bundleIdentifierComboBox_Open(as<kx::ui::ComboBox>(s)); });
                     box.Closing.attach([&w](Control& s) { w.bundleIdentifierComboBox_Close(as<kx::ui::ComboBox>(s)); });
                     box.TextChange.attach([&w](Control&) { w.updateSendButton(); });
                 }});
    t.push_back(label<M>({.name = "tLabel", .index = 3, .parent = "groupCodeSigning",
                          .left = 20, .top = 27, .width = 67, .height = 20},
                         {.text = "Identity:"}));
    t.push_back({.name = "signingIdentity", .parent = "groupCodeSigning",
                 .left = 88, .top = 29, .width = 202, .height = 20,
                 .make = make<kx::ui::PopupMenu>(),
                 .handlers = [](M& w, Control& c) {
                     auto& popup = as<kx::ui::PopupMenu>(c);
                     popup.Change.attach([&w](Control& s) { w.signingIdentity_Change(as<kx::ui::PopupMenu>(s)); });
                     popup.MouseDown.attach([&w](Control& s, int x, int y) {
                         return w.signingIdentity_MouseDown(as<kx::ui::PopupMenu>(s), x, y);
                     });
                 }});
    // This icon has index 1 although its row comes before that of index 0 in the submission box.
    // Look the icons up by index, not by their order in the table.
    t.push_back({.name = "reqIcon", .index = 1, .parent = "groupCodeSigning",
                 .left = 302, .top = 28, .width = 22, .height = 22, .lockLeft = false, .lockRight = true,
                 .make = make<requiredIcon>(), .handlers = [](M&, Control& c) { c.setHelpTag(M::kRequiredTooltip); }});
    t.push_back(label<M>({.name = "tLabel", .index = 4, .parent = "groupSubmit",
                          .left = 20, .top = 24, .width = 67, .height = 20},
                         {.text = "Account:"}));
    t.push_back({.name = "accountSelector", .parent = "groupSubmit", .left = 88, .top = 26, .width = 202, .height = 20,
                 .make = make<ASAccountSelector>(),
                 .handlers = [](M& w, Control& c) { as<ASAccountSelector>(c).Change.attach([&w](Control&) { w.updateSendButton(); }); }});
    t.push_back({.name = "reqIcon", .index = 0, .parent = "groupSubmit",
                 .left = 302, .top = 24, .width = 22, .height = 22, .lockLeft = false, .lockRight = true,
                 .make = make<requiredIcon>(), .handlers = [](M&, Control& c) { c.setHelpTag(M::kRequiredTooltip); }});
    t.push_back(checkBox({.name = "hasReceipt", .parent = "groupSubmit", .left = 20, .top = 50, .width = 304, .height = 20},
                         {.caption = "Have upload receipt"}, &M::hasReceipt_Action));
    // Ends at 75 + 22 = 97, below the 80 the group has in this table, so the group must be taller
    // whenever this field is visible.
    t.push_back({.name = "uploadReceipt", .parent = "groupSubmit",
                 .left = 20, .top = 75, .width = 304, .height = 22, .visible = false,
                 .make = make<kx::ui::TextField>(),
                 .handlers = [](M&, Control& c) {
                     auto& field = as<kx::ui::TextField>(c);
                     field.setHint(QStringLiteral("Upload Receipt"));
                     kx::ui::TextStyle style;
                     // A fixed-width font keeps the characters of a long receipt easy to compare.
                     style.fontName = QStringLiteral("Menlo");
                     style.fontSize = 12;
                     field.setTextStyle(style);
                 }});
    t.push_back(button({.name = "showInFinder", .parent = "groupFileInformation", .left = 16, .top = 22, .width = 20, .height = 20},
                       {.help = "Show in Finder"}, &M::showInFinder_Action, [](M& w, kx::ui::PushButton& b) {
                           b.Open.attach([&w](Control& s) { w.showInFinder_Open(as<kx::ui::PushButton>(s)); });
                       }));
    t.push_back(label<M>({.name = "fileName", .parent = "groupFileInformation",
                          .left = 45, .top = 22, .width = 279, .height = 20},
                         {.text = "Untitled", .font = "SmallSystem", .bold = true}));
    t.push_back(label<M>({.name = "fileModified", .parent = "groupFileInformation",
                          .left = 45, .top = 40, .width = 279, .height = 18},
                         {.text = "modified date", .font = "SmallSystem"}));
    t.push_back(label<M>({.name = "fileSize", .parent = "groupFileInformation",
                          .left = 45, .top = 58, .width = 287, .height = 18},
                         {.text = "file size", .font = "SmallSystem"}));
    return t;
}

QString quotedArchiveName(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Uses kApple, which must stay defined above it: objects with static storage in one source file
// are initialized in the order of their definitions.
const QString manuallyAddArchive::kRequiredTooltip =
    QStringLiteral("You need to select or create an account to be able to submit apps to Apple for either Notarization or for the ")
    + kApple + QStringLiteral(" App Store.");

// The three escaped bytes are the UTF-8 form of U+F8FF. The space after them also ends the last
// escape; a hexadecimal digit in its place would be read as part of it.
QString manuallyAddArchive::kCaptionSendToStore(const QString& language)
{
    // The constant holds the private-use logo character, which a constexpr text cannot.
    static const kx::LocalizedText captionSendToStore("manuallyAddArchive.kCaptionSendToStore", "Send to \xEF\xA3\xBF Store");
    return captionSendToStore.text(language);
}

QString manuallyAddArchive::kCaptionCheckForResults(const QString& language)
{
    return captionCheckForResults.text(language);
}

// Built on first use and shared by all sheets, which is why the handlers take the sheet as a
// parameter and do not hold one from the time the table was made.
const std::vector<manuallyAddArchive::controlRow>& manuallyAddArchive::controlTable()
{
    static const std::vector<controlRow> table = makeTable();
    return table;
}

// The order from top to bottom. updateLayout treats the entries from index 4 on as boxes with a
// side margin, so a group added or moved here may need that number changed too.
const std::vector<const char*>& manuallyAddArchive::groupOrder()
{
    static const std::vector<const char*> order{"groupProgress",    "groupStaticInfo", "groupCriticalError", "groupManualAppInfo",
                                                "groupCodeSigning", "groupSubmit",     "groupFileInformation"};
    return order;
}

manuallyAddArchive::manuallyAddArchive()
    : kx::ui::Window(Type::Sheet)
{
    Paint.seal();
    setTitle(QStringLiteral("Add Archive"));
    setWidth(384);
    // Only a starting height; updateLayout replaces it as soon as a file is shown.
    setHeight(746);
    setResizeable(false);
    kx::ui::table::Builder<manuallyAddArchive> rows(*this, "manuallyAddArchive");
    // A group's controls are laid out in the group's own coordinates.
    rows.framesInParent([](const controlRow&) { return true; });
    rows.buildAll(controlTable());
}

manuallyAddArchive::~manuallyAddArchive()
{
    *m_alive = false;
}

std::shared_ptr<manuallyAddArchive> manuallyAddArchive::make()
{
    return std::make_shared<manuallyAddArchive>();
}

// An index below 0 accepts the first control with the name. For names that occur several times,
// such as tLabel, the index is needed to get a particular one.
kx::ui::Control& manuallyAddArchive::named(const char* name, int index) const
{
    for (kx::ui::Control* control : controls())
        if (control->name() == QLatin1String(name) && (index < 0 || control->index() == index))
            return *control;
    return kx::ui::table::named(*this, "manuallyAddArchive", QString::fromLatin1(name), index);
}

// These accessors search by name on each call and cast to the type the table creates. A name or
// type changed in makeTable has to be changed here as well, and the compiler does not notice a
// mismatch between the two.
iconWell& manuallyAddArchive::bundleIcon() const { return as<iconWell>(named("bundleIcon")); }
kx::ui::PushButton& manuallyAddArchive::appSelectorDown() const { return as<kx::ui::PushButton>(named("appSelectorDown")); }
kx::ui::PushButton& manuallyAddArchive::appSelectorUp() const { return as<kx::ui::PushButton>(named("appSelectorUp")); }
kx::ui::PushButton& manuallyAddArchive::cancelButton() const { return as<kx::ui::PushButton>(named("cancelButton")); }
kx::ui::PushButton& manuallyAddArchive::submitButton() const { return as<kx::ui::PushButton>(named("submitButton")); }
TWWallpaperConcealer& manuallyAddArchive::TWWC() const { return as<TWWallpaperConcealer>(named("TWWC")); }
kx::ui::ContainerControl& manuallyAddArchive::groupProgress() const { return as<kx::ui::ContainerControl>(named("groupProgress")); }
kx::ui::ContainerControl& manuallyAddArchive::groupStaticInfo() const { return as<kx::ui::ContainerControl>(named("groupStaticInfo")); }
kx::ui::ContainerControl& manuallyAddArchive::groupCriticalError() const { return as<kx::ui::ContainerControl>(named("groupCriticalError")); }
kx::ui::ContainerControl& manuallyAddArchive::groupManualAppInfo() const { return as<kx::ui::ContainerControl>(named("groupManualAppInfo")); }
kx::ui::GroupBox& manuallyAddArchive::groupCodeSigning() const { return as<kx::ui::GroupBox>(named("groupCodeSigning")); }
kx::ui::GroupBox& manuallyAddArchive::groupSubmit() const { return as<kx::ui::GroupBox>(named("groupSubmit")); }
kx::ui::GroupBox& manuallyAddArchive::groupFileInformation() const { return as<kx::ui::GroupBox>(named("groupFileInformation")); }
kx::ui::ProgressWheel& manuallyAddArchive::ProgressWheel1() const { return as<kx::ui::ProgressWheel>(named("ProgressWheel1")); }
kx::ui::Label& manuallyAddArchive::tLabel(int index) const { return as<kx::ui::Label>(named("tLabel", index)); }
kx::ui::Label& manuallyAddArchive::bundleName() const { return as<kx::ui::Label>(named("bundleName")); }
kx::ui::Label& manuallyAddArchive::bundleVersionLabel() const { return as<kx::ui::Label>(named("bundleVersionLabel")); }
kx::ui::Label& manuallyAddArchive::bundleIdentifierLabel() const { return as<kx::ui::Label>(named("bundleIdentifierLabel")); }
kx::ui::TextArea& manuallyAddArchive::errorMessage() const { return as<kx::ui::TextArea>(named("errorMessage")); }
kx::ui::TextField& manuallyAddArchive::bundleVersionField() const { return as<kx::ui::TextField>(named("bundleVersionField")); }
kx::ui::ComboBox& manuallyAddArchive::bundleIdentifierComboBox() const { return as<kx::ui::ComboBox>(named("bundleIdentifierComboBox")); }
kx::ui::PopupMenu& manuallyAddArchive::signingIdentity() const { return as<kx::ui::PopupMenu>(named("signingIdentity")); }
requiredIcon& manuallyAddArchive::reqIcon(int index) const { return as<requiredIcon>(named("reqIcon", index)); }
ASAccountSelector& manuallyAddArchive::accountSelector() const { return as<ASAccountSelector>(named("accountSelector")); }
kx::ui::CheckBox& manuallyAddArchive::hasReceipt() const { return as<kx::ui::CheckBox>(named("hasReceipt")); }
kx::ui::TextField& manuallyAddArchive::uploadReceipt() const { return as<kx::ui::TextField>(named("uploadReceipt")); }
kx::ui::PushButton& manuallyAddArchive::showInFinder() const { return as<kx::ui::PushButton>(named("showInFinder")); }
kx::ui::Label& manuallyAddArchive::fileName() const { return as<kx::ui::Label>(named("fileName")); }
kx::ui::Label& manuallyAddArchive::fileModified() const { return as<kx::ui::Label>(named("fileModified")); }
kx::ui::Label& manuallyAddArchive::fileSize() const { return as<kx::ui::Label>(named("fileSize")); }

// ---- opening a file ----

void manuallyAddArchive::setIcon(kx::ns::Object* image)
{
    bundleIcon().setNSImage(image);
}

// Fills in what the file system knows, starts the inspection and opens the sheet as the last step.
// A zip or an early failure calls back while this method is still running, so the fields that
// archiveCallBack uses are set before readInformation.
void manuallyAddArchive::showForFile(const kx::FileItem& file, kx::ui::Window& window)
{
    mfile = file;
    // An alias is replaced by the file it points to. If resolving gives nil, the file that was
    // passed in is used again, and the alias test further down then reports it as broken.
    if (mfile.isAlias())
        mfile = kx::FileItem::resolvingAlias(mfile.parent().child(mfile.name()).nativePath());
    if (mfile.isNull())
        mfile = file;
    // Shown until the inspection supplies the application's own icon or an error replaces it.
    const QImage finderIcon = AppKit::iconImageForFile(mfile.nativePath());
    if (!finderIcon.isNull())
        setIcon(kx::ui::appkit::NSImage::fromQImage(finderIcon).get());
    bundleName().setText(mfile.name());
    fileName().setText(mfile.name());
    if (const auto modified = mfile.modificationDate()) {
        // Seconds with a fraction become whole milliseconds, and the rest is cut off: 1.2345
        // seconds give 1234.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(modified->secondsSinceEpoch() * 1000));
        fileModified().setText(sharedStrings::kCaptionModified() + QStringLiteral(": \t")
                               + Tarnkit::replaceMultiple(sharedStrings::kDateTime(),
                                                          kx::Pair{QStringLiteral("<date>"), Tarnkit::relativeDate(*modified)},
                                                          kx::Pair{QStringLiteral("<time>"), QLocale::system().toString(when.time(), QLocale::LongFormat)}));
    }
    fileSize().setText(sharedStrings::kCaptionSize() + QStringLiteral(": \t") + Tarnkit::formatBytes(quint64(mfile.length())));
    // Kept in a member because archiveCallBack chooses the channel by it.
    format = Tarnkit::nameExtension(mfile.name());
    // For these two the extension settles the channel. A package has to wait for its signature,
    // which archiveCallBack looks at.
    if (Tarnkit::sameText(format, QStringLiteral("zip")) || Tarnkit::sameText(format, QStringLiteral("dmg")))
        setChannel(1);
    // Still an alias after the attempt to resolve it, so there is no original to inspect. No
    // record is created in this branch, and the code that uses archive has to allow for that.
    if (mfile.isAlias()) {
        setError(QStringLiteral("The file ") + quotedArchiveName(mfile.name())
                 + QStringLiteral(" is a broken alias, and the original cannot be found."));
    } else {
        // Must come before readInformation. A failure reported during that call makes this group
        // visible, and hiding it afterwards would hide the message.
        groupCriticalError().setVisible(false);
        // Assigned before the reading starts, because showApplication takes the applications from
        // this member and not from the record passed to the handler.
        archive = archiveInfo::make(mfile);
        // The handler holds a bare this, and a tool may finish after the sheet is gone. The weak
        // pointer covers a destroyed sheet, the flag one that is closed but still exists.
        const std::weak_ptr<bool> alive = m_alive;
        // A completion after the sheet closed is dropped.
        archive->readInformation([this, alive](archiveInfo& record) {
            if (const auto live = alive.lock(); live && *live)
                archiveCallBack(record);
        });
    }
    // Lays out the sheet in either case: with the progress group while tools are running, or with
    // the result if the handler has already been called.
    updateLayout();
    // Any other kind of window gives null here, and then no account is selected in advance.
    scriptEditor = dynamic_cast<ShellDocumentWindow*>(&window);
    if (scriptEditor)
        if (const std::shared_ptr<kestrixDocument> document = scriptEditor->document())
            accountSelector().selectAccountViaID(document->submission()->appleAccountID());
    // Comes after the account selection, so the button starts from the account that is actually
    // shown.
    updateSendButton();
    ShowModalWithin(window);
}

// ---- the completion ----

void manuallyAddArchive::showApplication()
{
    // The test for a negative index must precede the conversion, which would turn -1 into a very
    // large number.
    if (!archive || selectedApplicationIndex < 0 || std::size_t(selectedApplicationIndex) >= archive->applications.size())
        return;
    const archiveApplication& app = *archive->applications[std::size_t(selectedApplicationIndex)];
    bundleIdentifierLabel().setText(app.identifier);
    bundleName().setText(app.displayName);
    bundleVersionLabel().setText(QStringLiteral("Version ") + app.versionString);
    // An application without an icon leaves the previous picture in place. After an error the
    // caution icon also stays while the user steps through the applications.
    if (archive->errorCode == 0 && app.icon)
        setIcon(app.icon.get());
}

// Can run twice for one disk image: first with the applications, then again if the detach fails.
// The tests go from the special licence code through errors and an existing staple to the normal
// results, so the first match decides what is shown.
void manuallyAddArchive::archiveCallBack(archiveInfo& record)
{
    groupProgress().setVisible(false);
    if (record.errorCode == archiveInfo::kLicenceAgreement) {
        setMessage(quotedArchiveName(mfile.name()) + QStringLiteral(" has a license agreement\nKestrix is unable to obtain information about the app."));
        setIcon(icons::note());
        groupManualAppInfo().setVisible(true);
        // The licence is not treated as a failure: the user can enter the details by hand, and
        // from here on the record counts as free of errors.
        record.errorCode = 0;
    } else if (record.errorCode != 0) {
        setError(record.errorMessage);
    } else if (record.archiveStapled == archiveInfo::yes) {
        setError(QStringLiteral("There's no need to Notarize ") + quotedArchiveName(mfile.name())
                 + QStringLiteral(".\n\nIt has already been Notarized and stapled."));
    } else if (record.applications.empty()) {
        // Packages without an error or a staple end up here, because their inspection adds no
        // applications. So does an image in which none was found.
        groupManualAppInfo().setVisible(true);
    } else {
        showApplication();
        groupStaticInfo().setVisible(true);
        if (record.applications.size() >= 2) {
            appSelectorDown().setVisible(true);
            appSelectorUp().setVisible(true);
            // The first application, index 0, is the one on show, so there is nothing before it
            // and at least one after it.
            appSelectorDown().setEnabled(false);
            appSelectorUp().setEnabled(true);
        }
    }
    if (Tarnkit::sameText(format, QStringLiteral("pkg"))) {
        // A signature such as "Developer ID Installer: X" gives channel 1; another signature, or
        // none, gives 2.
        setChannel(Tarnkit::containsText(record.archiveCodesignature, QStringLiteral("Developer ID")) ? 1 : 2);
    } else if (Tarnkit::sameText(format, QStringLiteral("dmg"))) {
        setChannel(1);
        // Such an image still has to be signed, so the list of identities is offered and the
        // receipt check box is taken away.
        if (!Tarnkit::containsText(record.archiveCodesignature, QStringLiteral("Developer ID Application"))) {
            groupCodeSigning().setVisible(true);
            buildCodesigningList();
            hasReceipt().setVisible(false);
        }
    }
    // Groups have been shown and hidden above, which does not move the others until the stack is
    // laid out again.
    updateLayout();
    updateSendButton();
}

// ---- messages ----

void manuallyAddArchive::setMessage(const QString& message)
{
    // Splitting an empty string would give one empty line. The empty list leads to the "Unknown
    // Error!" text below instead.
    const QStringList lines = message.isEmpty() ? QStringList() : message.split(QLatin1Char('\n'));
    groupCriticalError().setVisible(true);
    kx::ui::TextArea& area = errorMessage();
    // Cleared first, because a second message may follow on the same sheet and the text below is
    // only appended.
    area.setText(QString());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat plain;
    plain.setFontWeight(QFont::Normal);
    // Without styled text the same lines are added as plain text, so the message loses its bold
    // line but not its words.
    kx::ui::StyledText* styled = area.styledText();
    const auto insert = [&](const QString& text, const QTextCharFormat& face) {
        if (styled)
            styled->append(text, face, &centred);
        else
            area.AppendText(text);
    };
    if (lines.isEmpty()) {
        insert(QStringLiteral("Unknown Error!"), bold);
    } else {
        insert(lines.first() + QLatin1Char('\n'), bold);
        for (qsizetype i = 1; i < lines.size(); ++i)
            insert(lines[i] + QLatin1Char('\n'), plain);
    }
    // Measured after all the text is in. A height of 0 keeps the previous one, so the group does
    // not collapse; 61.7 becomes 61.
    const double height = Tarnkit::contentSize(area).height;
    if (height > 0)
        groupCriticalError().setHeight(std::trunc(height));
    updateLayout();
}

// Leaves only the message and the information about the file and any application already shown.
// The groups for entries are hidden first, because setMessage lays out the stack and would
// otherwise reserve room for them.
void manuallyAddArchive::setError(const QString& message)
{
    groupProgress().setVisible(false);
    groupSubmit().setVisible(false);
    groupManualAppInfo().setVisible(false);
    groupCodeSigning().setVisible(false);
    setMessage(message);
    // Set before updateSendButton is called, so the button is updated with the error already on
    // record.
    mhasError = true;
    setIcon(icons::caution());
    updateSendButton();
    updateLayout();
}

// Stacks the visible groups from top to bottom and fits the sheet to them. While an archive is
// read, the progress, submission and file groups are visible: they start at 88, 88 + 31 + 12 = 131
// and 131 + 80 + 12 = 223. The next position is 319, so the sheet becomes 319 + 8 + 20 + 20 = 367
// high.
void manuallyAddArchive::updateLayout()
{
    int y = kStackTop;
    for (std::size_t i = 0; i < groupOrder().size(); ++i) {
        kx::ui::Control& group = named(groupOrder()[i]);
        // A hidden group takes up neither height nor gap, so call this after every change of
        // visibility or group height.
        if (!group.visible())
            continue;
        // The first four groups are containers as wide as the sheet and start at its edge. The
        // later ones are framed boxes and get the margin.
        group.setLeft(i >= 4 ? kBoxLeft : 0);
        group.setTop(y);
        y += group.height() + kGroupGap;
    }
    // Room for the buttons, which follow the bottom edge: 8 more above them, their height and 20
    // below.
    setHeight(y + 8 + cancelButton().height() + 20);
}

// ---- control set-up and small handlers ----

void manuallyAddArchive::errorMessage_Open(kx::ui::TextArea& sender)
{
    // The message stands on the sheet's own background.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(sender.widget())) {
        area->setFrameShape(QFrame::NoFrame);
        // The frame and the viewport are painted separately, so removing the frame alone would
        // leave a filled rectangle behind the text.
        area->viewport()->setAutoFillBackground(false);
        QPalette palette = area->viewport()->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        area->viewport()->setPalette(palette);
        area->setStyleSheet(QStringLiteral("background: transparent"));
    }
}

void manuallyAddArchive::Event_Close()
{
    // A completion after the sheet closed finds nothing to show.
    *m_alive = false;
    // The flag is lowered before the base class closes the sheet, so a completion that arrives
    // during the closing is already dropped.
    kx::ui::Window::Event_Close();
}

void manuallyAddArchive::showInFinder_Open(kx::ui::PushButton& sender)
{
    sender.setBordered(false);
    // If the system has no image of this name, the cast gives null and the button stays without a
    // picture.
    if (auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"))))
        sender.setImage(QIcon(QPixmap::fromImage(image->rendered(2.0))));
}

void manuallyAddArchive::showInFinder_Action(kx::ui::PushButton&)
{
    // Without a record (a broken alias) the opened file is revealed.
    Tarnkit::showInFinder(archive ? archive->file : mfile);
}

// In this sheet "up" means the next application: the button is on the right, shows an arrow to the
// right and raises the index. "Down" is its counterpart on the left.
void manuallyAddArchive::appSelectorUp_Open(kx::ui::PushButton& sender)
{
    if (auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(AppKit::NSImage_withName(QStringLiteral("NSImageNameGoRightTemplate"))))
        sender.setImage(QIcon(QPixmap::fromImage(image->rendered(2.0))));
}

void manuallyAddArchive::appSelectorDown_Open(kx::ui::PushButton& sender)
{
    if (auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(AppKit::NSImage_withName(QStringLiteral("NSImageNameGoLeftTemplate"))))
        sender.setImage(QIcon(QPixmap::fromImage(image->rendered(2.0))));
}

// Relies on the button being disabled at the end of the list and sets both buttons again after the
// step. With three applications, going from index 1 to 2 enables the left arrow and disables the
// right one, since 2 is not below 2.
void manuallyAddArchive::appSelectorUp_Action(kx::ui::PushButton&)
{
    ++selectedApplicationIndex;
    showApplication();
    appSelectorDown().setEnabled(selectedApplicationIndex > 0);
    // The size is converted to int before 1 is subtracted; an unsigned 0 - 1 would wrap around to
    // a huge number and enable the button.
    appSelectorUp().setEnabled(archive && selectedApplicationIndex < int(archive->applications.size()) - 1);
}

void manuallyAddArchive::appSelectorDown_Action(kx::ui::PushButton&)
{
    // Safe from going below 0 only through the disabled state, which is set again two lines
    // further down whenever the index reaches 0.
    --selectedApplicationIndex;
    showApplication();
    appSelectorDown().setEnabled(selectedApplicationIndex > 0);
    appSelectorUp().setEnabled(archive && selectedApplicationIndex < int(archive->applications.size()) - 1);
}

// Closing does not stop a running inspection. The record keeps itself alive until its tools are
// done, so an attached image is still detached, and the result is dropped.
void manuallyAddArchive::cancelButton_Action(kx::ui::PushButton&)
{
    Close();
}

void manuallyAddArchive::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>&)
{
    // The colours are shared by the program and refreshed on demand, so this has to happen before
    // any of them is read below.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    const auto secondary = macOSThemeColors::labelSecondaryColor;
    // Set at each painting and not once at the start, so that the labels follow a change between
    // light and dark appearance.
    bundleVersionLabel().setTextColor(secondary);
    bundleIdentifierLabel().setTextColor(secondary);
    g.setDrawingColor(macOSThemeColors::windowFrameColor());
    // Starts one unit above the sheet and is one unit higher, so the upper line falls outside and
    // only the left, right and lower edges are drawn.
    g.DrawRectangle(0, -1, g.Width(), g.Height() + 1);
}
