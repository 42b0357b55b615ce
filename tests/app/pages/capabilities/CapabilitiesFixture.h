// What the capability page tests share: the page fixture, the system log's
// lines, and the entitlements read and written as plain lists of strings.
#pragma once

#include "tests/support/PageFixture.h"

#include "app/controls/wrappers/RadoCanvasDelegates.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/SystemLog.h"
#include "platform/ui/interaction/Clipboard.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <functional>

namespace kxtest {

class CapabilitiesTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // As the program does at start: the confirmation popover's canvas needs it.
        RadoCanvasDelegates::init();
        kx::SystemLog::setSink([this](const QString& line) { logLines << line; });
    }
    void TearDown() override
    {
        kx::SystemLog::setSink(nullptr);
        PageTest::TearDown();
    }

    // A new document, prepared and then clean, in the window; a new page of
    // that class appended and filled. A fill marks nothing.
    template <typename Page>
    Page* page(const std::function<void(kestrixDocument&)>& prepare = {})
    {
        return freshPage<Page>(prepare);
    }

    // The entitlement as a list: {"<absent>"} when there is none,
    // {"<other>"} for a value that is no array.
    QStringList entry(const QString& key) const
    {
        const kx::Variant value = document->entitlements()->value(key);
        if (value.isNil())
            return {QStringLiteral("<absent>")};
        const std::shared_ptr<Foundation::NSArray> array = Foundation::NSArray::fromVariant(value);
        if (!array)
            return {QStringLiteral("<other>")};
        QStringList texts;
        for (std::uint64_t i = 0; i < array->count(); ++i)
            texts << array->stringAtIndex(std::int64_t(i));
        return texts;
    }
    static void storeArray(kestrixDocument& doc, const QString& key, const QStringList& texts)
    {
        const auto array = Foundation::NSMutableArray::createWithCapacity(1);
        for (const QString& text : texts)
            array->addObject(Foundation::NSString(text).get());
        doc.entitlements()->value(key, array->Handle());
    }
    static QString clipboardText()
    {
        kx::ui::Clipboard clipboard;
        return clipboard.text();
    }
    static void setClipboard(const QString& text)
    {
        kx::ui::Clipboard clipboard;
        clipboard.setText(text);
        clipboard.close();
    }
    QStringList linesWith(const QString& part) const { return logLines.filter(part); }

    // The families that draw the text in this font, its fallbacks included,
    // one per glyph; "<missing>" for a character no font has (it would show
    // as a missing-glyph box).
    static QStringList glyphFamilies(const QFont& font, const QString& text)
    {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList families;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 glyph : run.glyphIndexes())
                families << (glyph == 0 ? QStringLiteral("<missing>") : run.rawFont().familyName());
        }
        return families;
    }

    QStringList logLines;
};

} // namespace kxtest
