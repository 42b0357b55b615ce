// The viewer's generated pages: one template (head, message box, tail), the
// error page and the search results.
#include "app/tools/help-viewer/TWHelpViewer.h"

#include "app/tools/help/HTMLIndexer.h"

#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/Log.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/TextReplacement.h"

#include "platform/core/BeneathRoot.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/system/HeldFolder.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/ModalResponse.h"
#include "platform/ui/interaction/SavePanel.h"
#include "platform/ui/web/HTMLViewer.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QMap>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <numeric>

// Built on the first call and shared afterwards, so callers fill in ${title} on a copy. The %1
// marker takes the theme's font name; the percent signs of the widths survive arg() because a
// space, not a digit, follows each of them. The stylesheet link is relative and resolves against
// the base location passed along when the page is loaded.
const QString& TWHelpViewer::pageHead()
{
    // The system's own font name, then the program's UI font: the web
    // engine knows no "-apple-system" here and would fall back to its
    // default serif font.
    static const QString head = QStringLiteral(
        "<html>\n"
        "\t<head>\n"
        "\t\t<title>${title}</title>\n"
        "\t\t<style type=\"text/css\">\n"
        "\t\t\tbody { font-family: -apple-system, \"%1\", sans-serif; padding: 20px; font-size: 15px }\n"
        "\t\t\t\n"
        "\t\t\t.searchWrapper { display: block; width: 100% }\n"
        "\t\t\t.searchResult { border-radius: 8px; padding: 15px; margin: 0px 0px 12px 0px; box-sizing: border-box; width: 100% }\n"
        "\t\t\t.searchResult h4, .searchResult p, .searchResult h5 { margin-top: 0px; margin-bottom: 0px }\n"
        "\t\t\t.searchResult a  { text-decoration: none }\n"
        "\t\t\t.searchResult a:link { color: unset }\n"
        "\t\t\t.searchResult a:visited { color: green }\n"
        "\t\t\t.searchResult a:hover { text-decoration: underline }\n"
        "\t\t\t.searchResult h4, .searchResult h5 { display: inline-block }\n"
        "\t\t\t.searchResult h5.index { float: right; background-color: #0085ff; padding: 5px 10px; border-radius: 16px; color: #fff; margin-left: 12px}\n"
        "\t\t\t\n"
        "\t\t\t.searchResult:nth-child(odd) { background: rgba(0, 0, 0, 0.05); }\n"
        "\t\t\t.searchResult:nth-child(even) { background: rgba(0, 0, 0, 0.025); }\n"
        "\t\t\t\n"
        "\t\t\t.messageWrapper { display: flex; justify-content: center }\n"
        "\t\t\t.messageBox { background-color: rgba(0, 0, 0, 0.15); display: inline-block; margin: 0px 0px 12px 0px;\n"
        "\t\t\t\ttext-align: center; padding: 20px; border-radius: 16px; max-width: 100% }\n"
        "\t\t\t.messageBox h2 { margin-top: 0px; margin-bottom: 12px }\n"
        "\t\t\t.messageBox p { margin-bottom: 0px; margin-top: 12px }\n"
        "\t\t\t\t\t\t\n"
        "\t\t\t @media (prefers-color-scheme: dark) {\n"
        "\t\t\t\thtml, body { color: #eee; background-color: #121212 }\n"
        "\t\t\t\t.searchResult:nth-child(odd) { background: rgba(255, 255, 255, 0.05); }\n"
        "\t\t\t\t.searchResult:nth-child(even) { background: rgba(255, 255, 255, 0.1); }\n"
        "\t\t\t}\n"
        "\t\t</style>\n"
        "\t\t<link rel='stylesheet' href='../shared/searchResults.css' type='text/css'/>\n"
        "\t</head>\n"
        "\t<body>").arg(QString::fromLatin1(kx::ui::Theme::kFontFamily));
    return head;
}

