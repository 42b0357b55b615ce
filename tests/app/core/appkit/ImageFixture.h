// What the image tests share: the GUI's AppKit start-up with the program's
// icns reader registered, pictures as native images, and an application in
// the emulated Applications folder whose icon png2icns made.
#pragma once

#include "app/tools/icons/IcnsImageReader.h"
#include "shared/bridge/Bundle.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "tests/support/GuiFixture.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace kxtest {

class ImageTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        AppKit::registerGuiServices();
        AppKit::init();
        IcnsImageReader::registerReader();
    }
    void TearDown() override
    {
        kx::ui::registerIcnsReader({});
        Foundation::Bundle::setMainExecutablePath({});
        AppKit::registerServices(nullptr);
        GuiTest::TearDown();
    }

    static QImage solid(int width, int height, const QColor& color)
    {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        return image;
    }

    // A new native image of the picture (one reference, the test's).
    static kx::ns::Ref<kx::ui::appkit::NSImage> nativeImage(const QImage& picture)
    {
        return kx::ui::appkit::NSImage::fromQImage(picture);
    }

    static kx::ui::appkit::NSImage* image(kx::ns::Object* object)
    {
        return dynamic_cast<kx::ui::appkit::NSImage*>(object);
    }

    // An icns file of solid squares (16, 32 and 128 pixels) made by png2icns.
    QString makeIcns(const QString& path, const QColor& color)
    {
        QStringList arguments{path};
        for (int size : {16, 32, 128}) {
            const QString png = m_sandbox.scratch() + QStringLiteral("/icon_%1.png").arg(size);
            EXPECT_TRUE(solid(size, size, color).save(png));
            arguments << png;
        }
        QProcess tool;
        tool.start(QStringLiteral("png2icns"), arguments);
        EXPECT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return path;
    }

    // <root>/Applications/<name>.app with the identifier and an icon file
    // named without its extension, as Info.plists usually name it.
    QString makeApplication(const QString& name, const QString& identifier, const QColor& color,
                            const QString& iconFile = QStringLiteral("AppIcon"))
    {
        const QString app = m_sandbox.root() + QStringLiteral("/Applications/") + name + QStringLiteral(".app");
        EXPECT_TRUE(QDir().mkpath(app + QStringLiteral("/Contents/Resources")));
        QFile plist(app + QStringLiteral("/Contents/Info.plist"));
        EXPECT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write(QStringLiteral(
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\"><dict>"
                        "<key>CFBundleIdentifier</key><string>%1</string>"
                        "<key>CFBundleName</key><string>%2</string>"
                        "<key>CFBundleIconFile</key><string>%3</string>"
                        "</dict></plist>\n")
                        .arg(identifier, name, iconFile)
                        .toUtf8());
        plist.close();
        makeIcns(app + QStringLiteral("/Contents/Resources/AppIcon.icns"), color);
        return app;
    }
};

} // namespace kxtest
