/*
 * Holds a text with either one set of attributes for the whole of it or, when read from a file, a
 * styled document beside its plain text. Arguments arrive as foundation objects or as Qt values,
 * and the helpers reduce both to Qt types before set() stores them. set() is the one place where
 * text and attributes change, and it drops the document, so an old document never stays beside a
 * new text. The installer also gives menu items a message that reads font and colour out of the
 * attributes.
 */
#include "platform/ui/appkit/NSAttributedString.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/text/RichTextFile.h"

#include <QTextCursor>
#include <QTextDocument>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

NSAttributedString* attributedStringReceiver()
{
    return dynamic_cast<NSAttributedString*>(kx::ns::currentReceiverObject());
}

// A String object gives its text; any other value goes through QVariant's own conversion, which
// makes an empty value an empty string.
QString stringFromValue(const QVariant& value)
{
    if (auto* text = dynamic_cast<kx::ns::String*>(kx::ns::objectFromValue(value)))
        return text->value();
    return value.toString();
}

} // namespace

NSAttributedString::NSAttributedString() : NativeObject(objectClass()) {}

const kx::ns::Class* NSAttributedString::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSAttributedString"), kx::ns::Class::NSObject());
    return cls;
}

kx::ns::Ref<NSAttributedString> NSAttributedString::make(const QString& string, const QVariantMap& attributes)
{
    auto made = kx::ns::Ref<NSAttributedString>::adopt(new NSAttributedString());
    made->set(string, attributes);
    return made;
}

void NSAttributedString::set(const QString& string, const QVariantMap& attributes)
{
    m_string = string;
    m_attributes = attributes;
    m_document.reset();
}

Expected<kx::ns::Ref<NSAttributedString>> NSAttributedString::readFile(const QString& path)
{
    auto document = std::make_shared<QTextDocument>();
    QTextCursor cursor(document.get());
    const Expected<text::RtfReadReport> read = text::RichTextFile::read(path, cursor);
    // On failure the document, however far it was filled, goes away with this scope, and the
    // caller gets the reader's error unchanged.
    if (!read)
        return unexpected(read.error());
    auto made = make(document->toPlainText());
    // Must follow make(), which goes through set() and so resets the document. The attributes stay
    // empty, as the styling lives in the document.
    made->m_document = std::move(document);
    return made;
}

// Each dictionary entry is wrapped as a message value, so a later lookup of NSFont or NSColor need
// not know which form was given. A value that is neither a dictionary nor a map gives an empty
// map.
QVariantMap attributesFromValue(const QVariant& value)
{
    if (auto* dictionary = dynamic_cast<kx::ns::Dictionary*>(kx::ns::objectFromValue(value))) {
        QVariantMap map;
        for (const QString& key : dictionary->keys())
            map.insert(key, kx::ns::objectValue(dictionary->objectForKey(key)));
        return map;
    }
    return value.toMap();
}

void installAttributedStringMessages()
{
    static const bool installed = [] {
        const kx::ns::Class* cls = NSAttributedString::objectClass();
        // Makes a complete, empty string; the init messages then fill that same object.
        cls->metaclass()->addMethod("alloc", [](Handle, const QByteArray&, Args) -> QVariant {
            return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(NSAttributedString::make().leak()));
        }, "@@:");
        // Shared by both initialisers: initWithString: carries no second argument, so a.value(1)
        // is empty and so are the attributes. It returns the receiver's own handle, so a chain of
        // alloc and init ends with the object it started with.
        const kx::ns::Implementation init = [](Handle receiverHandle, const QByteArray&, Args a) -> QVariant {
            if (NSAttributedString* string = attributedStringReceiver())
                string->set(stringFromValue(a.value(0)), attributesFromValue(a.value(1)));
            return kx::ns::handleValue(receiverHandle);
        };
        cls->addMethod("initWithString:", init, "@@:@");
        cls->addMethod("initWithString:attributes:", init, "@@:@@");
        cls->addMethod("string", [](Handle, const QByteArray&, Args) -> QVariant {
            NSAttributedString* string = attributedStringReceiver();
            return string ? QVariant(string->string()) : QVariant();
        }, "@@:");
        cls->addMethod("length", [](Handle, const QByteArray&, Args) -> QVariant {
            NSAttributedString* string = attributedStringReceiver();
            // Counts UTF-16 units, as QString does: the letter a followed by an emoji stored as a
            // surrogate pair has length 3.
            return string ? QVariant(qint64(string->string().size())) : QVariant();
        }, "Q@:");
        // The index is not read, because one set of attributes covers every position.
        cls->addMethod("attributesAtIndex:effectiveRange:", [](Handle, const QByteArray&, Args) -> QVariant {
            NSAttributedString* string = attributedStringReceiver();
            return string ? QVariant(string->attributes()) : QVariant();
        }, "@@:Q^{_NSRange=QQ}");

        // A menu item's title in a font and colour of its own (the item keeps
        // its text); a missing font or colour is the menu's.
        const kx::ns::Class* menuItem =
            kx::ns::Class::registerClass(QStringLiteral("NSMenuItem"), kx::ns::Class::NSObject());
        menuItem->addMethod("setAttributedTitle:", [](Handle receiverHandle, const QByteArray&, Args a) -> QVariant {
            kx::ui::MenuItem* item = kx::ui::MenuItem::fromHandle(receiverHandle);
            auto* title = dynamic_cast<NSAttributedString*>(kx::ns::objectFromValue(a.value(0)));
            if (!item)
                return {};
            // Nil, or an object of another kind, takes away the look an earlier title gave the
            // item.
            if (!title) {
                item->setTitleFont(QFont());
                item->setTitleColor(QColor());
                return {};
            }
            // An attribute that is absent or is not a font gives null here, and the default font
            // passed instead also replaces one set by an earlier title.
            auto* font = dynamic_cast<NSFont*>(kx::ns::objectFromValue(title->attributes().value(QStringLiteral("NSFont"))));
            item->setTitleFont(font ? font->font() : QFont());
            NSColor* color = colorFromValue(title->attributes().value(QStringLiteral("NSColor")));
            // The item is given a plain colour, resolved at this moment, and not the NSColor
            // itself.
            item->setTitleColor(color ? color->resolved() : QColor());
            return {};
        }, "v@:@");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
