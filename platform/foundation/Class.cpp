#include "platform/foundation/Class.h"

#include <QHash>

#include <memory>
#include <mutex>

namespace kx::ns {

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<Class>> classes;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

bool Class::isSubclassOf(const Class* other) const
{
    if (!other)
        return false;
    for (const Class* c = this; c; c = c->m_superclass) {
        if (c == other)
            return true;
    }
    return false;
}

const Class* Class::named(const QString& name)
{
    NSObject(); // makes sure the built-in classes exist
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.classes.constFind(name);
    return found == r.classes.cend() ? nullptr : found->get();
}

const Class* Class::registerClass(const QString& name, const Class* superclass)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = r.classes[name];
    if (!slot)
        slot = std::shared_ptr<Class>(new Class(name, superclass));
    return slot.get();
}

namespace {

struct BuiltIns {
    const Class* object = Class::registerClass(QStringLiteral("NSObject"), nullptr);
    const Class* string = Class::registerClass(QStringLiteral("NSString"), object);
    const Class* mutableString = Class::registerClass(QStringLiteral("NSMutableString"), string);
    const Class* number = Class::registerClass(QStringLiteral("NSNumber"), object);
    // The class name property-list Booleans report; code tells them apart by it.
    const Class* boolean = Class::registerClass(QStringLiteral("__NSCFBoolean"), number);
    const Class* data = Class::registerClass(QStringLiteral("NSData"), object);
    const Class* mutableData = Class::registerClass(QStringLiteral("NSMutableData"), data);
    const Class* date = Class::registerClass(QStringLiteral("NSDate"), object);
    const Class* url = Class::registerClass(QStringLiteral("NSURL"), object);
    const Class* null = Class::registerClass(QStringLiteral("NSNull"), object);
    const Class* error = Class::registerClass(QStringLiteral("NSError"), object);
    const Class* array = Class::registerClass(QStringLiteral("NSArray"), object);
    const Class* mutableArray = Class::registerClass(QStringLiteral("NSMutableArray"), array);
    const Class* dictionary = Class::registerClass(QStringLiteral("NSDictionary"), object);
    const Class* mutableDictionary = Class::registerClass(QStringLiteral("NSMutableDictionary"), dictionary);
};

const BuiltIns& builtIns()
{
    static const BuiltIns instance;
    return instance;
}

} // namespace

const Class* Class::NSObject() { return builtIns().object; }
const Class* Class::NSString() { return builtIns().string; }
const Class* Class::NSMutableString() { return builtIns().mutableString; }
const Class* Class::NSNumber() { return builtIns().number; }
const Class* Class::Boolean() { return builtIns().boolean; }
const Class* Class::NSData() { return builtIns().data; }
const Class* Class::NSMutableData() { return builtIns().mutableData; }
const Class* Class::NSDate() { return builtIns().date; }
const Class* Class::NSURL() { return builtIns().url; }
const Class* Class::NSNull() { return builtIns().null; }
const Class* Class::NSError() { return builtIns().error; }
const Class* Class::NSArray() { return builtIns().array; }
const Class* Class::NSMutableArray() { return builtIns().mutableArray; }
const Class* Class::NSDictionary() { return builtIns().dictionary; }
const Class* Class::NSMutableDictionary() { return builtIns().mutableDictionary; }

} // namespace kx::ns