// The placeholders are matched by their exact text, so the spelling of ${inExplaination} has to
// stay in step with the replacements in errorPageText and searchPageText. The explanation stands
// inside a paragraph that this template closes itself, which the report link depends on.
const QString& TWHelpViewer::pageMessageBox()
{
    static const QString box = QStringLiteral(
        "\t\t<div class=\"messageWrapper\">\n"
        "\t\t\t<div class=\"messageBox\">\n"
        "\t\t\t\t<h2>${inMessage}</h2>\n"
        "\t\t\t\t<p>${inExplaination}</p>\n"
        "\t\t\t</div>\n"
        "\t\t</div>");
    return box;
}

// Closes the body and html elements that pageHead leaves open; a page built from the head without
// this tail stays unfinished.
const QString& TWHelpViewer::pageTail()
{
    static const QString tail = QStringLiteral("\t</body>\n</html>");
    return tail;
}

// The ampersand pair comes first because the other two bring in ampersands of their own: escaped
// afterwards, the result for "<" would itself be escaped a second time. Quotation marks pass
// through unchanged, so the result is meant for text between tags.
QString TWHelpViewer::textPreapreForHTML(const QString& text)
{
    return Tarnkit::replaceMultiple(text, kx::Pair(QStringLiteral("&"), QStringLiteral("&amp;")),
                                    kx::Pair(QStringLiteral("<"), QStringLiteral("&lt;")),
                                    kx::Pair(QStringLiteral(">"), QStringLiteral("&gt;")));
}

// Puts the whole template together first and fills the placeholders in one go afterwards. The
// message and the explanation are escaped on the way in; the warning sign and the link are added
// outside the escaping because they are the page's own content.
QString TWHelpViewer::errorPageText(const QString& message, const QString& explanation, const QString& publisherName,
                                    const QString& supportEmail)
{
    QString link;
    // With either publisher text empty, link stays empty and the explanation stands alone in the
    // box.
    if (!publisherName.isEmpty() && !supportEmail.isEmpty()) {
        const QString report = QStringLiteral("HelpViewer ran into an error: ") + message + QLatin1Char('\n') + explanation;
        // Everything but the unreserved characters encoded: the link handler decodes it back unchanged.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(report));
        // Starts by closing the paragraph the template opened for the explanation and opens
        // another, which it leaves open: the template's own closing tag ends it. Adding a closing
        // tag here would leave one too many.
        link = QStringLiteral("</p><p><a href=\"reportError:") + encoded + QStringLiteral("\">Click here to report this error to ")
               + publisherName + QStringLiteral("</a>");
    }
    const QString page = pageHead() + QLatin1Char('\n') + pageMessageBox() + QLatin1Char('\n') + pageTail();
    return Tarnkit::replaceMultiple(page, kx::Pair(QStringLiteral("${title}"), textPreapreForHTML(QStringLiteral("Error"))),
                                    kx::Pair(QStringLiteral("${inMessage}"),
                                             QStringLiteral("\u26A0\uFE0F ") + textPreapreForHTML(message)),
                                    kx::Pair(QStringLiteral("${inExplaination}"), textPreapreForHTML(explanation) + link));
}

