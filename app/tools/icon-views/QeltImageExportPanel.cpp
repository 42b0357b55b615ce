/*
 * Shows the export options in a save panel and keeps them consistent with each other. Choosing a
 * format changes the panel's allowed type and switches between a page for lossy formats and one
 * for the rest. The quality exists twice, as a text field and as a slider, and each one's change
 * handler updates the other; the slider holds the value that counts. The controls are built in the
 * constructor, the format menu is filled on opening, and attaching to the panel then selects the
 * format the panel allows. One method pair turns the controls into a record and a record back into
 * the controls.
 */
#include "app/tools/icon-views/QeltImageExportPanel.h"

#include "app/core/appkit/NSSavePanel2019.h"
#include "app/core/kit/PopupMenuHelpers.h"

#include "shared/bridge/gui/CGImageDestination.h"
#include "shared/bridge/gui/CoreGraphics.h"
#include "shared/kit/RadoValue.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/LocalizedText.h"
#include "platform/core/NumberText.h"
#include "platform/foundation/String.h"
#include "platform/system/UniformTypes.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

#include <algorithm>
#include <cmath>

namespace {

// The panel and its label class have separate keys for the same words, so each can be translated
// on its own. The captions placed below use the panel's pair.
constexpr kx::LocalizedText captionFormat("QeltImageExportPanel.kCaptionFormat", "Format");
constexpr kx::LocalizedText captionQuality("QeltImageExportPanel.kCaptionQuality", "Quality");
constexpr kx::LocalizedText labelCaptionFormat("QeltImageExportPanel.tLabel.kCaptionFormat", "Format");
constexpr kx::LocalizedText labelCaptionQuality("QeltImageExportPanel.tLabel.kCaptionQuality", "Quality");

using namespace imageExportOptions;

// In per cent, the slider's unit. Field and slider both start from it, so they agree from the
// beginning.
constexpr int kQualityDefault = 80;

bool boolOf(const kx::JSONItem& record, const QString& key)
{
    // A missing key counts as false.
    return record.lookup(key, kx::Variant(false)).toBool();
}

} // namespace

QString QeltImageExportPanel::tLabel::kCaptionFormat(const QString& language) { return labelCaptionFormat.text(language); }
QString QeltImageExportPanel::tLabel::kCaptionQuality(const QString& language) { return labelCaptionQuality.text(language); }
QString QeltImageExportPanel::kCaptionFormat(const QString& language) { return captionFormat.text(language); }
QString QeltImageExportPanel::kCaptionQuality(const QString& language) { return captionQuality.text(language); }

QeltImageExportPanel::QeltImageExportPanel()
{
    setFrame(0, 0, kWidth, kHeight);
    dataGet.seal();
    dataSet.seal();
    attachedToPanel.seal();
    Activate.seal();
    // Fills the control pointers that the other methods use without testing them, so it has to run
    // before any of those methods.
    makeControls();
}

