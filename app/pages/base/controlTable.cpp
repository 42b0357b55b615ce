/*
 * Carries values between a document and the controls bound to its keys. fill() reads each row's
 * target and shows it; a change in a control comes back through changed(), which works out the
 * value and writes it to the document. While a row is being shown, m_setting points to it, so the
 * change event raised by that setting is not taken for the user's. A nil value to write means that
 * the key is to be absent. The table writes to the document it was last filled from and asks its
 * host for one if that is gone.
 */
#include "app/pages/base/controlTable.h"

#include "app/pages/base/controlFace.h"

#include "app/core/kit/PopupMenuHelpers.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/BitMasks.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/menus/PopupMenu.h"

#include <stdexcept>

using pageBinding::Blank;
using pageBinding::Rule;
using RuleKind = pageBinding::Rule::Kind;

namespace {

// Which faces can show which rules.
bool fits(controlTable::Face::Kind face, RuleKind rule)
{
    switch (rule) {
    case RuleKind::Text:
        return face == controlTable::Face::Kind::Text;
    case RuleKind::Bits:
    case RuleKind::Entitlement:
        return face == controlTable::Face::Kind::Check;
    case RuleKind::RowValues:
    case RuleKind::RowBits:
    case RuleKind::ThreeState:
        return face == controlTable::Face::Kind::Choice;
    }
    return false;
}

// 0, False and blank texts are "nothing" and remove their key.
kx::Variant orRemoval(const kx::Variant& value)
{
    // Blank is judged on the trimmed text, but the text itself goes back as it is: " a " keeps its
    // spaces. The text "0" counts as something, unlike the number 0.
    if (value.isNil())
        return {};
    if (value.kind() == kx::Variant::String)
        return value.toString().trimmed().isEmpty() ? kx::Variant() : value;
    if (value.kind() == kx::Variant::Boolean)
        return value.toBool() ? value : kx::Variant();
    return value.toInt64() == 0 ? kx::Variant() : value;
}

// The stored mask a write starts from: a value of the wrong kind counts as
// none, so the user's choice replaces it instead of failing on every click.
quint64 storedMask(const pageBinding::Target& target, kestrixDocument& document)
{
    try {
        return target.read(document).toUInt64();
    } catch (const kx::TypeMismatchException&) {
        return 0;
    }
}

// The bits a Bits rule stands for, in this document.
quint64 ruleBits(const pageBinding::Rule& rule, kestrixDocument& document)
{
    return rule.maskOf ? rule.maskOf(document) : rule.mask;
}

kx::Variant maskValue(quint64 mask)
{
    return mask == 0 ? kx::Variant() : kx::Variant(qint64(mask));
}

} // namespace

controlTable::controlTable(Host host) : m_host(std::move(host)) {}

controlTable::Face controlTable::checkBoxFace(kx::ui::CheckBox* control)
{
    return controlFace<kx::ui::CheckBox>::of(*control);
}

controlTable::~controlTable() = default;

void controlTable::add(Face face, pageBinding::Binding binding)
{
    if (!fits(face.kind, binding.rule.kind))
        throw std::logic_error("a control bound with a rule it cannot show");
    if (!binding.handler.isEmpty() && handler(binding.handler))
        throw std::logic_error("two rows under one handler name");
    // fillRow() uses face.popup without a check when a rule lists no values, so this test is what
    // keeps that pointer from being null there.
    if (binding.rule.kind == RuleKind::RowValues && binding.rule.values.isEmpty() && !face.popup)
        throw std::logic_error("row tags need a popup menu");
    if (binding.rule.maskOfRow)
        binding.rule.mask = binding.target.rowBits();
    // The row lives on the heap because the change listener and handler() keep its raw address,
    // which must hold while m_rows grows. The listener also keeps this, so the table has to stay
    // where it is as long as its controls can raise events.
    auto row = std::make_unique<Row>(Row{std::move(face), std::move(binding), {}});
    Row* raw = row.get();
    m_rows.push_back(std::move(row));
    if (raw->face.onChange)
        raw->face.onChange([this, raw] { changed(*raw); });
}

