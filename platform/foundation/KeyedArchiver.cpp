/*
 * Writes one object as a keyed archive and reads it back through codings registered per class name
 * in a table behind a mutex. Archiving asks the class's encode function for its values, adds a
 * reference to a class description and wraps both in a three-entry object list. Unarchiving
 * follows the same references the other way, checks the named class against the allowed one and
 * only then runs decode. The runtime messages are thin adapters over these two functions that turn
 * a failure into a written error and an empty answer. A class's coding has to be registered before
 * either direction works for it.
 */
#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"

#include <QHash>
#include <QMutex>

namespace kx::ns {

namespace {

// What one class registered. The class names go into the archive's description, and the two
// functions do the conversion.
struct Coding {
    QStringList classes;
    KeyedArchiver::Encode encode;
    KeyedArchiver::Decode decode;
};

// Held for each lookup and insertion in the table below, so codings can be registered while other
// threads archive.
QMutex codingsLock;
QHash<QString, Coding>& codings()
{
    // Built on the first call, so a registration made during static initialisation still finds a
    // constructed table.
    static QHash<QString, Coding> table;
    return table;
}

// Matches the exact name only: a subclass does not inherit its superclass's coding. Null when the
// name has none.
const Coding* codingOf(const QString& className)
{
    QMutexLocker lock(&codingsLock);
    const auto found = codings().constFind(className);
    return found == codings().constEnd() ? nullptr : &*found;
}

const QString kCorrupt = QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.");

Ref<Error> coderError(std::int64_t code, const QString& text)
{
    return Error::make(Error::kCocoaErrorDomain, code, text);
}

// A reference is a dictionary with the single key "CF$UID"; uidIndex accepts exactly this form.
Ref<Object> uid(std::int64_t index)
{
    return Ref<Object>(Dictionary::make({{QStringLiteral("CF$UID"), Number::withLongLong(index)}}));
}

// The index a UID entry refers to; -1 for anything else.
std::int64_t uidIndex(const Object* value)
{
    // The cast also covers a missing entry, since a null pointer casts to null and ends as -1,
    // which the lookup in unarchivedObject turns into no object.
    const auto* entry = dynamic_cast<const Dictionary*>(value);
    if (!entry || entry->count() != 1)
        return -1;
    // A floating-point number is refused rather than truncated to an index.
    const auto* number = dynamic_cast<const Number*>(entry->borrowObjectForKey(QStringLiteral("CF$UID")));
    return number && !number->isFloatingPoint() ? number->longLongValue() : -1;
}

void writeError(const QVariant& out, const Ref<Error>& error)
{
    // An argument that is absent or holds another type converts to a null pointer, so nothing is
    // written through it.
    if (const ErrorOut slot = out.value<ErrorOut>())
        *slot = Ref<Object>(error);
}

} // namespace

// Registering a name again replaces its earlier coding.
void KeyedArchiver::registerCoding(const QString& className, const QStringList& classes, Encode encode, Decode decode)
{
    QMutexLocker lock(&codingsLock);
    codings().insert(className, Coding{classes, std::move(encode), std::move(decode)});
}

Expected<QByteArray, Ref<Error>> KeyedArchiver::archivedData(const Object* root)
{
    // A null root takes the same path as a class without a coding: no values, and so the error
    // below.
    const Coding* coding = root ? codingOf(root->className()) : nullptr;
    // A class without a coding, or an object its coding cannot write.
    Ref<Dictionary> encoded = coding ? coding->encode(*root) : nullptr;
    if (!encoded)
        return Unexpected(coderError(kCoderInvalidValueError,
            QStringLiteral("The data couldn\u2019t be written because it isn\u2019t in the correct format.")));
    // The values are copied into a new dictionary so that adding "$class" does not change the one
    // encode returned.
    Ref<Dictionary> values = Dictionary::makeMutable();
    for (const QString& key : encoded->keys())
        values->setObject(encoded->objectForKey(key), key);
    // 2 is the position of the class description in "$objects" below. It is set after the copy, so
    // it wins over a "$class" that encode may have supplied.
    values->setObject(uid(2), QStringLiteral("$class"));
    QList<Ref<Object>> classNames;
    for (const QString& name : coding->classes)
        classNames.append(Ref<Object>(String::make(name)));
    // "$classname" is what unarchivedObject looks the class up by; it does not read "$classes".
    Ref<Dictionary> description = Dictionary::make({
        {QStringLiteral("$classname"), Ref<Object>(String::make(root->className()))},
        {QStringLiteral("$classes"), Ref<Object>(Array::make(classNames))},
    });
    // The order in "$objects" must agree with the references: "$null" is 0, the values are 1 as
    // "root" says, and the description is 2 as "$class" says. Moving an entry means changing its
    // uid too.
    Ref<Dictionary> archive = Dictionary::make({
        {QStringLiteral("$version"), Number::withInteger(100000)},
        {QStringLiteral("$archiver"), Ref<Object>(String::make(QStringLiteral("NSKeyedArchiver")))},
        {QStringLiteral("$top"), Ref<Object>(Dictionary::make({{QStringLiteral("root"), uid(1)}}))},
        {QStringLiteral("$objects"), Ref<Object>(Array::make({Ref<Object>(String::make(QStringLiteral("$null"))),
                                                              Ref<Object>(values), Ref<Object>(description)}))},
    });
    return PropertyListSerialization::dataWithPropertyList(archive.get(), PropertyListFormat::Binary);
}

Expected<Ref<Object>, Ref<Error>> KeyedArchiver::unarchivedObject(const Class* allowed, QByteArrayView data)
{
    // One error serves every structural failure below; only a class that is not allowed gets a
    // message of its own.
    const Unexpected corrupt(coderError(kCoderReadCorruptError, kCorrupt));
    auto plist = PropertyListSerialization::propertyListWithData(data);
    if (!plist)
        return corrupt;
    // The pointers taken from here on are borrowed from the property list, so plist has to stay
    // alive until decode has finished.
    const auto* archive = dynamic_cast<const Dictionary*>(plist->get());
    if (!archive)
        return corrupt;
    const auto* archiver = dynamic_cast<const String*>(archive->borrowObjectForKey(QStringLiteral("$archiver")));
    const auto* top = dynamic_cast<const Dictionary*>(archive->borrowObjectForKey(QStringLiteral("$top")));
    const auto* objects = dynamic_cast<const Array*>(archive->borrowObjectForKey(QStringLiteral("$objects")));
    if (!archiver || archiver->value() != QLatin1String("NSKeyedArchiver") || !top || !objects)
        return corrupt;
    // The index comes from the data, so it is checked for sign and range before use. With three
    // objects, 2 is accepted, while 3 and the -1 of a malformed reference give null, which the
    // casts below pass on as null.
    const auto at = [objects](std::int64_t index) -> const Object* {
        return index >= 0 && std::uint64_t(index) < objects->count() ? objects->objectAtIndex(std::uint64_t(index)).get() : nullptr;
    };
    // For an archive written above, "root" leads to entry 1, whose "$class" leads to entry 2.
    const auto* values = dynamic_cast<const Dictionary*>(at(uidIndex(top->borrowObjectForKey(QStringLiteral("root")))));
    if (!values)
        return corrupt;
    const auto* description = dynamic_cast<const Dictionary*>(at(uidIndex(values->borrowObjectForKey(QStringLiteral("$class")))));
    const auto* className = description ? dynamic_cast<const String*>(description->borrowObjectForKey(QStringLiteral("$classname"))) : nullptr;
    if (!className)
        return corrupt;
    // Only the allowed class (or one of its subclasses) is ever decoded.
    const Class* cls = Class::named(className->value());
    // This test comes before the coding is looked up, so no decode function runs for a class
    // outside the allowed one. A null allowed class refuses everything.
    if (!allowed || !cls || !cls->isSubclassOf(allowed))
        return Unexpected(coderError(kCoderReadCorruptError,
            QStringLiteral("value for key 'root' was of unexpected class '%1'. Allowed classes are '{(\n    %2\n)}'.")
                .arg(className->value(), allowed ? allowed->name() : QString())));
    // Chosen by the archived name, not by the allowed class, so an archived subclass is decoded by
    // its own coding.
    const Coding* coding = codingOf(className->value());
    // The values handed over still contain "$class" beside the coded ones.
    Ref<Object> object = coding ? coding->decode(*values) : nullptr;
    if (!object)
        return corrupt;
    return object;
}

void KeyedArchiver::installMessages()
{
    // The initialiser of a function-local static runs once even when several threads call
    // together, so the classes and methods are registered a single time.
    static const bool installed = [] {
        using Args = const QVariantList&;
        const Class* archiver = Class::registerClass(QStringLiteral("NSKeyedArchiver"), Class::NSObject());
        // Added to the metaclass because the message is sent to the class itself, not to an
        // instance.
        archiver->metaclass()->addMethod("archivedDataWithRootObject:requiringSecureCoding:error:",
            [](Handle, const QByteArray&, Args a) -> QVariant {
                auto data = archivedData(objectFromValue(a.value(0)));
                if (!data) {
                    // The error slot is the third argument of both messages; a.value(2) is an
                    // empty QVariant when the caller passed fewer.
                    writeError(a.value(2), data.error());
                    return {};
                }
                return objectValue(Ref<Object>(Data::make(*data)));
            }, "@@:@c^@");
        const Class* unarchiver = Class::registerClass(QStringLiteral("NSKeyedUnarchiver"), Class::NSObject());
        unarchiver->metaclass()->addMethod("unarchivedObjectOfClass:fromData:error:",
            [](Handle, const QByteArray&, Args a) -> QVariant {
                // An argument that is not a Data object is read as empty bytes instead of being
                // dereferenced.
                const auto* data = dynamic_cast<const Data*>(objectFromValue(a.value(1)));
                auto object = unarchivedObject(classFromValue(a.value(0)), data ? QByteArrayView(data->bytes()) : QByteArrayView());
                if (!object) {
                    writeError(a.value(2), object.error());
                    return {};
                }
                return objectValue(*object);
            }, "@@:#@^@");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ns