// Looks up the runs of adjacent words in the index, adds up a score per page path, then lists the
// pages from the highest score to the lowest. The index is read only through lexicon.value(), and
// a run that finds nothing simply adds no score.
QString TWHelpViewer::searchPageText(TWLexiconReader& lexicon, const QString& searchText)
{
    // By page path in key order (the tally's order): the first listing's
    // record and the number of listings.
    struct Tallied {
        QJsonObject record;
        qint64 count = 0;
    };
    // Keyed by path, so a page found through several runs gets one entry with the scores added up.
    // QMap iterates in key order, which makes the outcome the same for the same index and text.
    QMap<QString, Tallied> tally;
    QStringList words;
    // Two blanks in a row give an empty piece, which is dropped, so extra blanks do not break up a
    // phrase. Text made of blanks alone leaves no words; the lookup loop then does not run and the
    // no-results page follows.
    for (const QString& word : searchText.split(QLatin1Char(' ')))
        if (!word.trimmed().isEmpty())
            words << word;
    // The index files keywords whole, and many have a blank ("code signing",
    // "hardened runtime"): every run of adjacent words is looked up too,
    // longest first. A run of n words found whole counts 2 × n × n, so a page
    // filed under the phrase ranks above one filed under its words apart. The
    // index also files each word of such a keyword, marked as a part listing;
    // that counts 1, below any page filed under the word itself.
    // Runs longer than any keyword are not tried (a pasted paragraph would
    // make thousands of lookups).
    constexpr qsizetype kLongestRun = 8;
    // Three words give one run of three, two of two and three of one, six lookups in all. Ten
    // words start at runs of eight, so they take 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 = 52 lookups.
    for (qsizetype length = std::min(words.size(), kLongestRun); length >= 1; --length) {
        for (qsizetype start = 0; start + length <= words.size(); ++start) {
            const QString value = lexicon.value(words.mid(start, length).join(QLatin1Char(' ')));
            if (value.trimmed().isEmpty())
                continue;
            // A listing is the JSON array that HTMLIndexer::writeIndexAsTWLexicon stored under the
            // keyword. A value that does not parse as an array is passed over, and the remaining
            // runs are still tried.
            const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8());
            if (!document.isArray())
                continue;
            const QJsonArray listing = document.array();
            for (const QJsonValue& element : listing) {
                const QJsonObject record = element.toObject();
                Tallied& entry = tally[record.value(QStringLiteral("rPth")).toString()];
                // Each listing adds at least 1, so a count of zero can only mean that the entry
                // was just made. The record must be stored before the count is raised, or this
                // test would no longer tell the first listing from later ones.
                if (entry.count == 0)
                    entry.record = record;
                // For the search "hardened runtime", a page filed under that phrase gets 2 × 2 × 2
                // = 8 for the pair and 1 for each word's part listing, 10 in total. A page filed
                // under "hardened" and "runtime" as separate keywords gets 2 + 2 = 4 and comes
                // below it.
                entry.count += record.value(QLatin1String(HTMLIndexer::kPartListing)).toBool() ? 1 : 2 * length * length;
            }
        }
    }

    // The tally is unpacked into parallel lists: one index addresses the same page in records and
    // counts, and sorting only has to move indices. The set of distinct counts decides later
    // whether scores are shown.
    QList<QJsonObject> records;
    QList<qint64> counts;
    QSet<qint64> distinct;
    records.reserve(tally.size());
    counts.reserve(tally.size());
    for (auto it = tally.cbegin(); it != tally.cend(); ++it) {
        records.append(it->record);
        counts.append(it->count);
        distinct.insert(it->count);
    }

    // The reader's reason for the last word it did not find is for the log,
    // not for someone who only searched for a word no page is filed under.
    if (records.isEmpty()) {
        const QString page = pageHead() + QLatin1Char('\n') + pageMessageBox() + QLatin1Char('\n') + pageTail();
        return Tarnkit::replaceMultiple(
            page, kx::Pair(QStringLiteral("${title}"), textPreapreForHTML(QStringLiteral("Search Results"))),
            kx::Pair(QStringLiteral("${inMessage}"), textPreapreForHTML(QStringLiteral("No matching pages found"))),
            kx::Pair(QStringLiteral("${inExplaination}"),
                     textPreapreForHTML(QStringLiteral("There were no results found for \"") + searchText
                                        + QStringLiteral("\"."))));
    }

    // Equal counts keep the tally's order.
    QList<qsizetype> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts ascending, and the listing loop below walks the result backwards to put the highest
    // count first. With counts 2, 10 and 2 for a.html, b.html and c.html the order is a, c, b, so
    // the page shows b, c, a.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return counts[a] < counts[b]; });

    static const QString result = QStringLiteral(
        "\t\t<div class=\"searchResult\">\n\t\t\t<a href=\"${url}\" title=\"${url}\">\n\t\t\t\t<h4>${pageName}</h4>${relevancy}\n"
        "\t\t\t\t<p>${description}</p>\n\t\t\t</a>\n\t\t</div>");
    QStringList entries;
    entries.reserve(order.size());
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        const QJsonObject& record = records[*it];
        // The score badge appears only when the pages differ in score. If all of them have the
        // same count, the number would say nothing about their ranking, and it is left out.
        const QString relevancy = distinct.size() > 1
                                      ? QStringLiteral("<h5 class='index'>") + QString::number(counts[*it]) + QStringLiteral("</h5>")
                                      : QString();
        // The placeholders replaced in order, as replaceMultiple does, without
        // its conversions: a search lists up to thousands of entries.
        QString entry = result;
        // The address placeholder occurs twice in the template, as link target and as tooltip, and
        // this one call fills both.
        entry.replace(QStringLiteral("${url}"), record.value(QStringLiteral("rPth")).toString());
        entry.replace(QStringLiteral("${pageName}"), record.value(QStringLiteral("titl")).toString());
        entry.replace(QStringLiteral("${description}"), record.value(QStringLiteral("desc")).toString());
        entry.replace(QStringLiteral("${relevancy}"), relevancy);
        entries.append(entry);
    }
    // Only the head is run through replaceMultiple here, before the entries are joined on, so the
    // text of the entries is not searched for ${title}.
    const QString head = Tarnkit::replaceMultiple(
        pageHead(), kx::Pair(QStringLiteral("${title}"), textPreapreForHTML(QStringLiteral("Search for \"") + searchText
                                                                             + QLatin1Char('"'))));
    return head + entries.join(QLatin1Char('\n')) + pageTail();
}