void QeltImageExportPanel::makeControls()
{
    using namespace kx::ui;
    using Q = QeltImageExportPanel;
    using namespace table;
    // A caption on the panel itself (page -1) or on a page, its words set
    // once it is placed.
    const auto caption = [](int index, int page, int top, const QString& text) {
        // A negative page puts the label straight on the panel, where it stays in view whichever
        // page shows.
        return Row{.name = "tLabel", .index = index, .parent = page < 0 ? nullptr : "PagePanel1", .page = page,
                   .left = 20, .top = top, .width = 100, .height = 20,
                   .make = make<tLabel>(),
                   .settings = set<tLabel>([](tLabel& label) { label.setTextAlign(TextAlign::Right); }),
                   .handlers = [index, text](Q& panel, Control& c) {
                       // The index is the label's slot in mlabels, which has five. The captions
                       // use 0, 1, 2 and 4; slot 4 is the one formatSelector_Change() shows and
                       // hides.
                       panel.mlabels[index] = &as<tLabel>(c);
                       panel.mlabels[index]->setText(text);
                   }};
    };
    // The table gives each control its place, initial settings and a handler that stores its
    // pointer and attaches its events. PagePanel1 stands before the rows that name it as parent.
    const std::vector<Row> rows = {
        {.name = "formatSelector", .left = 132, .top = 22, .width = 275, .height = 20,
         .make = make<PopupMenu>(),
         .handlers = on<Q, PopupMenu>([](Q& panel, PopupMenu& format) {
             panel.mformatSelector = &format;
             format.Change.attach([&panel](Control&) { panel.formatSelector_Change(); });
         })},
        {.name = "PagePanel1", .left = 0, .top = 52, .width = kWidth, .height = 53,
         .make = [] { return std::make_unique<PagePanel>(2); },
         .handlers = [](Q& panel, Control& c) { panel.mPagePanel1 = &as<PagePanel>(c); }},
        caption(0, -1, 21, kCaptionFormat()),
        caption(1, 0, 52, kCaptionQuality()),
        caption(2, 1, 52, QStringLiteral("Bit depth")),
        caption(4, 1, 83, QStringLiteral("Compression")),
        // Page 0: the lossy formats. Focus goes field, slider, check box.
        {.name = "qualityValue", .parent = "PagePanel1", .page = 0, .left = 312, .top = 52, .width = 40, .height = 22,
         .make = make<TextField>(),
         .settings = set<TextField>([](TextField& field) {
             field.setTextAlign(TextAlign::Right);
             field.setHasBorder(true);
             // Enough for "100", but also for "999"; qualityValue_TextChange() deals with values
             // above the range.
             field.setMaximumCharactersAllowed(3);
             field.setText(QString::number(kQualityDefault));
         }),
         .handlers = on<Q, TextField>([](Q& panel, TextField& field) {
             panel.mqualityValue = &field;
             field.TextChange.attach([&panel](Control&) { panel.qualityValue_TextChange(); });
         })},
        {.name = "imageQuality", .parent = "PagePanel1", .page = 0, .left = 132, .top = 52, .width = 168, .height = 23,
         .make = make<Slider>(),
         .settings = set<Slider>([](Slider& slider) {
             slider.setMinimum(0);
             slider.setMaximum(100);
             slider.setLineStep(1);
             slider.setPageStep(20);
             slider.setTickStyle(Slider::TickStyle::None);
             slider.setLiveScroll(true);
             slider.setValue(kQualityDefault);
         }),
         .handlers = on<Q, Slider>([](Q& panel, Slider& slider) {
             panel.mimageQuality = &slider;
             slider.ValueChanged.attach([&panel](Control&) { panel.imageQuality_ValueChanged(); });
         })},
        {.name = "progressiveJPEG", .parent = "PagePanel1", .page = 0, .left = 132, .top = 84, .width = 220, .height = 20,
         .make = make<CheckBox>(),
         .settings = set<CheckBox>([](CheckBox& progressive) {
             progressive.setCaption(QStringLiteral("Progressive JPEG"));
             progressive.setHelpTag(QStringLiteral("Stores multiple versions of the image at differing qualities, useful "
                                                   "for displaying images on standard and high resolution displays."));
         }),
         .handlers = [](Q& panel, Control& c) { panel.mprogressiveJPEG = &as<CheckBox>(c); }},
        // Page 1: every other format.
        {.name = "bitDepth", .parent = "PagePanel1", .page = 1, .left = 132, .top = 53, .width = 106, .height = 20,
         .make = make<PopupMenu>(),
         .handlers = on<Q, PopupMenu>([](Q& panel, PopupMenu& depth) {
             panel.mbitDepth = &depth;
             // The rows have to exist before bitDepth_Open() can give them their tags.
             depth.AddRows({QStringLiteral("8-Bit"), QStringLiteral("16-Bit"), QStringLiteral("32-Bit")});
             depth.setSelectedRowIndex(0);
             panel.bitDepth_Open();
         })},
        {.name = "tiffCompressionLZW", .parent = "PagePanel1", .page = 1, .left = 132, .top = 84, .width = 145, .height = 20,
         .make = make<CheckBox>(),
         .settings = set<CheckBox>([](CheckBox& lzw) { lzw.setCaption(QStringLiteral("LZW Compression")); }),
         .handlers = [](Q& panel, Control& c) { panel.mtiffCompressionLZW = &as<CheckBox>(c); }},
    };
    // Building runs the row handlers, so mPagePanel1 is set only after this call.
    table::Builder<Q>(*this, "QeltImageExportPanel").buildAll(rows);
    // The first page shows once both are filled.
    mPagePanel1->setValue(0);
}

QeltImageExportPanel::tLabel* QeltImageExportPanel::label(int index) const
{
    // An index outside 0 to 4 gives null instead of reading past the array.
    return index >= 0 && index < 5 ? mlabels[index] : nullptr;
}

void QeltImageExportPanel::bitDepth_Open()
{
    // In the same order as the menu's rows: row 1 reads "16-Bit" and carries 16. The record is
    // made from these tags, so a change to the rows has to be matched here.
    const int depths[] = {8, 16, 32};
    for (int row = 0; row < 3; ++row)
        mbitDepth->setRowTagAt(row, kx::Variant(depths[row]));
}

