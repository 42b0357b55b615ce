#include "platform/foundation/Class.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <mutex>

namespace kx::ns {

// One lock for every class's table: lookups walk superclass chains, and a
// patch may change any class in the chain meanwhile.
struct Class::Table {
    QHash<QByteArray, Method> methods;
    QSet<QString> protocols;
};

namespace {

std::mutex& tableLock()
{
    static std::mutex lock;
    return lock;
}

struct Registry {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<Class>> classes;
    // Classes made at run time that are not registered yet.
    QHash<QString, std::shared_ptr<Class>> pending;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

Class::Class(QString name, const Class* superclass, const Class* instanceClass)
    : m_name(std::move(name)), m_superclass(superclass), m_instanceClass(instanceClass), m_table(std::make_unique<Table>())
{
}

Class::~Class() = default;

std::shared_ptr<Class> Class::make(const QString& name, const Class* superclass)
{
    std::shared_ptr<Class> cls(new Class(name, superclass, nullptr));
    // A root class's metaclass inherits from the root class itself, so class
    // objects answer the root's instance methods (respondsToSelector: and so on).
    const Class* metaSuper = superclass ? superclass->metaclass() : cls.get();
    cls->m_metaclass.reset(new Class(name, metaSuper, cls.get()));
    return cls;
}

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

std::optional<Method> Class::instanceMethod(const QByteArray& selector) const
{
    std::lock_guard lock(tableLock());
    // A root metaclass's chain ends in its root class, whose superclass is nil.
    for (const Class* c = this; c; c = c->m_superclass) {
        const auto found = c->m_table->methods.constFind(selector);
        if (found != c->m_table->methods.cend())
            return *found;
    }
    return std::nullopt;
}

Implementation Class::methodImplementation(const QByteArray& selector) const
{
    auto method = instanceMethod(selector);
    return method ? method->implementation : Implementation{};
}

bool Class::addMethod(const QByteArray& selector, Implementation implementation, const QByteArray& types) const
{
    if (selector.isEmpty() || !implementation)
        return false;
    std::lock_guard lock(tableLock());
    if (m_table->methods.contains(selector))
        return false;
    m_table->methods.insert(selector, Method{selector, std::move(implementation), types, this});
    return true;
}

Implementation Class::replaceMethod(const QByteArray& selector, Implementation implementation, const QByteArray& types) const
{
    if (selector.isEmpty() || !implementation)
        return {};
    std::lock_guard lock(tableLock());
    auto found = m_table->methods.find(selector);
    if (found == m_table->methods.end()) {
        m_table->methods.insert(selector, Method{selector, std::move(implementation), types, this});
        return {};
    }
    Implementation previous = std::exchange(found->implementation, std::move(implementation));
    // The encoding is kept when the replacement gives none, as the platform does.
    if (!types.isEmpty())
        found->types = types;
    return previous;
}

bool Class::instancesRespondToSelector(const QByteArray& selector) const
{
    return instanceMethod(selector).has_value();
}

bool Class::respondsToSelector(const QByteArray& selector) const
{
    const Class* meta = isMetaclass() ? this : metaclass();
    return meta && meta->instancesRespondToSelector(selector);
}

QList<QByteArray> Class::ownSelectors() const
{
    std::lock_guard lock(tableLock());
    QList<QByteArray> selectors = m_table->methods.keys();
    std::sort(selectors.begin(), selectors.end());
    return selectors;
}

bool Class::addProtocol(const QString& protocol) const
{
    if (protocol.isEmpty())
        return false;
    std::lock_guard lock(tableLock());
    if (m_table->protocols.contains(protocol))
        return false;
    m_table->protocols.insert(protocol);
    return true;
}

bool Class::conformsToProtocol(const QString& protocol) const
{
    std::lock_guard lock(tableLock());
    for (const Class* c = instanceClass(); c; c = c->m_superclass) {
        if (c->m_table->protocols.contains(protocol))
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
        slot = make(name, superclass);
    return slot.get();
}

const Class* Class::allocateClassPair(const Class* superclass, const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    NSObject();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.classes.contains(name) || r.pending.contains(name))
        return nullptr;
    auto cls = make(name, superclass);
    r.pending.insert(name, cls);
    return cls.get();
}

bool Class::registerClassPair(const Class* cls)
{
    if (!cls)
        return false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.pending.find(cls->name());
    if (found == r.pending.end() || found->get() != cls)
        return false;
    r.classes.insert(cls->name(), *found);
    r.pending.erase(found);
    return true;
}

// NSObject's own methods, from the run-time's side.
void installRootMethods(const Class* root);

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
    BuiltIns() { installRootMethods(object); }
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
