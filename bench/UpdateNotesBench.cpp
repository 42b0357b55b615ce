// The release notes of an offered update rendered into the update page's
// text view: 2,000 lines of every mark-up kind (headings of four levels,
// small print, numbered and bulleted items, separators, plain lines with an
// address) in one edit batch, laid out once, the links found. Target: under
// 100 ms. A Release build on the shared machine at a load of about 14, five
// repetitions of five: median 83.8 ms (mean 85.8 ms). Through one append per
// line instead of one cursor for all of them, the median was 94.8 ms.
#include "app/tools/update-window/UpdateReleaseNotes.h"

#include "bench/GuiBenchMain.h"
#include "bench/Smallest.h"

#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/windows/Window.h"

#include <QAbstractTextDocumentLayout>
#include <QStringList>
#include <QTextDocument>

#include <memory>

namespace {

QString notes()
{
    static const QStringList kinds{
        QStringLiteral("# Kestrix %1"),     QStringLiteral("## What's new in %1"),
        QStringLiteral("### Signing %1"),   QStringLiteral("#### Details %1"),
        QStringLiteral("^ Released with build %1"), QStringLiteral("= %1 Numbered change"),
        QStringLiteral("* Faster signing of frameworks, item %1"), QStringLiteral("---"),
        QStringLiteral("Plain text with https://example.com/notes/%1 in it"), QStringLiteral("#tag%1")};
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << kinds.at(i % kinds.size()).arg(i);
    return lines.join(QLatin1Char('\n'));
}

std::shared_ptr<kx::ui::Window> gWindow;
kx::ui::TextArea* gArea = nullptr;

void BM_RenderNotes(benchmark::State& state)
{
    const QString text = notes();
    for (auto _ : state) {
        gArea->setText(QString());
        kx::ui::StyledText& styled = *gArea->styledText();
        UpdateReleaseNotes::render(styled, text, {});
        styled.updateLinks();
        benchmark::DoNotOptimize(styled.document()->documentLayout()->documentSize());
    }
}
BENCHMARK(BM_RenderNotes)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runGuiBenchmarks(argc, argv, kxbench::FrameworkApplication::with, [] {
        gWindow = std::make_shared<kx::ui::Window>();
        gWindow->setBounds(100, 100, 600, 500);
        auto area = std::make_unique<kx::ui::TextArea>();
        area->setFrame(-1, 84, 602, 317);
        area->setStyled(true);
        area->setReadOnly(true);
        gArea = gWindow->addControl(std::move(area));
        gWindow->Show();
    });
}
