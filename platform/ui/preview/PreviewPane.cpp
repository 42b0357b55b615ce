/*
 * Shows a file's contents in one of several stacked pages: a picture, a column of PDF pages, a
 * text browser, or an icon with basic facts. show() clears the state of the last file, picks one
 * reader from the file's type or contents, and falls back to the facts page when that reader
 * returns false. A reader that succeeds fills its page, brings it to the front and sets m_kind,
 * which text() and facts() check before they answer.
 */
#include "platform/ui/preview/PreviewPane.h"

#include "platform/foundation/PropertyListSerialization.h"
#include "platform/system/UniformTypes.h"
#include "platform/ui/art/IcnsReader.h"
#include "platform/ui/preview/PreviewPanel.h"
#include "platform/ui/text/RichTextFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPdfDocument>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace kx::ui {

namespace {

// Pictures are shown at most this large, never enlarged.
constexpr int kPictureWidth = 600;
constexpr int kPictureHeight = 440;
constexpr int kIconSize = 128;

// Rich text that stays what the file holds: links are not followed, and only
// resources beside the file (local files) are read; nothing is fetched from
// elsewhere. A text browser runs no scripts.
class StaticBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

protected:
    QVariant loadResource(int type, const QUrl& url) override
    {
        // A relative name such as pic.png goes on to the base class, which looks in the search
        // paths; a URL with a scheme other than a local file's gets an empty answer.
        if (!url.isRelative() && !url.isLocalFile())
            return {};
        return QTextBrowser::loadResource(type, url);
    }
};

bool conforms(const QString& type, const char* parent)
{
    // An empty type means that nothing is known of the file, so it conforms to nothing.
    return !type.isEmpty() && kx::system::uti::conformsTo(type, QString::fromLatin1(parent));
}

// Reads at most the given number of bytes. A file that cannot be opened gives an empty array,
// which matches no signature.
QByteArray head(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(bytes);
}

QImage fitted(const QImage& image)
{
    // Limits are in points and scaling is in pixels. An image of 2400 by 880 pixels at ratio 2
    // measures 1200 by 440 points, which is too wide; it is fitted into 1200 by 880 pixels and
    // comes out as 1200 by 440 pixels, or 600 by 220 points.
    const QSize logical = image.deviceIndependentSize().toSize();
    if (logical.width() <= kPictureWidth && logical.height() <= kPictureHeight)
        return image;
    return image.scaled(QSize(kPictureWidth, kPictureHeight) * image.devicePixelRatio(), Qt::KeepAspectRatio,
                        Qt::SmoothTransformation);
}

QString sizeText(qint64 bytes)
{
    const QLocale locale;
    // The traditional format counts in steps of 1024: 1536 bytes read as 1.5 kB, followed by the
    // exact count in the locale's digits.
    return QStringLiteral("%1 (%2 bytes)")
        .arg(locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat), locale.toString(bytes));
}

} // namespace

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    // Must be added first: show() selects this blank page by index 0 when the path is empty.
    m_stack->addWidget(new QWidget(m_stack));   // nothing

    m_picture = new QLabel(m_stack);
    m_picture->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_picture);

    m_pdfArea = new QScrollArea(m_stack);
    m_pdfArea->setWidgetResizable(true);
    m_pdfArea->setAlignment(Qt::AlignHCenter);
    m_stack->addWidget(m_pdfArea);

    auto* browser = new StaticBrowser(m_stack);
    // With both settings off, a click neither replaces the shown document nor opens another
    // program.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    browser->setReadOnly(true);
    m_browser = browser;
    m_stack->addWidget(m_browser);

    m_generic = new QWidget(m_stack);
    auto* row = new QHBoxLayout(m_generic);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(20);
    m_genericIcon = new QLabel(m_generic);
    m_genericIcon->setFixedSize(kIconSize, kIconSize);
    m_genericText = new QLabel(m_generic);
    // File names go into this label, so markup in a name must appear as typed and not be taken as
    // rich text.
    m_genericText->setTextFormat(Qt::PlainText);
    m_genericText->setWordWrap(true);
    row->addWidget(m_genericIcon, 0, Qt::AlignVCenter);
    row->addWidget(m_genericText, 1, Qt::AlignVCenter);
    m_stack->addWidget(m_generic);
}