namespace {

// Dates of the information page: the locale's medium date and short time.
QString pageDate(const QDateTime& date)
{
    const QLocale locale;
    return locale.toString(date.date(), QLocale::LongFormat) + QLatin1Char(' ') + locale.toString(date.time(), QLocale::ShortFormat);
}

} // namespace

// Collects the page line by line inside one preformatted block, so the line breaks and the padding
// of the labels show as written. The book section can end early, the index section needs an open
// index, and the last sections are written in either case.
QString TWHelpViewer::diagnosticPageText() const
{
    QStringList lines{QStringLiteral("<pre>"), QStringLiteral("# Help Book")};
    // Each line needs its object; the first one missing ends the section.
    [&] {
        // Returning false from the lambda makes the right side of the || after it run, which adds
        // the closing message. Lines added before the return stay on the page: without a book only
        // the heading precedes the message, without a language folder the lines from Title to
        // Version do.
        if (book.isNull())
            return false;
        const QString plist = book.nativePath() + QStringLiteral("/Contents/Info.plist");
        auto read = kx::ns::PropertyListFile::readDictionary(plist);
        // When the property list could not be read, each lookup gives an empty text, so the labels
        // still appear with nothing after them and the section goes on.
        auto text = [&](const QString& key) { return read ? read.value()->stringValueForKey(key) : QString(); };
        lines << QStringLiteral("Title:      ") + text(QStringLiteral("HPDBookTitle"))
              << QStringLiteral("Index:      ") + text(QStringLiteral("HPDBookAccessPath"))
              << QStringLiteral("Identifier: ") + text(QStringLiteral("CFBundleIdentifier"))
              << QStringLiteral("Version:    ") + text(QStringLiteral("CFBundleShortVersionString")) + QStringLiteral(" (")
                     + text(QStringLiteral("CFBundleVersion")) + QLatin1Char(')');
        if (localizedContent.isNull())
            return false;
        lines << QStringLiteral("Language:   ") + Tarnkit::nameWithoutExtension(localizedContent.name());
        if (!book.exists())
            return false;
        lines << QStringLiteral("Published:  ") + pageDate(QFileInfo(book.nativePath()).lastModified());
        const kx::FileItem parent = book.parent();
        if (parent.isNull())
            return false;
        lines << QStringLiteral("Where:      ") + Tarnkit::pathRemoveAncestors(parent.nativePath(), Tarnkit::infoApplicationPath());
        return true;
    }() || (lines << QStringLiteral("This is not a valid Apple Help Book, no \"Info.plist\" file was found."), true);

    // Without an index this section is left out altogether, heading included.
    if (mlexicon) {
        lines << QString() << QStringLiteral("# TWLexicon") << QStringLiteral("class ver:  1.0")
              << QStringLiteral("format:     ") + QString::number(mlexicon->dataFormatVersion())
              << QStringLiteral("Entries:    ") + QString::number(mlexicon->entryCount)
              << QStringLiteral("Built:      ") + pageDate(QFileInfo(mlexicon->folderItemValue.nativePath()).lastModified());
        const kx::JSONItem meta = mlexicon->metaValue();
        if (!meta.isNull() && meta.isObject()) {
            // Pads or cuts each label to eleven characters and adds a blank, which lines the
            // values up with the twelve-character labels above. The key "name" becomes "name:" and
            // six blanks, then the separating blank and its value.
            for (const QString& key : meta.keys())
                lines << (key + QStringLiteral(":            ")).left(11) + QLatin1Char(' ') + meta.value(key).toString();
        }
    }
    lines << QString() << QStringLiteral("# TWHelpViewer") << QStringLiteral("Version:    1.0 (0.1)") << QString()
          << QStringLiteral("# System") << QStringLiteral("Language:   ") + currentLocaleIdentifier()
          << QStringLiteral("OS Version: ") + Tarnkit::infoOSVersion() << QStringLiteral("</pre>");
    // The head is copied into a new QString first because replace() changes the text in place, and
    // the shared head has to keep its ${title} placeholder for the next page.
    return QString(pageHead()).replace(QStringLiteral("${title}"), QStringLiteral("Help Information")) + lines.join(QLatin1Char('\n'))
           + pageTail();
}

