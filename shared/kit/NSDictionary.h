// A property-list dictionary held through OSObject: keyed reads, conversion
// of its values into the program's own, loading from a property-list file and
// saving to one atomically. NSMutableDictionary adds the changes.
//
// Keys are plain: a key that begins with "@" is an ordinary key here, not a
// key-value-coding operator, so every key a property list can hold reads back.
//
// Saving goes through one replaceable writer. The GUI keeps the standard
// one; the console helper installs its own, which prints each failure on its
// output and otherwise saves the same way (atomicWrite with a reporter).
#pragma once

#include "shared/bridge/OSObject.h"
#include "shared/kit/AtomicSave.h"

#include "platform/core/Expected.h"
#include "platform/core/FileItem.h"
#include "platform/core/Variant.h"
#include "platform/foundation/Dictionary.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace Foundation {

class NSArray;
class NSMutableDictionary;

class NSDictionary : public OSObject {
public:
    explicit NSDictionary(kx::ns::Object* handle = nullptr, bool retain = true);

    // A new wrapper of the dictionary's keys, in order.
    virtual std::shared_ptr<NSArray> allKeys() const;
    // The value converted by NSMutableDictionary::toRadoValue; nil when absent.
    virtual kx::Variant value(const QString& key) const;
    // A shallow mutable copy: nested objects are shared.
    virtual std::shared_ptr<NSMutableDictionary> mutableCopy() const;
    // Saves the dictionary atomically as a property list (format 100 is XML,
    // 200 binary) at `place`, its folder held where the place was chosen or
    // made (a chosen file's, a bundle's held folder). False with `error` set
    // when it fails; the file then keeps its old content. A none place
    // raises kx::NilObjectException.
    virtual bool writeToFile(const Tarnkit::SavePlace& place, std::int64_t format, QString& error) const;
    // The same at `file`, its folder held now: for a file just chosen or
    // made. A none file raises kx::NilObjectException.
    virtual bool writeToFile(const kx::FileItem& file, std::int64_t format, QString& error) const;
    // As writeToFile, for a file the person opened: one with other names is
    // written in place, so they all see the change (OtherNames::Keep).
    // `notKept`, when given, receives what the saved file could not keep
    // (Tarnkit::atomicSaveReplace).
    bool writeToOpenedFile(const Tarnkit::SavePlace& place, std::int64_t format, QString& error,
                           QStringList* notKept = nullptr) const;
    bool writeToOpenedFile(const kx::FileItem& file, std::int64_t format, QString& error,
                           QStringList* notKept = nullptr) const;
    virtual bool hasKey(const QString& key) const;
    // The stored object itself, borrowed while the dictionary holds it; nil when absent.
    virtual kx::ns::Object* objectForKey(const QString& key) const;
    virtual std::int64_t count() const;

    // An immutable dictionary read from a property-list file, or null with
    // `error` set. A none file raises kx::NilObjectException.
    static std::shared_ptr<NSDictionary> createWithFile(const kx::FileItem& file, QString& error);

    // The dictionary wrapper a converted value holds (of either class), or null.
    static std::shared_ptr<NSDictionary> fromVariant(const kx::Variant& value);

    // The native dictionary; nil when the wrapper is empty or holds something else.
    kx::ns::Dictionary* nativeDictionary() const;

    // The standard save, for writers, at `place` or, when its folder could
    // not be held, failing with that reason (the Location step): each failure
    // is also told to `report` (when given) with the step and the error text.
    enum class SaveStep { Serialise, Location, Swap, IOFailure };
    using SaveFailureReporter = std::function<void(SaveStep step, const QString& text)>;
    static bool atomicWrite(const NSDictionary& dictionary, const kx::Expected<Tarnkit::SavePlace>& place,
                            std::int64_t format, QString& error, const SaveFailureReporter& report = {},
                            Tarnkit::OtherNames otherNames = Tarnkit::OtherNames::Break, QStringList* notKept = nullptr);

    // The writer behind writeToFile; an empty function puts the standard one back.
    using Writer = std::function<bool(const NSDictionary& dictionary, const kx::Expected<Tarnkit::SavePlace>& place,
                                      std::int64_t format, QString& error)>;
    static void setWriter(Writer writer);
};

} // namespace Foundation
