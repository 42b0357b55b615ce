// The options view of the image export's save panel: the format among those
// the system writes, a quality and progressive scan for lossy formats, a bit
// depth and LZW compression for the others. It keeps the save panel's allowed
// type in step with the chosen format, and hands its choices over as one
// JSON record (exportOptions), keys in a fixed order.
#pragma once

#include "app/core/appkit/NSSavePanelAccessoryView.h"

#include "platform/core/JSONItem.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"

#include <QString>
#include <QStringList>

#include <optional>

// The keys of the options record the panel gives and the export reads, and
// the lossy compression taken when the record has none.
namespace imageExportOptions {
inline const QString kFormat = QStringLiteral("format");
inline const QString kLossyCompression = QStringLiteral("lossyCompression");
inline const QString kBitDepth = QStringLiteral("bitdepth");
inline const QString kProgressJPEG = QStringLiteral("progressJPEG");
inline const QString kLZW = QStringLiteral("tiFFLZWCompression");
inline constexpr double kLossyDefault = 0.6;
} // namespace imageExportOptions

namespace kx::ui {
class CheckBox;
class PagePanel;
class PopupMenu;
class Slider;
class TextField;
} // namespace kx::ui

class QeltImageExportPanel : public NSSavePanelAccessoryView {
public:
    // The caption labels of the panel (members 0, 1, 2 and 4).
    class tLabel : public kx::ui::Label {
    public:
        static QString kCaptionFormat(const QString& language = {});
        static QString kCaptionQuality(const QString& language = {});
    };

    QeltImageExportPanel();

    static constexpr int kWidth = 427;
    static constexpr int kHeight = 105;

    virtual void updateLabels();
    // A new record of the controls' present state.
    virtual kx::JSONItem exportOptions() const;
    // Sets the controls from the record; none changes nothing.
    virtual void exportOptions(const std::optional<kx::JSONItem>& record);

    // The tag of the selected format row; empty when none is selected.
    QString selectedFormat() const;
    void selectedFormat(const QString& identifier);

    // Every type the system writes, in its order, asked afresh.
    static QStringList supportedFormats();
    static QString kCaptionFormat(const QString& language = {});
    static QString kCaptionQuality(const QString& language = {});

    kx::ui::PopupMenu* formatSelector() const { return mformatSelector; }
    kx::ui::PagePanel* PagePanel1() const { return mPagePanel1; }
    kx::ui::Slider* imageQuality() const { return mimageQuality; }
    kx::ui::TextField* qualityValue() const { return mqualityValue; }
    kx::ui::CheckBox* progressiveJPEG() const { return mprogressiveJPEG; }
    kx::ui::PopupMenu* bitDepth() const { return mbitDepth; }
    kx::ui::CheckBox* tiffCompressionLZW() const { return mtiffCompressionLZW; }
    // Members 0, 1, 2 and 4; nullptr for any other index.
    tLabel* label(int index) const;
    // Why the typed quality is not one (read whole: digits, 0 to 100, an
    // empty field 0); empty when it is. The slider keeps its value meanwhile.
    QString qualityRefusal() const { return m_qualityRefusal; }

protected:
    void Event_Open() override;
    void Event_attachedToPanel() override;
    void Event_Activate() override;
    void Event_dataGet(kx::Dictionary& data) override;
    void Event_dataSet(const kx::Dictionary& data) override;

    virtual void formatSelector_Change();
    virtual void qualityValue_TextChange();
    virtual void imageQuality_ValueChanged();
    virtual void bitDepth_Open();

private:
    using Row = kx::ui::table::Row<QeltImageExportPanel>;
    void makeControls();

    kx::ui::PopupMenu* mformatSelector = nullptr;
    kx::ui::PagePanel* mPagePanel1 = nullptr;
    kx::ui::Slider* mimageQuality = nullptr;
    kx::ui::TextField* mqualityValue = nullptr;
    kx::ui::CheckBox* mprogressiveJPEG = nullptr;
    kx::ui::PopupMenu* mbitDepth = nullptr;
    kx::ui::CheckBox* mtiffCompressionLZW = nullptr;
    tLabel* mlabels[5] = {};
    QString m_qualityRefusal;
};