void controlTable::addStep(std::function<void(kestrixDocument& document)> step)
{
    auto row = std::make_unique<Row>();
    // A step shares the list with the bound rows, so it runs at its place in the order of adding,
    // after the rows before it were filled. Its face and binding stay empty, and boundRows()
    // leaves it out.
    row->step = std::move(step);
    m_rows.push_back(std::move(row));
}

std::vector<controlTable::BoundRow> controlTable::boundRows() const
{
    std::vector<BoundRow> rows;
    for (const std::unique_ptr<Row>& row : m_rows)
        if (!row->step)
            rows.push_back({&row->face, &row->binding});
    return rows;
}

void controlTable::fill(kestrixDocument& document)
{
    // Held weakly, so the table doesn't keep a closed document alive.
    m_filled = document.weak_from_this();
    for (const std::unique_ptr<Row>& row : m_rows) {
        try {
            if (row->step) {
                row->step(document);
                continue;
            }
            fillRow(*row, document);
        } catch (const kx::TypeMismatchException& error) {
            // A document from elsewhere may hold another kind under a key;
            // the page shows nothing for it and stays usable.
            m_setting = nullptr;
            if (!row->step)
                showEmpty(*row);
            m_host.logUnreadable(error);
        }
        if (row->binding.shown)
            row->binding.shown();
    }
}

void controlTable::fillRow(Row& row, kestrixDocument& document)
{
    const Rule& rule = row.binding.rule;
    const kx::Variant stored = row.binding.target.read(document);
    // Clears m_setting however the function ends, a type mismatch thrown by a conversion included.
    // If it stayed set, the user's next edit of this row would be ignored.
    struct Setting {
        const Row*& slot;
        ~Setting() { slot = nullptr; }
    } setting{m_setting};
    m_setting = &row;

    switch (rule.kind) {
    case RuleKind::Text:
        row.face.set(stored.toString());
        break;
    case RuleKind::Bits:
        row.face.set(Tarnkit::hasBitSet(stored.toUInt64(), ruleBits(rule, document)) != rule.inverted);
        break;
    case RuleKind::Entitlement:
        row.face.set(stored.toBool());
        break;
    case RuleKind::ThreeState:
        // Segment 0 stands for an absent key, 1 for true and 2 for false; an inverted rule swaps 1
        // and 2. valueToWrite() uses the same numbers in reverse.
        if (stored.isNil())
            row.face.set(0);
        else
            row.face.set(stored.toBool() != rule.inverted ? 1 : 2);
        break;
    case RuleKind::RowValues:
        if (rule.values.isEmpty()) {
            if (!stored.isNil()) {
                Tarnkit::selectViaTag(*row.face.popup, stored);
                break;
            }
            // An absent key reads as 0 (or an empty text): the row that
            // stands for it; separators carry no tag and never match.
            for (int index = 0; index < row.face.popup->RowCount(); ++index) {
                const kx::Variant tag = row.face.popup->RowTagAt(index);
                if (!tag.isNil() && orRemoval(tag).isNil()) {
                    row.face.set(index);
                    break;
                }
            }
            break;
        }
        // An absent key selects the first listed value that means nothing, such as 0 or a blank
        // text. With no match the selection is left alone.
        for (int index = 0; index < rule.values.size(); ++index) {
            if (rule.values[index] == stored || (stored.isNil() && orRemoval(rule.values[index]).isNil())) {
                row.face.set(index);
                break;
            }
        }
        break;
    case RuleKind::RowBits: {
        const quint64 mask = stored.toUInt64();
        // The first row whose bit is set wins: with rows for 4 and 8 and a mask of 12, row 0 is
        // selected.
        for (int index = 0; index < rule.values.size(); ++index) {
            const quint64 bit = rule.values[index].toUInt64();
            if (bit != 0 && Tarnkit::hasBitSet(mask, bit)) {
                row.face.set(index);
                break;
            }
        }
        break;
    }
    }
}

void controlTable::showEmpty(Row& row)
{
    struct Setting {
        const Row*& slot;
        ~Setting() { slot = nullptr; }
    } setting{m_setting};
    m_setting = &row;
    switch (row.face.kind) {
    case Face::Kind::Text:
        row.face.set(QString());
        break;
    case Face::Kind::Check:
        row.face.set(false);
        break;
    case Face::Kind::Choice:
        // A choice has no empty state; it keeps its layout value.
        break;
    }
}

