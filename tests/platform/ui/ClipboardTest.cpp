// The clipboard: each kind of content written through one clipboard object
// and read back through another, as the types the platform offers it under.
#include "platform/ui/interaction/Clipboard.h"

#include "tests/support/GuiFixture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <functional>
#include <vector>

using kx::ui::Clipboard;

namespace {

class ClipboardTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // An earlier test's contents would still be on the clipboard here. A leftover type could
        // make a check that something is absent fail.
        QGuiApplication::clipboard()->clear();
    }

    // One pixel differs from the fill and sits off centre, at column 1 of 6 and row 2 of 4, so a
    // mirrored picture does not compare equal. The fill has three different channel values, so
    // swapped channels show as well.
    static QImage sample()
    {
        QImage image(6, 4, QImage::Format_ARGB32);
        image.fill(QColor(200, 30, 60));
        image.setPixelColor(1, 2, QColor(0, 0, 255));
        return image;
    }
    // Encodes into memory through a buffer that writes straight into the local array. PNG loses
    // nothing, so decoding gives the sample's pixels back exactly.
    static QByteArray png(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

// One row of the table below. The two functions never get the same object: what the first puts in
// can reach the second only by way of the clipboard.
struct RoundTrip {
    const char* name;
    std::function<void(Clipboard&)> write;
    std::function<void(const Clipboard&)> check;
};

TEST_F(ClipboardTest, WhatOneObjectWritesAnotherReadsByType)
{
    // The dash and the umlaut lie outside ASCII, so the encodings differ in length: 18 UTF-16
    // units, but 21 bytes in UTF-8, where the dash takes three bytes and the umlaut two.
    const QString text = QStringLiteral("Zeile 1 – ü\nline 2");
    const std::vector<RoundTrip> trips = {
        {"text",
         [&](Clipboard& c) { c.setText(text); },
         [&](const Clipboard& c) {
             EXPECT_TRUE(c.textAvailable());
             EXPECT_EQ(c.text(), text);
             EXPECT_EQ(c.rawData("public.utf8-plain-text"), text.toUtf8());
             EXPECT_EQ(c.rawData("public.plain-text"), text.toUtf8());
             // UTF-16 as the platform's external form: a byte-order mark first.
             const QByteArray utf16 = c.rawData("public.utf16-external-plain-text");
             // Guards the look at the first two bytes. A failed ASSERT leaves only this lambda, so
             // the rows after it still run.
             ASSERT_GE(utf16.size(), 2);
             // FF FE marks little-endian order. With 18 units in the text the whole is 2 + 2 * 18
             // = 38 bytes, which also rules out a terminating zero.
             EXPECT_EQ(utf16.left(2), QByteArray("\xff\xfe", 2));
             EXPECT_EQ(utf16.size(), 2 + 2 * text.size());
             EXPECT_FALSE(c.rawDataAvailable("public.file-url"));
             EXPECT_FALSE(c.pictureAvailable());
         }},
        {"UTF-8 text as raw data",
         [&](Clipboard& c) { c.setRawData("public.utf8-plain-text", text.toUtf8()); },
         [&](const Clipboard& c) {
             EXPECT_TRUE(c.textAvailable());
             EXPECT_EQ(c.text(), text);
         }},
        {"big-endian UTF-16 with its mark",
         [&](Clipboard& c) {
             // High byte first, to match the FE FF mark: the two letters, 0x0041 and 0x00FC,
             // become 00 41 00 FC behind it.
             QByteArray bytes("\xfe\xff", 2);
             for (QChar ch : QStringLiteral("Aü"))
                 bytes.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xff));
             c.setRawData("public.utf16-external-plain-text", bytes);
         },
         [&](const Clipboard& c) {
             EXPECT_EQ(c.text(), QStringLiteral("Aü"));
             // The raw bytes come back in the order they were written, not re-encoded as
             // little-endian. The length is spelled out because the data holds zero bytes, at
             // which a plain C string would end.
             EXPECT_EQ(c.rawData("public.utf16-external-plain-text"), QByteArray("\xfe\xff\x00\x41\x00\xfc", 6));
         }},
        {"a file URL",
         [&](Clipboard& c) { c.setRawData("public.file-url", "file:///Users/me/My%20App.app/"); },
         [&](const Clipboard& c) {
             EXPECT_TRUE(c.rawDataAvailable("public.file-url"));
             EXPECT_EQ(c.rawData("public.file-url"), QByteArray("file:///Users/me/My%20App.app/"));
             // A file URL is offered under the general URL type too, though only the file type was
             // written. The next row checks that this does not work the other way round for a web
             // address.
             EXPECT_TRUE(c.rawDataAvailable("public.url"));
             EXPECT_FALSE(c.textAvailable()) << "a URL is not text";
         }},
        {"a web address is no file URL",
         [&](Clipboard& c) { c.setRawData("public.url", "https://example.com/a?b=c"); },
         [&](const Clipboard& c) {
             EXPECT_FALSE(c.rawDataAvailable("public.file-url"));
             EXPECT_EQ(c.rawData("public.url"), QByteArray("https://example.com/a?b=c"));
         }},
        {"a picture",
         [&](Clipboard& c) { c.setPicture(sample()); },
         [&](const Clipboard& c) {
             ASSERT_TRUE(c.pictureAvailable());
             // A picture may come back in another pixel format, so it is converted first and the
             // comparison is about size and pixels.
             EXPECT_EQ(c.picture().convertToFormat(QImage::Format_ARGB32), sample());
             // Offered as PNG as well.
             QImage decoded;
             ASSERT_TRUE(decoded.loadFromData(c.rawData("public.png"), "PNG"));
             EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), sample());
             EXPECT_TRUE(c.types().contains("public.png"));
         }},
        {"PNG bytes read as a picture",
         [&](Clipboard& c) { c.setRawData("public.png", png(sample())); },
         [&](const Clipboard& c) {
             ASSERT_TRUE(c.pictureAvailable());
             EXPECT_EQ(c.picture().convertToFormat(QImage::Format_ARGB32), sample());
             // Here the bytes themselves are compared: PNG data put in raw is handed out again as
             // it was, while the picture above is decoded from it.
             EXPECT_EQ(c.rawData("public.png"), png(sample()));
         }},
        {"a type of the program's own, letter case ignored",
         [&](Clipboard& c) { c.setRawData("com.Kestrix.URLTypes", QByteArray("\x00\x01\xff", 3)); },
         [&](const Clipboard& c) {
             EXPECT_TRUE(c.rawDataAvailable("com.kestrix.urltypes"));
             EXPECT_EQ(c.rawData("COM.KESTRIX.URLTYPES"), QByteArray("\x00\x01\xff", 3));
             // The list holds the name in lower case although it was written with capitals. This
             // lookup in the list does respect case, unlike the calls above.
             EXPECT_TRUE(c.types().contains("com.kestrix.urltypes"));
             EXPECT_FALSE(c.rawDataAvailable("com.kestrix.other"));
             EXPECT_FALSE(c.textAvailable());
         }},
        {"several types at once",
         [&](Clipboard& c) {
             // Writes through one object add up until it closes, so the text joins the URL instead
             // of replacing it.
             c.setRawData("public.file-url", "file:///tmp/a.txt");
             c.setText("a.txt");
         },
         [&](const Clipboard& c) {
             EXPECT_EQ(c.rawData("public.file-url"), QByteArray("file:///tmp/a.txt"));
             EXPECT_EQ(c.text(), "a.txt");
         }},
    };
    // Nothing is cleared between rows. Each close has to replace all that the row before left: the
    // file URL row, for one, expects no text although the row ahead of it wrote some.
    for (const RoundTrip& trip : trips) {
        SCOPED_TRACE(trip.name);
        {
            // The inner scope ends the writer before the reader is made, so the reader cannot
            // depend on a writer that is still open.
            Clipboard writer;
            trip.write(writer);
            writer.close();
        }
        const Clipboard reader;
        trip.check(reader);
    }
}