// Loaded with the page base like the other generated pages, so that the relative stylesheet link
// in the head has a location to start from.
void TWHelpViewer::displayDiagnosticPage()
{
    HTMLViewer1->LoadPage(diagnosticPageText(), pageBase());
}

void TWHelpViewer::checkPagePaths(const QStringList& paths)
{
    showHelpHome();
    // This shared pointer holds the viewer for the rest of the check, so it remains valid even
    // through the Close() call below.
    std::shared_ptr<TWHelpViewer> viewer = current();
    if (!viewer) {
        Tarnkit::log(QStringLiteral("TWHelpViewer.checkPagePaths no help viewer"));
        return;
    }
    viewer->Hide();
    if (viewer->localizedContent.isNull()) {
        Tarnkit::log(QStringLiteral("TWHelpViewer.checkPagePaths no language folder"));
        return;
    }
    // The slash at the end makes an appended path land inside the language folder; without it the
    // first part of the path would run into the folder's name.
    const QUrl folderURL = QUrl::fromLocalFile(viewer->localizedContent.nativePath() + QLatin1Char('/'));
    const QString folderName = viewer->localizedContent.name();
    QStringList missing;
    for (const QString& path : paths) {
        // Going through QUrl decodes the path and drops an anchor: "pages/a%20b.html#top" is
        // looked for as the file "a b.html" in the folder "pages". The anchor itself is not
        // checked.
        const QString location = QUrl(folderURL.toString() + path).toLocalFile();
        // An alias counts as present whether or not its target exists.
        if (!QFileInfo(location).exists() && !QFileInfo(location).isSymLink())
            missing << folderName + QLatin1Char('/') + path;
    }
    // Nothing missing means nothing to show, so the hidden window is closed without having
    // reported anything.
    if (missing.isEmpty()) {
        viewer->Close();
        return;
    }
    QStringList lines{QString(pageHead()).replace(QStringLiteral("${title}"), QStringLiteral("Missing pages")),
                      QStringLiteral("<h4>Missing pages</h4>"),
                      QStringLiteral("<p>When checking within subfolder \"") + folderName + QStringLiteral("\" of ")
                          + (viewer->book.isNull() ? QStringLiteral("help folder") : QStringLiteral("Built-in help"))
                          + QStringLiteral("</p><ul>")};
    for (const QString& entry : missing)
        lines << QStringLiteral("<li>") + entry + QStringLiteral("</li>");
    lines << QStringLiteral("</ul>") << pageTail();
    // The report is handed to the view before the window is shown again, so the order keeps the
    // help home from being presented as the result.
    viewer->HTMLViewer1->LoadPage(lines.join(QLatin1Char('\n')), viewer->pageBase());
    viewer->Show();
}