QString PreviewPane::text() const
{
    return (m_kind == Kind::Text || m_kind == Kind::RichText || m_kind == Kind::Html) ? m_browser->toPlainText() : QString();
}

QStringList PreviewPane::facts() const
{
    return m_kind == Kind::Generic ? m_facts : QStringList();
}

void PreviewPane::show(const QString& path)
{
    // Cleared before anything is read, so a failed reader cannot leave the last file's image, page
    // count or facts behind.
    m_image = QImage();
    m_pages = 0;
    m_facts.clear();
    m_browser->clear();
    m_kind = Kind::None;
    if (path.isEmpty()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    const QFileInfo info(path);
    const QString type = kx::system::uti::typeOfFile(path);
    bool shown = false;
    // Only regular files reach the readers; folders and missing paths go straight to the facts
    // page. The specific types are tested before public.text, because RTF and HTML are kinds of
    // text too and would be shown as source. One branch is tried: a PDF that will not load is not
    // tried as an image.
    if (info.isFile()) {
        if (isIcnsFile(path))
            shown = showIcns(path);
        else if (conforms(type, "com.adobe.pdf") || head(path, 5) == "%PDF-")
            shown = showPdf(path);
        else if (conforms(type, "public.image") || !QImageReader::imageFormat(path).isEmpty())
            shown = showImage(path);
        else if (conforms(type, "com.apple.property-list"))
            shown = showPropertyList(path);
        else if (conforms(type, "public.rtf"))
            shown = showText(path, Kind::RichText);
        else if (conforms(type, "public.html"))
            shown = showText(path, Kind::Html);
        else if (conforms(type, "public.text"))
            shown = showText(path, Kind::Text);
    }
    if (!shown)
        showGeneric(path);
}

bool PreviewPane::showImage(const QString& path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo taken sideways appears upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    // m_image keeps the picture at full size; the label gets the fitted copy.
    m_image = image;
    m_picture->setPixmap(QPixmap::fromImage(fitted(image)));
    m_stack->setCurrentWidget(m_picture);
    m_kind = Kind::Image;
    return true;
}

bool PreviewPane::showIcns(const QString& path)
{
    const IconFilePicture picture = readIcnsFile(path);
    if (picture.isNull())
        return false;
    // The largest representation, shown at its size in points.
    QImage best;
    for (const QImage& rep : picture.representations) {
        // Compared by pixel area, so 512 by 512 beats 256 by 256. On a tie the earlier one stays,
        // since the test is strictly greater.
        if (best.isNull() || rep.width() * rep.height() > best.width() * best.height())
            best = rep;
    }
    m_image = best;
    m_picture->setPixmap(QPixmap::fromImage(fitted(best)));
    m_stack->setCurrentWidget(m_picture);
    m_kind = Kind::Image;
    return true;
}

bool PreviewPane::showPdf(const QString& path)
{
    // The document lives only for this call, so the pages are drawn to images now and not while
    // scrolling.
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1)
        return false;
    auto* pages = new QWidget();
    auto* column = new QVBoxLayout(pages);
    column->setSpacing(12);
    const qreal ratio = devicePixelRatioF();
    const int count = std::min(document.pageCount(), maxPdfPages);
    for (int i = 0; i < count; ++i) {
        const QSizeF points = document.pagePointSize(i);
        // Skipping a page without a size also keeps the division below from meeting a zero width.
        // Such a page is not counted in m_pages.
        if (points.isEmpty())
            continue;
        // Only the width is limited, as the area scrolls. A page of 612 by 792 points gets scale
        // 600/612, about 0.98, and at ratio 2 is drawn at 1200 by 1553 pixels. Narrower pages keep
        // scale 1.
        const qreal scale = std::min(1.0, kPictureWidth / points.width());
        const QSize size = (points * scale * ratio).toSize();
        // White paper under the page: PDF pages are drawn on nothing.
        QImage page(size, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            painter.drawImage(0, 0, document.render(i, size));
        }
        // Set after painting: with the ratio already set, the painter would work in points and the
        // page drawn at pixel size would overflow the image.
        page.setDevicePixelRatio(ratio);
        auto* label = new QLabel(pages);
        label->setPixmap(QPixmap::fromImage(page));
        column->addWidget(label, 0, Qt::AlignHCenter);
        if (i == 0)
            m_image = page;
        ++m_pages;
    }
    // No page could be drawn. The column has no parent yet, so it must be deleted by hand.
    if (m_pages == 0) {
        delete pages;
        return false;
    }
    // The scroll area takes ownership of the column and deletes the one it held before.
    m_pdfArea->setWidget(pages);
    m_stack->setCurrentWidget(m_pdfArea);
    m_kind = Kind::Pdf;
    return true;
}

