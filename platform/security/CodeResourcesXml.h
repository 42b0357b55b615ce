// A code seal's XML written and read straight, in the layout the property
// list writer gives it, for the big lists of files; a seal this cannot
// carry as it is goes through the property list's objects instead.
#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/security/CodeResources.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

namespace kx::codesign::detail {

// The seal's XML, or nothing for a seal whose strings, rules or entries
// the straight writer cannot carry as they are.
std::optional<QByteArray> writePlainSeal(const CodeResources& seal);

// A list of sealed files in its keys' order, read by the straight writer
// entry by entry from several threads at once: `at(i, scratch)` gives the
// i-th path and entry, the entry made in `scratch` (each thread's own) when
// the list keeps none whole.
struct SealList {
    struct Item {
        QStringView path;
        const CodeResourceEntry& entry;
    };
    qsizetype count = 0;
    std::function<Item(qsizetype i, CodeResourceEntry& scratch)> at;
    // Told, on the thread that wrote them, that the entries from `from` up
    // to `to` are written and are not read again, when given.
    std::function<void(qsizetype from, qsizetype to)> written;
};
// The same XML as writePlainSeal(seal) for a seal of these rules and lists,
// written without a map of its entries; nothing when it is not plain.
std::optional<QByteArray> writePlainSeal(const QList<CodeResourceRule>& rules, const QList<CodeResourceRule>& rules2, bool hasFiles2,
                                         const SealList& files, const SealList& files2);
// The same text given to `sink` a piece at a time, in order, no more of it
// held than a wave of parts; every entry is judged plain before the first
// piece is given, so on false (not plain) nothing was given and the lists'
// entries were only read, none of them reported written.
using SealSink = std::function<void(QByteArrayView piece)>;
bool writePlainSeal(const QList<CodeResourceRule>& rules, const QList<CodeResourceRule>& rules2, bool hasFiles2, const SealList& files,
                    const SealList& files2, const SealSink& sink);
// The seal, or nothing for any text but the straight writer's layout.
// With `keepVersion1` false, a seal with a version-2 list comes without its
// version-1 list's entries (read all the same, and let go as they are read).
std::optional<CodeResources> readPlainSeal(QByteArrayView bytes, bool keepVersion1 = true);
// The same reading for a check, or nothing where readPlainSeal() gives
// nothing.
std::optional<SealForCheck> readPlainSealForCheck(QByteArrayView bytes);
// The same reading of a seal with a version-2 list from its text as it
// comes: `next` gives the next part, false or an empty part at the end; its
// lists are read about `atOnce` bytes at a time. `size`, when known, is the
// text's: the rows are given room for as many entries as it could hold. Nothing
// where readPlainSealForCheck() of the whole gives nothing, and for a seal
// of version 1.
std::optional<SealForCheck> readPlainSealForCheckInParts(const std::function<bool(QByteArray&)>& next, qsizetype size = 0,
                                                         qsizetype atOnce = 4 * 1024 * 1024);

// Shared with the reader through the property list's objects.
Expected<QList<CodeResourceRule>> readRules(const ns::Dictionary* dictionary, const QString& section);
QList<CodeResourceRule> sortedRules(QList<CodeResourceRule> rules);

} // namespace kx::codesign::detail
