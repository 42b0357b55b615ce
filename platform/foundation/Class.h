// Class objects: a name and a superclass, found by name the way NSClassFromString
// finds them. Unknown names give nil. The built-in classes are registered at
// load; other layers may register the classes they model (NSUserDefaults, …).
#pragma once

#include <QString>

namespace kx::ns {

class Class {
public:
    QString name() const { return m_name; }
    const Class* superclass() const { return m_superclass; }
    // True for this class and every subclass of it; a nil class never matches.
    bool isSubclassOf(const Class* other) const;

    // The registered class of that name, or nil.
    static const Class* named(const QString& name);
    // Registers a class (or returns the one already registered under that name).
    static const Class* registerClass(const QString& name, const Class* superclass);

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
    Class(QString name, const Class* superclass) : m_name(std::move(name)), m_superclass(superclass) {}
    QString m_name;
    const Class* m_superclass;
};

} // namespace kx::ns