QStringList QeltImageExportPanel::supportedFormats()
{
    // Keeps the order in which the types are reported. Event_Open() fills the menu from this list,
    // and the first entry is the fallback for a record without a format.
    QStringList formats;
    for (const QString& identifier : CoreGraphics::CGImageDestinationCopyTypeIdentifiers())
        formats.append(Tarnkit::RadoValue(kx::ns::String::make(identifier)).toString());
    return formats;
}

QString QeltImageExportPanel::selectedFormat() const
{
    // With no row selected there is no tag to read, so the result is an empty string.
    if (mformatSelector->selectedRowIndex() < 0)
        return {};
    return mformatSelector->selectedRowTag().toString();
}

void QeltImageExportPanel::selectedFormat(const QString& identifier)
{
    // An empty identifier leaves the current selection alone.
    if (identifier.isEmpty())
        return;
    Tarnkit::selectViaTag(*mformatSelector, kx::Variant(identifier));
}

void QeltImageExportPanel::Event_Open()
{
    for (const QString& identifier : supportedFormats()) {
        // The filter works on the readable description, not on the identifier, and ignores case. A
        // type without a description is left out too, as its row would be blank. The menu can
        // therefore be shorter than supportedFormats().
        const QString description = kx::system::uti::description(identifier);
        // Icons and textures are not pictures to export to.
        if (description.trimmed().isEmpty() || description.contains(QLatin1String("textures"), Qt::CaseInsensitive)
            || description.contains(QLatin1String("icon"), Qt::CaseInsensitive))
            continue;
        mformatSelector->AddRow(description, kx::Variant(identifier));
    }
    // Gives the menu a valid selection until attaching to a panel picks the format that panel
    // allows.
    if (mformatSelector->RowCount() > 0)
        mformatSelector->setSelectedRowIndex(0);
    NSSavePanelAccessoryView::Event_Open();
}

void QeltImageExportPanel::Event_attachedToPanel()
{
    // Without a panel, or with one that has no allowed types, the selection made on opening stays.
    const std::shared_ptr<NSSavePanel2019> savePanel = panel();
    const QStringList types = savePanel ? savePanel->allowedFileTypes() : QStringList();
    if (types.isEmpty())
        return;
    // The system reads the allowed types back as identifiers ("jpg" as
    // "public.jpeg"); our panel keeps what it was given, so an extension is
    // turned into its identifier here.
    QString first = types.first();
    // Identifiers contain a dot and plain extensions don't. The export panel's "jpg" becomes
    // "public.jpeg", which is what the menu rows carry as tags; "public.png" would be used as it
    // is.
    if (!first.contains(QLatin1Char('.')))
        first = Tarnkit::UTIForExtension(first);
    Tarnkit::selectViaTag(*mformatSelector, kx::Variant(first));
}

void QeltImageExportPanel::Event_Activate()
{
    updateLabels();
}

void QeltImageExportPanel::Event_dataGet(kx::Dictionary&) {}

void QeltImageExportPanel::Event_dataSet(const kx::Dictionary&) {}

void QeltImageExportPanel::updateLabels() {}

void QeltImageExportPanel::formatSelector_Change()
{
    const QString format = selectedFormat();
    // The options view may not be attached yet, in which case only its own controls are adjusted.
    if (const std::shared_ptr<NSSavePanel2019> savePanel = panel())
        savePanel->allowedFileTypes({Tarnkit::UTIPreferredExtension(format, true)});
    // Page 0 holds the quality controls, page 1 the bit depth and compression. Lossy formats other
    // than JPEG also get page 0, but without the progressive check box.
    mPagePanel1->setValue(CoreGraphics::UTTypeIsLossyFormat(format) ? 0 : 1);
    mprogressiveJPEG->setVisible(Tarnkit::UTTypeConformsTo(format, {QStringLiteral("public.jpeg")}));
    const bool tiff = Tarnkit::UTTypeConformsTo(format, {QStringLiteral("public.tiff")});
    // Hiding a check box doesn't untick it. Its value still goes into the record, and the export
    // tests the format again before using it.
    mtiffCompressionLZW->setVisible(tiff);
    mlabels[4]->setVisible(tiff);
    updateLabels();
}