// Asks the web view for its current document instead of reading the file, so changes made by the
// page's scripts are included. The outer HTML starts at the root element and therefore carries no
// doctype line. The answer arrives later, in saveHTMLCallback.
void TWHelpViewer::saveHTML()
{
    // The completion keeps the viewer until it has run.
    std::shared_ptr<kx::ui::Window> keep = shared_from_this();
    HTMLViewer1->evaluateJavaScript(QStringLiteral("document.documentElement.outerHTML.toString()"),
                                    [this, keep](const QVariant& result, const kx::ns::Ref<kx::ns::Error>& error) {
                                        // A missing error is passed on as an empty text, which the
                                        // callback takes to mean that the script ran without one.
                                        saveHTMLCallback(result, error ? kx::ui::HTMLViewer::debugDescription(*error) : QString());
                                    });
}

// Treats result and error separately: a valid, non-empty result opens the save sheet, and an error
// text shows the error page. An empty document without an error does neither.
void TWHelpViewer::saveHTMLCallback(const QVariant& result, const QString& errorDescription)
{
    if (result.isValid()) {
        cachedHTML = result.toString();
        if (!cachedHTML.isEmpty()) {
            kx::ui::SavePanel panel;
            panel.allowedFileTypes = {QStringLiteral("public.html")};
            // Suggests what follows the last slash, for example "intro.html" for an address ending
            // in "/en/intro.html". With no slash, lastIndexOf gives -1, the start becomes 0 and
            // the whole text is suggested.
            panel.nameFieldStringValue = currentURL.mid(currentURL.lastIndexOf(QLatin1Char('/')) + 1);
            std::shared_ptr<kx::ui::Window> keep = shared_from_this();
            // The sheet's handler gets its own copy of the bytes, so a later save that replaces
            // cachedHTML while the sheet is open does not alter what this one writes.
            const QByteArray bytes = cachedHTML.toUtf8();
            kx::ui::Interaction::current()->beginSavePanel(panel, widget(), [keep, bytes](const kx::ui::PanelResult& chosen) {
                if (chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
                    return;
                // A new file renamed into the chosen name beneath its held
                // folder: a link standing at that name is replaced as the
                // link, never written through.
                const QFileInfo chosenFile(chosen.paths.first());
                auto folder = kx::system::HeldFolder::open(chosenFile.absolutePath());
                // A folder that cannot be opened is turned into the same kind of failed result as
                // a failed write, so the one check below reports both.
                const kx::Expected<void> written =
                    folder ? kx::BeneathRoot::replaceFileIn(folder->descriptor(), chosenFile.fileName(), bytes, 0644)
                           : kx::Expected<void>(kx::unexpected(folder.error()));
                if (!written) {
                    Tarnkit::msgBoxError(QStringLiteral("Unable to save the page"), written.error(),
                                         QStringLiteral("TWHelpViewer.saveHTMLCallback"), kx::FileItem(chosen.paths.first()));
                    return;
                }
                // Reached only after the file was written; a cancelled sheet and a failed write
                // have both returned by now.
                Tarnkit::showInFinder(kx::FileItem(chosen.paths.first()));
            });
        }
    }
    if (!errorDescription.isEmpty())
        displayError(QStringLiteral("Javascript Error"), errorDescription);
}
