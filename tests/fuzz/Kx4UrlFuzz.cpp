// kx4:// URLs, which any local program or web page can send: taken apart,
// then acted on as the program acts on a URL event. Besides not crashing:
// - the value table holds each key once (letter case ignored), with the
//   value of its last item;
// - the help viewer is only ever asked for a page inside the help book;
// - the hand-back runs only when the user said Continue or the URL carries
//   the token a helper run left for exactly this URL, and never for paths
//   holding control or direction characters.
// Input: one selector byte (bit 0: the user answers Continue; bit 1: a
// helper token is made for the URL first), the URL, and in token mode after
// a 0xFF byte what is appended to the tokenized URL before it is sent.

#include "app/shell/AppURLScheme.h"

#include "shared/kit/HandBackTokens.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/VisibleText.h"

#include "tests/fuzz/FuzzHome.h"
#include "tests/fuzz/FuzzInteraction.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class Recorder : public AppURLSchemeServices {
public:
    void showHelpPage(const QString& page) override { helpPages << page; }
    void openSupportRequest() override {}
    void appendToLogWindow(const QString&, const QString&) override {}
    bool continueProcessingFromHelper(const URLValueTable&, QString&, bool fromHelperRun) override
    {
        ++handBacks;
        vouched = fromHelperRun;
        return true;
    }
    HandBackPlan handBackPlan(const URLValueTable&) override { return {}; }
    QStringList helpPages;
    int handBacks = 0;
    bool vouched = false;
};

// Whether the page, as the viewer joins it to its content folder, stays inside.
bool insideBook(const QString& page)
{
    QString path = page.section(QLatin1Char('#'), 0, 0);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    // An empty path (an anchor alone) names the content folder, which the viewer refuses itself.
    const QString book = QStringLiteral("/book/Contents");
    const QString joined = QDir::cleanPath(book + QLatin1Char('/') + path);
    return joined == book || joined.startsWith(book + QLatin1Char('/'));
}

void checkTable(const URLValueTable& table)
{
    const auto& entries = table.entries();
    for (qsizetype i = 0; i < entries.size(); ++i)
        for (qsizetype j = i + 1; j < entries.size(); ++j)
            if (Tarnkit::sameText(entries[i].first, entries[j].first))
                std::abort();
    const auto& items = table.items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        bool later = false;
        for (qsizetype j = i + 1; j < items.size() && !later; ++j)
            later = Tarnkit::sameText(items[i].key, items[j].key);
        if (!later && table.value(items[i].key) != items[i].value)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    kxfuzz::privateHome();
    QDir(HandBackTokens::folder()).removeRecursively();
    const std::uint8_t selector = data[0];
    const bool userContinues = selector & 1;
    const bool tokenMode = selector & 2;
    QByteArray url(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    QByteArray suffix;
    if (tokenMode) {
        const qsizetype split = url.indexOf('\xFF');
        if (split >= 0) {
            suffix = url.mid(split + 1);
            url.truncate(split);
        }
        QString error;
        const QString tokenized = HandBackTokens::addToken(QString::fromUtf8(url), error);
        if (!error.isEmpty())
            std::abort();
        url = tokenized.toUtf8() + suffix;
    }

    checkTable(URLValueTable::parse(url));

    const auto interaction = kxfuzz::FuzzInteraction::install();
    interaction->alertResponse = userContinues ? kx::ui::ModalResponse::SecondButton : kx::ui::ModalResponse::Cancel;
    const auto recorder = std::make_shared<Recorder>();
    AppURLScheme scheme(recorder);
    if (scheme.Event_HandleAppleEvent(QStringLiteral("GURL"), QStringLiteral("GURL"), url))
        std::abort();

    for (const QString& page : recorder->helpPages)
        if (!insideBook(page))
            std::abort();
    if (recorder->handBacks > 1)
        std::abort();
    // A path with controls or direction marks is refused, token or not, with
    // a box that says so.
    const URLValueTable table = URLValueTable::parse(url);
    bool cleanPaths = true;
    for (const char* key : {"continue", "useDocument", "originalApp"})
        cleanPaths = cleanPaths && !Tarnkit::holdsControlOrDirection(table.value(QString::fromLatin1(key)));
    if (!cleanPaths && recorder->handBacks != 0)
        std::abort();
    if (recorder->handBacks == 1) {
        const bool validToken = tokenMode && suffix.isEmpty();
        // Asked and answered Continue, or let through by its token without asking.
        if (interaction->alertsAsked == 0 ? !validToken : !userContinues)
            std::abort();
        // Only a token lets a run change a document for good.
        if (recorder->vouched != (interaction->alertsAsked == 0))
            std::abort();
    }
    if (tokenMode && suffix.isEmpty() && cleanPaths && interaction->alertsAsked != 0)
        std::abort();
    kx::ui::Interaction::install(nullptr);
    return 0;
}