bool PreviewPane::showText(const QString& path, Kind kind)
{
    if (kind == Kind::RichText) {
        QTextCursor cursor(m_browser->document());
        // The reader writes through the cursor straight into the browser's document, which show()
        // has already cleared.
        if (!kx::ui::text::RichTextFile::read(path, cursor))
            return false;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // Text past maxTextBytes is left out without a sign. If the cut falls inside a multi-byte
        // character, a replacement character ends the text.
        const QString text = QString::fromUtf8(file.read(maxTextBytes));
        if (kind == Kind::Html) {
            // Set before the HTML, so that relative names in it are looked up in the file's own
            // folder from the start.
            m_browser->setSearchPaths({QFileInfo(path).absolutePath()});
            m_browser->setHtml(text);
        } else {
            m_browser->setPlainText(text);
        }
    }
    m_stack->setCurrentWidget(m_browser);
    m_kind = kind;
    return true;
}

bool PreviewPane::showPropertyList(const QString& path)
{
    // One byte over the limit is read to tell a file of exactly maxTextBytes from a longer one. A
    // longer list would be cut short and could not be parsed, so its beginning is shown as plain
    // text.
    const QByteArray bytes = head(path, maxTextBytes + 1);
    if (bytes.size() > maxTextBytes)
        return showText(path, Kind::Text);
    QByteArray xml = bytes;
    kx::ns::PropertyListFormat format = kx::ns::PropertyListFormat::XML;
    const auto plist = kx::ns::PropertyListSerialization::propertyListWithData(bytes, kx::ns::PropertyListMutability::Immutable, &format);
    // A list in another format, such as binary, is rewritten as XML to be readable. One already in
    // XML is shown with the bytes of the file, so its own layout and comments remain.
    if (plist && format != kx::ns::PropertyListFormat::XML) {
        const auto written = kx::ns::PropertyListSerialization::dataWithPropertyList(plist.value().get(), kx::ns::PropertyListFormat::XML);
        if (!written)
            return false;
        xml = written.value();
    } else if (!plist && bytes.startsWith("bplist")) {
        // A damaged binary list has no readable form, so the facts page is used; other data that
        // does not parse is shown as it stands.
        return false;
    }
    m_browser->setPlainText(QString::fromUtf8(xml));
    m_stack->setCurrentWidget(m_browser);
    m_kind = Kind::Text;
    return true;
}

void PreviewPane::showGeneric(const QString& path)
{
    const QFileInfo info(path);
    const QLocale locale;
    QString kind = info.isDir() ? QStringLiteral("Folder") : kx::system::uti::description(kx::system::uti::typeOfFile(path));
    if (kind.isEmpty())
        kind = QStringLiteral("Document");
    // Name and kind come first and are present even for a path that no longer exists; size is
    // added for files, and the date for files and folders.
    m_facts = {info.fileName(), kind};
    if (info.exists()) {
        if (!info.isDir())
            m_facts << sizeText(info.size());
        m_facts << QStringLiteral("Modified ") + locale.toString(info.lastModified(), QLocale::LongFormat);
    } else {
        m_facts << QStringLiteral("The item can no longer be found.");
    }
    const QImage icon = PreviewPanel::iconFor(path);
    // Scaled in pixels and then marked with the ratio: at ratio 2 a square icon becomes 256 pixels
    // wide and fills the 128-point label. Unlike fitted(), this also enlarges small icons.
    QPixmap pixmap = QPixmap::fromImage(icon.scaled(QSize(kIconSize, kIconSize) * devicePixelRatioF(), Qt::KeepAspectRatio,
                                                    Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    m_genericIcon->setPixmap(pixmap);
    m_genericText->setText(m_facts.join(u'\n'));
    m_stack->setCurrentWidget(m_generic);
    m_kind = Kind::Generic;
}

} // namespace kx::ui