void controlTable::changed(Row& row)
{
    // Holds back this row's own event and no other; a change that the setting causes in another
    // row goes on.
    if (m_setting == &row)
        return;
    if (row.binding.shown)
        row.binding.shown();
    write(row);
    if (row.binding.afterChange)
        row.binding.afterChange();
}

void controlTable::write(Row& row)
{
    if (m_host.updating())
        return;
    const std::shared_ptr<kestrixDocument> document = documentToWrite();
    kx::Variant value;
    if (!valueToWrite(row, *document, value))
        return;
    // A write may already count itself as a change. The counter is compared so that the document
    // is marked here only when the write did not do so.
    const quint64 marked = document->trackedChanges();
    row.binding.target.write(*document, value);
    if (document->trackedChanges() == marked)
        document->markAsDirty(0);
    if (row.binding.afterWrite)
        row.binding.afterWrite();
}

std::shared_ptr<kestrixDocument> controlTable::documentToWrite() const
{
    std::shared_ptr<kestrixDocument> document = m_filled.lock();
    if (!document)
        document = m_host.document();
    if (!document)
        throw kx::NilObjectException(QStringLiteral("the page's window holds no document"));
    return document;
}

bool controlTable::valueToWrite(const Row& row, kestrixDocument& document, kx::Variant& value) const
{
    // Returning false means leave the document untouched; true with a nil value means remove the
    // key.
    const Rule& rule = row.binding.rule;
    const kx::Variant state = row.face.get();
    switch (rule.kind) {
    case RuleKind::Text: {
        const QString text = state.toString();
        if (!text.trimmed().isEmpty() || rule.blank == Blank::Stored) {
            value = text;
            return true;
        }
        if (rule.blank == Blank::RemovesWhenPresent && !row.binding.target.present(document))
            return false;
        value = {};
        return true;
    }
    case RuleKind::Bits: {
        // Starts from the stored mask so that the bits of other controls survive: with 5 stored,
        // unticking a rule for bit value 4 writes 1, and unticking the one for 1 after that leaves
        // 0, which removes the key.
        const quint64 mask = storedMask(row.binding.target, document);
        value = maskValue(Tarnkit::setBit(mask, ruleBits(rule, document), state.toBool() != rule.inverted));
        return true;
    }
    case RuleKind::Entitlement:
        if (!state.toBool() && rule.blank == Blank::RemovesWhenPresent && !row.binding.target.present(document))
            return false;
        value = state.toBool() ? kx::Variant(true) : kx::Variant();
        return true;
    case RuleKind::ThreeState: {
        const int segment = state.toInt();
        if (segment == 1 || segment == 2)
            value = kx::Variant((segment == 1) != rule.inverted);
        else
            value = {};
        return true;
    }
    case RuleKind::RowValues: {
        const int index = state.toInt();
        if (index < 0)
            return false;
        if (rule.values.isEmpty())
            value = orRemoval(row.face.popup ? row.face.popup->RowTagAt(index) : kx::Variant());
        else if (index < rule.values.size())
            value = orRemoval(rule.values[index]);
        else
            return false;
        return true;
    }
    case RuleKind::RowBits: {
        const int index = state.toInt();
        if (index < 0)
            return false;
        // Sets the chosen row's bit and clears those of the others, keeping bits that no row owns.
        // With rows for 1, 2 and 4, a stored 19 and index 2 chosen, the mask goes to 18, 16 and
        // then 20.
        quint64 mask = storedMask(row.binding.target, document);
        for (int member = 0; member < rule.values.size(); ++member) {
            const quint64 bit = rule.values[member].toUInt64();
            if (bit != 0)
                mask = Tarnkit::setBit(mask, bit, member == index);
        }
        value = maskValue(mask);
        return true;
    }
    }
    return false;
}

std::function<void()> controlTable::handler(const QString& name) const
{
    for (const std::unique_ptr<Row>& row : m_rows) {
        if (row->binding.handler == name) {
            Row* raw = row.get();
            // Does what a control event does, the updating check included, so code can run a row's
            // write by name. An unknown name gives an empty function, which callers must test for.
            // The cast is needed because this lookup is const while changed() is not.
            return [this, raw] { const_cast<controlTable*>(this)->changed(*raw); };
        }
    }
    return {};
}
