// Class objects: a name, a superclass, a method table by selector and the
// protocols the class adopts; found by name the way NSClassFromString finds
// them. Unknown names give nil. The built-in classes are registered at load;
// other layers may register the classes they model (NSUserDefaults, …), and
// code may make classes at run time (allocateClassPair, then
// registerClassPair), as delegate classes are made.
//
// Every class has a metaclass whose table holds the class methods: a message
// to a class object is looked up there, then in the superclasses' metaclasses,
// and finally in the root class's instance methods, so class objects answer
// NSObject's own messages too.
//
// Classes are handed out as const pointers and live for the whole run; their
// tables change through const methods under one lock, because patches add and
// replace methods of shared classes at any time after start-up.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kx::ns {

// A native object as a 64-bit integer (a view's or window's address, or a
// Foundation object's); 0 is nil.
using Handle = std::uint64_t;

// A method: the receiver's handle, the selector as sent, the arguments.
using Implementation = std::function<QVariant(Handle receiver, const QByteArray& selector, const QVariantList& arguments)>;

class Class;

struct Method {
    QByteArray selector;
    Implementation implementation;
    // The type encoding it was given; kept for callers that read it, never checked.
    QByteArray types;
    // The class whose own table holds it (a superclass when it was inherited).
    const Class* owner = nullptr;
};

class Class {
public:
    ~Class();
    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

    QString name() const { return m_name; }
    const Class* superclass() const { return m_superclass; }
    // True for this class and every subclass of it; a nil class never matches.
    bool isSubclassOf(const Class* other) const;

    // Class methods live in the metaclass; a metaclass has none of its own.
    const Class* metaclass() const { return m_metaclass ? m_metaclass.get() : nullptr; }
    bool isMetaclass() const { return m_instanceClass != nullptr; }
    // For a metaclass, the class it describes; for a class, itself.
    const Class* instanceClass() const { return m_instanceClass ? m_instanceClass : this; }

    // The method for a selector: this class's own, else the nearest superclass's.
    std::optional<Method> instanceMethod(const QByteArray& selector) const;
    // Its implementation; empty when no class in the chain has the method.
    Implementation methodImplementation(const QByteArray& selector) const;
    // Adds a method of this class's own; false (and nothing changes) when the
    // class already has its own method for the selector or the implementation
    // is empty. An inherited method is overridden, not changed.
    bool addMethod(const QByteArray& selector, Implementation implementation, const QByteArray& types = {}) const;
    // Sets this class's own method, adding it when the class had none. Answers
    // the implementation it replaced, so a patch can call through to it; empty
    // when the class had no method of its own (an inherited one stays with its
    // superclass: take it from instanceMethod first to keep it reachable).
    Implementation replaceMethod(const QByteArray& selector, Implementation implementation, const QByteArray& types = {}) const;
    // Whether instances answer the selector (own or inherited method).
    bool instancesRespondToSelector(const QByteArray& selector) const;
    // Whether the class object itself answers the selector (a class method, or
    // one of the root class's instance methods).
    bool respondsToSelector(const QByteArray& selector) const;
    // The selectors of this class's own methods, sorted.
    QList<QByteArray> ownSelectors() const;

    // Protocols by name. Adopting one twice answers false the second time;
    // conformance is inherited from superclasses.
    bool addProtocol(const QString& protocol) const;
    bool conformsToProtocol(const QString& protocol) const;

    // The registered class of that name, or nil.
    static const Class* named(const QString& name);
    // Registers a class (or returns the one already registered under that name).
    static const Class* registerClass(const QString& name, const Class* superclass);
    // A new class made at run time, not yet findable by name: nil when a class
    // of that name exists or is being made, or the name is empty. Methods and
    // protocols may be added before and after registerClassPair.
    static const Class* allocateClassPair(const Class* superclass, const QString& name);
    // Makes a class from allocateClassPair findable by name; false when it is
    // not one (or was registered already).
    static bool registerClassPair(const Class* cls);

    static const Class* NSObject();
    static const Class* NSString();
    static const Class* NSMutableString();
    static const Class* NSNumber();
    // Booleans are numbers of their own class, as property-list Booleans are.
    static const Class* Boolean();
    static const Class* NSData();
    static const Class* NSMutableData();
    static const Class* NSDate();
    static const Class* NSURL();
    static const Class* NSNull();
    static const Class* NSError();
    static const Class* NSArray();
    static const Class* NSMutableArray();
    static const Class* NSDictionary();
    static const Class* NSMutableDictionary();

private:
    struct Table;
    Class(QString name, const Class* superclass, const Class* instanceClass);
    static std::shared_ptr<Class> make(const QString& name, const Class* superclass);

    QString m_name;
    const Class* m_superclass;
    const Class* m_instanceClass; // set on metaclasses only
    std::unique_ptr<Class> m_metaclass;
    std::unique_ptr<Table> m_table;
};

} // namespace kx::ns

Q_DECLARE_METATYPE(const kx::ns::Class*)
