#include "app/document/header/cGroupAppInfoShort.h"

#include "shared/bundle/TWSourceApplication.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/Label.h"

#include <QFileInfo>

cGroupAppInfoShort::cGroupAppInfoShort()
{
    setTransparent(true);
    AcceptFileDrop(QStringLiteral("????"));
}

void cGroupAppInfoShort::Event_Open()
{
    // Children of a page are placed in its own coordinates.
    auto name = std::make_unique<kx::ui::Label>();
    name->setName(QStringLiteral("appName"));
    name->setFrame(12, 18, width() - 24, 20);
    name->setBold(true);
    name->setTextAlign(1);
    mname = addControl(std::move(name));
    auto detail = std::make_unique<kx::ui::Label>();
    detail->setName(QStringLiteral("appDetail"));
    detail->setFrame(12, 42, width() - 24, 40);
    detail->setFontSize(11);
    detail->setTextAlign(1);
    detail->setMultiline(true);
    mdetail = addControl(std::move(detail));
    displayAppInfo(mapplication);
    controlsHolder::Event_Open();
}

void cGroupAppInfoShort::displayAppInfo(const std::shared_ptr<TWSourceApplication>& application)
{
    mapplication = application;
    if (!mname)
        return;
    if (!application) {
        mname->setText(QStringLiteral("No application"));
        mdetail->setText(QStringLiteral("Drop an application here"));
        return;
    }
    const kx::FileItem file = application->file();
    mname->setText(file.displayName());
    const QString version = application->version();
    const QString modified = QFileInfo(file.nativePath()).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    mdetail->setText((version.isEmpty() ? QString() : QStringLiteral("Version ") + version + QLatin1Char('\n')) + modified);
}

void cGroupAppInfoShort::setDropHighlightRing(bool on)
{
    if (mdropHighlightRing == on)
        return;
    mdropHighlightRing = on;
    Refresh();
}

void cGroupAppInfoShort::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    controlsHolder::Event_Paint(g, areas);
    if (!mdropHighlightRing)
        return;
    g.setDrawingColor(kx::Color{0x2F, 0x7C, 0xF6, 0});
    g.setPenSize(3);
    g.DrawRoundRectangle(4, 4, width() - 8, height() - 8, 10, 10);
}