void QeltImageExportPanel::qualityValue_TextChange()
{
    // Runs on every change of the text, whether typed or written by the slider's handler. A text
    // that is refused leaves the slider as it was and records the reason; an accepted one clears
    // the reason and moves the slider.
    const QString text = mqualityValue->text().trimmed();
    // An emptied field is no quality: taking it as 0 would export the worst
    // picture without a word. The slider keeps what it had; the export says
    // why it does not go.
    const auto refuse = [this](const QString& reason) {
        // The stored reason is what the export asks for before it writes a lossy format. The help
        // tag shows the same text on the field meanwhile.
        m_qualityRefusal = reason;
        mqualityValue->setHelpTag(m_qualityRefusal);
    };
    if (text.isEmpty()) {
        refuse(QStringLiteral("The quality is empty. Type 0 to 100."));
        return;
    }
    const kx::TypedNumberReading reading = kx::readTypedNumber(text, kx::TypedNumberForm::Whole);
    // The tests depend on their order: the number may be looked at only once the reading has
    // succeeded. A failed reading brings its own reason; a value such as -5 gets the message about
    // being below 0.
    if (!reading || reading.number->kind != kx::TypedNumber::Kind::Integer || reading.number->integer < 0) {
        refuse(reading ? QStringLiteral("The quality \"%1\" is below 0. Type 0 to 100.").arg(text)
                       : QStringLiteral("The quality: ") + reading.reason);
        return;
    }
    // The slider's range bounds it: above 100 is 100.
    const int typed = int(std::min<std::int64_t>(reading.number->integer, 100));
    // A refusal ends as soon as a usable number is entered, otherwise it would still block the
    // export.
    if (!m_qualityRefusal.isEmpty()) {
        m_qualityRefusal.clear();
        mqualityValue->setHelpTag(QString());
    }
    // The comparison stops the two handlers from calling each other without end. Typing 250 with
    // the slider at 80 moves it to 100, its handler writes "100" into the field, and the next pass
    // finds nothing to change. Typing "080" at 80 leaves the text as typed.
    if (typed != mimageQuality->value())
        mimageQuality->setValue(typed);
}

void QeltImageExportPanel::imageQuality_ValueChanged()
{
    const QString shown = QString::number(mimageQuality->value());
    // The counterpart of the comparison above: text that already matches is not written again.
    // When the slider moves after a refusal, the new text passes through the field's handler,
    // which clears the refusal.
    if (mqualityValue->text() != shown)
        mqualityValue->setText(shown);
}

kx::JSONItem QeltImageExportPanel::exportOptions() const
{
    kx::JSONItem record = kx::JSONItem::newObject();
    record.setValue(kFormat, kx::Variant(selectedFormat()));
    // Taken from the slider and stored as a fraction, so 80 becomes 0.8. After a refused text this
    // is the last accepted quality, which is why callers have to ask for the refusal separately.
    record.setValue(kLossyCompression, kx::Variant(double(mimageQuality->value()) / 100.0));
    // The tag is stored, not the row number: the second row gives 16, not 1.
    record.setValue(kBitDepth, kx::Variant(std::int64_t(mbitDepth->selectedRowTag().toInt64())));
    record.setValue(kProgressJPEG, kx::Variant(mprogressiveJPEG->value()));
    record.setValue(kLZW, kx::Variant(mtiffCompressionLZW->value()));
    return record;
}

void QeltImageExportPanel::exportOptions(const std::optional<kx::JSONItem>& given)
{
    // No record at all changes nothing. A record that lacks some keys does: each missing one sets
    // its control to the default.
    if (!given)
        return;
    const kx::JSONItem& record = *given;
    const QStringList formats = supportedFormats();
    const QString firstFormat = formats.isEmpty() ? QString() : formats.first();
    Tarnkit::selectViaTag(*mformatSelector, kx::Variant(record.lookup(kFormat, kx::Variant(firstFormat)).toString()));
    // The small addition makes up for binary rounding: 0.29 * 100 comes out just under 29 and
    // would otherwise be cut to 28.
    const double lossy = record.lookup(kLossyCompression, kx::Variant(kLossyDefault)).toDouble();
    // The fraction of the per-cent value is dropped (0.6 gives 60).
    mimageQuality->setValue(int(std::floor(lossy * 100.0 + 1e-9)));
    // Converted to int because bitDepth_Open() tags the rows with ints.
    Tarnkit::selectViaTag(*mbitDepth, kx::Variant(int(record.lookup(kBitDepth, kx::Variant(8)).toInt64())));
    mprogressiveJPEG->setValue(boolOf(record, kProgressJPEG));
    mtiffCompressionLZW->setValue(boolOf(record, kLZW));
}
