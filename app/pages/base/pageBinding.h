// One row of a settings page's control table: a control bound to one stored
// value of the document, the rule that turns the control's state into that
// value and back, and the page's hooks around it. A page declares its rows
// once (controlsHolder::bind); filling, writing, dirty marking and the undo
// record all follow from the row, so no page repeats them by hand.
//
// Reading is strict where the framework was: a stored value of the wrong
// kind (a dictionary or array where a text, a number or a Boolean belongs)
// raises kx::TypeMismatchException, which the page base turns into one log
// line for that value. Writing follows the document's rules: an emptied
// value removes its key, texts are stored untrimmed.
#pragma once

#include "shared/document/DocumentSettingsKeys.h"

#include "platform/core/Variant.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class kestrixDocument;

namespace Foundation {
class NSMutableDictionary;
}

namespace pageBinding {

// How a number is stored under a dictionary key; a row of the table of
// stored kinds says it itself.
using NumberStore = DocumentSettingsKeys::NumberStore;

// Where a bound value lives.
class Target {
public:
    using Container = std::function<Foundation::NSMutableDictionary*(kestrixDocument&)>;
    using Getter = std::function<kx::Variant(kestrixDocument&)>;
    using Setter = std::function<void(kestrixDocument&, const kx::Variant&)>;

    Target() = default;

    // A key of one of the document's dictionaries; `containerName` is the
    // dictionary's key in the settings file, for messages.
    static Target key(Container container, const QString& containerName, const QString& key,
                      NumberStore store = NumberStore::Integer64);
    // A value of the settings file's table of stored kinds inside one of the
    // top-level dictionaries (DocumentSettingsKeys::Packing::kPackageName):
    // its key, its dictionary, what it may hold and the width a number is
    // stored in come from the row. Throws std::logic_error for a row in no
    // top-level dictionary.
    static Target of(const DocumentSettingsKeys::StoredValue& row);
    // A key of the document's dictionary stored under `setting` in the
    // settings file, as the one table of settings (documentSettings) gives
    // it; throws std::logic_error for a setting that is no dictionary.
    static Target section(const QString& setting, const QString& key, NumberStore store = NumberStore::Integer64);
    // The dictionaries pages write most: the hooked sections and Info.plist
    // dictionaries, and the unhooked destination dictionary.
    static Target packing(const QString& key, NumberStore store = NumberStore::Integer64);
    static Target submission(const QString& key, NumberStore store = NumberStore::Integer64);
    static Target infoPlist(const QString& key);
    static Target entitlements(const QString& key);
    static Target entitlementsDebugging(const QString& key);
    static Target destination(const QString& key, NumberStore store = NumberStore::Integer64);
    // A value the document computes (the current channel's format bits, the
    // version-number format): a getter and a setter that gets nil to clear.
    static Target accessor(const QString& name, Getter get, Setter set);

    // The stored value (nil when absent); raises kx::TypeMismatchException
    // for a dictionary, array or other object, and kx::NilObjectException
    // when the dictionary itself is missing.
    kx::Variant read(kestrixDocument& document) const;
    // Whether a value is stored at all.
    bool present(kestrixDocument& document) const;
    // Stores the value, or removes the key for nil. Numbers keep the store
    // kind of the key; Booleans are stored as Booleans.
    void write(kestrixDocument& document, const kx::Variant& value) const;
    // "packing" key "packageName", or the accessor's name.
    QString describe() const;
    // The settings file's dictionary and the key in it ("packing" and
    // "packageName"); empty for an accessor.
    QString container() const { return m_containerName; }
    QString key() const { return m_get || m_set ? QString() : m_key; }
    // The row of the table of stored kinds the target was made from; none
    // for a key given by name and for an accessor.
    const DocumentSettingsKeys::StoredValue* row() const { return m_row; }
    // Every bit a stored number of the row may hold (a switch: 1); throws
    // std::logic_error without a row or for a row whose numbers are no bits.
    quint64 rowBits() const;

private:
    Container m_container;
    QString m_containerName;
    QString m_key;
    NumberStore m_store = NumberStore::Integer64;
    Getter m_get;
    Setter m_set;
    const DocumentSettingsKeys::StoredValue* m_row = nullptr;
};

// What happens to a text that is blank after trimming.
enum class Blank {
    Removes,            // the key is removed, also when it was absent
    RemovesWhenPresent, // removed when present; nothing is written when absent
    Stored,             // stored as it is (account identifiers)
};

// How the control's state and the stored value map onto each other.
struct Rule {
    enum class Kind { Text, Bits, RowValues, RowBits, Entitlement, ThreeState };

    Kind kind = Kind::Text;
    Blank blank = Blank::Removes;
    quint64 mask = 0;
    // Bits: the mask as the document has it now, in place of `mask`.
    std::function<quint64(kestrixDocument& document)> maskOf{};
    // Bits: set while the box is cleared, so an absent key means the usual
    // choice. ThreeState: "On" stores NO.
    bool inverted = false;
    // RowValues: the value of each member, row or segment (none: a popup's
    // row tags); RowBits: the bit of each (0: the row sets none).
    QList<kx::Variant> values;
    // Bits: the mask is every bit the target's row admits, which the table
    // takes from the row when the row is added (see allBits).
    bool maskOfRow = false;

    // The control's text; blank handled as given.
    static Rule text(Blank blank = Blank::Removes);
    // One bit (or several) of a stored mask through Tarnkit::setBit and
    // hasBitSet; the other bits are kept; 0 removes the key.
    static Rule bits(quint64 mask, bool inverted = false);
    // The same with every bit the target's row admits as the mask: a box
    // that is the whole stored value (a switch, or a number of one bit).
    static Rule allBits(bool inverted = false);
    // The bit of the document's current channel in a stored channel mask
    // (App Sandbox, hardened runtime), read anew on every fill and write.
    static Rule channelBit();
    // The chosen popup row's tag, shown through Tarnkit::selectViaTag.
    static Rule rowTags();
    // A value per radio member, segment or popup row; a stored value that no
    // row has leaves the control as it is. 0 and blank texts remove the key.
    static Rule rowValues(const QList<kx::Variant>& values);
    // Exclusive bits of a stored mask, one per row: the chosen row's bit is
    // set and the others' cleared, other bits kept; shown as the first row
    // whose bit is set, and with none set the control stays as it is.
    static Rule exclusiveBits(const QList<quint64>& bits);
    // A Boolean entitlement: ticked stores YES, cleared removes the key; NO
    // is never written (a stored NO shows cleared). RemovesWhenPresent: a
    // cleared box whose key is absent writes and marks nothing.
    static Rule entitlement(Blank cleared = Blank::Removes);
    // Segments Auto, On, Off: Auto removes the key, On and Off store YES and
    // NO (NO and YES when inverted).
    static Rule threeState(bool inverted = false);
};

// A row of the table.
struct Binding {
    Target target{};
    Rule rule{};
    // The Part's name of the change handler ("formatZip_Action"); the page
    // can run it by that name (controlsHolder::handler).
    QString handler{};
    // Runs on every change of the control, also while the page is being
    // filled, and after the row is set by every fill: what the page shows
    // in step with the control (enabling its dependents).
    std::function<void()> shown{};
    // Runs after a write was made: an example, a required-field re-check,
    // a bus post.
    std::function<void()> afterWrite{};
    // Runs at the end of every change the user (or code outside a fill)
    // makes: after the write, or where the updating guard or the rule
    // skipped it.
    std::function<void()> afterChange{};
};

} // namespace pageBinding
