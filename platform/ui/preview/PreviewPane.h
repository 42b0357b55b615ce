// What the preview panel shows of one file, chosen by its content: pictures
// (the formats Qt's image readers know, icns files through the registered
// icon-file reader), PDF pages, plain text, property lists (as XML, binary
// ones converted), RTF, and HTML as static rich text (no scripts, nothing
// loaded from outside the file). Anything else, and any file that does not
// read, gets the generic pane: its icon, name, kind, size and modification
// date.
//
// Audio, video, 3-D, fonts, office documents and the contents of archives
// have no pane of their own.
#pragma once

#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTextBrowser;

namespace kx::ui {

class PreviewPane : public QWidget {
public:
    enum class Kind { None, Image, Pdf, Text, RichText, Html, Generic };

    explicit PreviewPane(QWidget* parent = nullptr);

    // Shows the file (an empty path shows nothing).
    void show(const QString& path);
    Kind kind() const { return m_kind; }
    // What the text panes hold, as plain text.
    QString text() const;
    // The generic pane's lines (name, kind, size, date), in that order.
    QStringList facts() const;
    // Pages of a PDF shown.
    int pageCount() const { return m_pages; }
    // The picture shown (image and icns files), null otherwise.
    QImage image() const { return m_image; }

    // Files larger than this show as text only up to it.
    static constexpr qint64 maxTextBytes = 4 * 1024 * 1024;
    // At most this many PDF pages are drawn.
    static constexpr int maxPdfPages = 20;

private:
    bool showImage(const QString& path);
    bool showIcns(const QString& path);
    bool showPdf(const QString& path);
    bool showText(const QString& path, Kind kind);
    bool showPropertyList(const QString& path);
    void showGeneric(const QString& path);

    Kind m_kind = Kind::None;
    QImage m_image;
    int m_pages = 0;
    QStringList m_facts;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_picture = nullptr;
    QScrollArea* m_pdfArea = nullptr;
    QTextBrowser* m_browser = nullptr;
    QWidget* m_generic = nullptr;
    QLabel* m_genericIcon = nullptr;
    QLabel* m_genericText = nullptr;
};

} // namespace kx::ui