TEST_F(ClipboardTest, WritesReplaceEverythingWhenTheObjectCloses)
{
    {
        Clipboard first;
        first.setText("old text");
    }   // going away publishes, as closing does
    EXPECT_EQ(Clipboard().text(), "old text");

    // The old text is on the clipboard when this object is made, yet once it has written something
    // it no longer reports that text as its own.
    Clipboard writer;
    writer.setRawData("com.example.thing", "x");
    // The writer reads what it wrote; the clipboard keeps the old until close.
    EXPECT_FALSE(writer.textAvailable());
    // This is the second temporary object to read the old text. The one before it was destroyed
    // without having written, and must not have published an empty clipboard in doing so.
    EXPECT_EQ(Clipboard().text(), "old text");
    writer.close();

    const Clipboard reader;
    EXPECT_FALSE(reader.textAvailable()) << "the old text went with the new contents";
    EXPECT_TRUE(reader.rawDataAvailable("com.example.thing"));

    // Clearing counts as a write even when nothing follows it: closing then publishes an empty
    // clipboard.
    Clipboard clearing;
    clearing.clear();
    clearing.close();
    EXPECT_TRUE(Clipboard().types().isEmpty());
}

TEST_F(ClipboardTest, ReadsWhatOtherProgramsPutThere)
{
    // Another program's text arrives as plain MIME text.
    auto* data = new QMimeData;
    data->setData("text/plain", QStringLiteral("from elsewhere ✓").toUtf8());
    data->setData("text/html", "<b>x</b>");
    // The clipboard takes ownership of the data object, so it is not deleted here and must not be
    // used after this call.
    QGuiApplication::clipboard()->setMimeData(data);

    const Clipboard reader;
    EXPECT_EQ(reader.text(), QStringLiteral("from elsewhere ✓"));
    EXPECT_EQ(reader.rawData("public.html"), QByteArray("<b>x</b>"));
    // The order counts, since whole lists are compared. The single plain text entry is offered
    // under four names, and the HTML entry follows under one.
    EXPECT_EQ(reader.types(),
              (QStringList{"public.utf8-plain-text", "public.plain-text", "public.utf16-plain-text",
                           "public.utf16-external-plain-text", "public.html"}));
}

} // namespace
