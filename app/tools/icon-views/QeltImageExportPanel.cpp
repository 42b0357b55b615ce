#include "app/tools/icon-views/QeltImageExportPanel.h"

#include "app/core/appkit/NSSavePanel2019.h"
#include "app/core/kit/PopupMenuHelpers.h"

#include "shared/bridge/gui/CGImageDestination.h"
#include "shared/bridge/gui/CoreGraphics.h"
#include "shared/kit/RadoValue.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/LocalizedText.h"
#include "platform/foundation/String.h"
#include "platform/system/UniformTypes.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

#include <cmath>

namespace {

constexpr kx::LocalizedText captionFormat("QeltImageExportPanel.kCaptionFormat", "Format");
constexpr kx::LocalizedText captionQuality("QeltImageExportPanel.kCaptionQuality", "Quality");
constexpr kx::LocalizedText labelCaptionFormat("QeltImageExportPanel.tLabel.kCaptionFormat", "Format");
constexpr kx::LocalizedText labelCaptionQuality("QeltImageExportPanel.tLabel.kCaptionQuality", "Quality");

using namespace imageExportOptions;

constexpr int kQualityDefault = 80;

// Where the caption labels go; `page` -1 is the panel itself.
struct LabelDesign {
    int index;
    int page;
    int left, top, width, height;
};
const LabelDesign kLabels[] = {
    {0, -1, 20, 21, 100, 20},
    {1, 0, 20, 52, 100, 20},
    {2, 1, 20, 52, 100, 20},
    {4, 1, 20, 83, 100, 20},
};

bool boolOf(const kx::JSONItem& record, const QString& key)
{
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
    makeControls();
}

void QeltImageExportPanel::makeControls()
{
    using namespace kx::ui;
    auto format = std::make_unique<PopupMenu>();
    format->setName(QStringLiteral("formatSelector"));
    format->setFrame(132, 22, 275, 20);
    mformatSelector = addControl(std::move(format));
    mformatSelector->Change.attach([this](Control&) { formatSelector_Change(); });

    auto pages = std::make_unique<PagePanel>(2);
    pages->setName(QStringLiteral("PagePanel1"));
    pages->setFrame(0, 52, kWidth, 53);
    mPagePanel1 = addControl(std::move(pages));

    for (const LabelDesign& design : kLabels) {
        auto made = std::make_unique<tLabel>();
        made->setName(QStringLiteral("tLabel"));
        made->setIndex(design.index);
        made->setFrame(design.left, design.top, design.width, design.height);
        made->setTextAlign(kx::ui::TextAlign::Right);
        mlabels[design.index] = design.page < 0 ? addControl(std::move(made)) : mPagePanel1->addControlToPage(std::move(made), design.page);
    }
    mlabels[0]->setText(kCaptionFormat());
    mlabels[1]->setText(kCaptionQuality());
    mlabels[2]->setText(QStringLiteral("Bit depth"));
    mlabels[4]->setText(QStringLiteral("Compression"));

    // Page 0: the lossy formats. Focus goes field, slider, check box.
    auto field = std::make_unique<TextField>();
    field->setName(QStringLiteral("qualityValue"));
    field->setFrame(312, 52, 40, 22);
    field->setTextAlign(kx::ui::TextAlign::Right);
    field->setHasBorder(true);
    field->setMaximumCharactersAllowed(3);
    field->setText(QString::number(kQualityDefault));
    mqualityValue = mPagePanel1->addControlToPage(std::move(field), 0);
    mqualityValue->TextChange.attach([this](Control&) { qualityValue_TextChange(); });

    auto slider = std::make_unique<Slider>();
    slider->setName(QStringLiteral("imageQuality"));
    slider->setFrame(132, 52, 168, 23);
    slider->setMinimum(0);
    slider->setMaximum(100);
    slider->setLineStep(1);
    slider->setPageStep(20);
    slider->setTickStyle(Slider::TickStyle::None);
    slider->setLiveScroll(true);
    slider->setValue(kQualityDefault);
    mimageQuality = mPagePanel1->addControlToPage(std::move(slider), 0);
    mimageQuality->ValueChanged.attach([this](Control&) { imageQuality_ValueChanged(); });

    auto progressive = std::make_unique<CheckBox>();
    progressive->setName(QStringLiteral("progressiveJPEG"));
    progressive->setFrame(132, 84, 220, 20);
    progressive->setCaption(QStringLiteral("Progressive JPEG"));
    progressive->setHelpTag(QStringLiteral("Stores multiple versions of the image at differing qualities, useful for "
                                           "displaying images on standard and high resolution displays."));
    mprogressiveJPEG = mPagePanel1->addControlToPage(std::move(progressive), 0);

    // Page 1: every other format.
    auto depth = std::make_unique<PopupMenu>();
    depth->setName(QStringLiteral("bitDepth"));
    depth->setFrame(132, 53, 106, 20);
    mbitDepth = mPagePanel1->addControlToPage(std::move(depth), 1);
    mbitDepth->AddRows({QStringLiteral("8-Bit"), QStringLiteral("16-Bit"), QStringLiteral("32-Bit")});
    mbitDepth->setSelectedRowIndex(0);
    bitDepth_Open();

    auto lzw = std::make_unique<CheckBox>();
    lzw->setName(QStringLiteral("tiffCompressionLZW"));
    lzw->setFrame(132, 84, 145, 20);
    lzw->setCaption(QStringLiteral("LZW Compression"));
    mtiffCompressionLZW = mPagePanel1->addControlToPage(std::move(lzw), 1);
    mPagePanel1->setValue(0);
}

QeltImageExportPanel::tLabel* QeltImageExportPanel::label(int index) const
{
    return index >= 0 && index < 5 ? mlabels[index] : nullptr;
}

void QeltImageExportPanel::bitDepth_Open()
{
    const int depths[] = {8, 16, 32};
    for (int row = 0; row < 3; ++row)
        mbitDepth->setRowTagAt(row, kx::Variant(depths[row]));
}

QStringList QeltImageExportPanel::supportedFormats()
{
    QStringList formats;
    for (const QString& identifier : CoreGraphics::CGImageDestinationCopyTypeIdentifiers())
        formats.append(Tarnkit::RadoValue(kx::ns::String::make(identifier)).toString());
    return formats;
}

QString QeltImageExportPanel::selectedFormat() const
{
    if (mformatSelector->selectedRowIndex() < 0)
        return {};
    return mformatSelector->selectedRowTag().toString();
}

void QeltImageExportPanel::selectedFormat(const QString& identifier)
{
    if (identifier.isEmpty())
        return;
    Tarnkit::selectViaTag(*mformatSelector, kx::Variant(identifier));
}

void QeltImageExportPanel::Event_Open()
{
    for (const QString& identifier : supportedFormats()) {
        const QString description = kx::system::uti::description(identifier);
        // Icons and textures are not pictures to export to.
        if (description.trimmed().isEmpty() || description.contains(QLatin1String("textures"), Qt::CaseInsensitive)
            || description.contains(QLatin1String("icon"), Qt::CaseInsensitive))
            continue;
        mformatSelector->AddRow(description, kx::Variant(identifier));
    }
    if (mformatSelector->RowCount() > 0)
        mformatSelector->setSelectedRowIndex(0);
    NSSavePanelAccessoryView::Event_Open();
}

void QeltImageExportPanel::Event_attachedToPanel()
{
    const std::shared_ptr<NSSavePanel2019> savePanel = panel();
    const QStringList types = savePanel ? savePanel->allowedFileTypes() : QStringList();
    if (types.isEmpty())
        return;
    // The system reads the allowed types back as identifiers ("jpg" as
    // "public.jpeg"); our panel keeps what it was given, so an extension is
    // turned into its identifier here.
    QString first = types.first();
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
    if (const std::shared_ptr<NSSavePanel2019> savePanel = panel())
        savePanel->allowedFileTypes({Tarnkit::UTIPreferredExtension(format, true)});
    mPagePanel1->setValue(CoreGraphics::UTTypeIsLossyFormat(format) ? 0 : 1);
    mprogressiveJPEG->setVisible(Tarnkit::UTTypeConformsTo(format, {QStringLiteral("public.jpeg")}));
    const bool tiff = Tarnkit::UTTypeConformsTo(format, {QStringLiteral("public.tiff")});
    mtiffCompressionLZW->setVisible(tiff);
    mlabels[4]->setVisible(tiff);
    updateLabels();
}

void QeltImageExportPanel::qualityValue_TextChange()
{
    QString digits;
    for (QChar c : mqualityValue->text())
        if (c.isDigit())
            digits.append(c);
    const int typed = digits.toInt();   // 0 for an empty field
    if (typed != mimageQuality->value())
        mimageQuality->setValue(typed);
}

void QeltImageExportPanel::imageQuality_ValueChanged()
{
    const QString shown = QString::number(mimageQuality->value());
    if (mqualityValue->text() != shown)
        mqualityValue->setText(shown);
}

kx::JSONItem QeltImageExportPanel::exportOptions() const
{
    kx::JSONItem record = kx::JSONItem::newObject();
    record.setValue(kFormat, kx::Variant(selectedFormat()));
    record.setValue(kLossyCompression, kx::Variant(double(mimageQuality->value()) / 100.0));
    record.setValue(kBitDepth, kx::Variant(std::int64_t(mbitDepth->selectedRowTag().toInt64())));
    record.setValue(kProgressJPEG, kx::Variant(mprogressiveJPEG->value()));
    record.setValue(kLZW, kx::Variant(mtiffCompressionLZW->value()));
    return record;
}

void QeltImageExportPanel::exportOptions(const std::optional<kx::JSONItem>& given)
{
    if (!given)
        return;
    const kx::JSONItem& record = *given;
    const QStringList formats = supportedFormats();
    const QString firstFormat = formats.isEmpty() ? QString() : formats.first();
    Tarnkit::selectViaTag(*mformatSelector, kx::Variant(record.lookup(kFormat, kx::Variant(firstFormat)).toString()));
    const double lossy = record.lookup(kLossyCompression, kx::Variant(kLossyDefault)).toDouble();
    // The fraction of the per-cent value is dropped (0.6 gives 60).
    mimageQuality->setValue(int(std::floor(lossy * 100.0 + 1e-9)));
    Tarnkit::selectViaTag(*mbitDepth, kx::Variant(int(record.lookup(kBitDepth, kx::Variant(8)).toInt64())));
    mprogressiveJPEG->setValue(boolOf(record, kProgressJPEG));
    mtiffCompressionLZW->setValue(boolOf(record, kLZW));
}
