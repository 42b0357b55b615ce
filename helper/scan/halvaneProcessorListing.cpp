// The listing parser: one files row per record of the find and file listing,
// typed by an ordered set of tests on the file tool's wording, with its
// attributes and scan-log entries.
//
// The records come split by halvaneListingRecords (both forms: plain lines
// and file's -0 form, which the analysis run always asks for); the rules
// below apply to both unchanged.
#include "helper/scan/halvaneProcessor.h"

#include "helper/scan/ScanServices.h"
#include "helper/scan/halvaneCleaningOptions.h"
#include "helper/scan/halvaneListingRecords.h"
#include "helper/scan/halvaneTransaction.h"
#include "platform/core/LocalizedText.h"
#include "platform/system/UniformTypes.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/TextReplacement.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/Workers.h"
#include "platform/core/SQLiteStatement.h"

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <optional>

#include <unicode/uloc.h>
#include <unicode/ustring.h>

namespace {

using halvaneListing::Record;
using halvaneListing::kListingBlanks;

// A description's own blanks, which file writes around its fields.
constexpr QStringView kBlanks = u" \t";

// The rules' text tests ignore letter case as Tarnkit's do (Qt's case
// folding). A text of ASCII characters alone, as nearly every description and
// name is, folds by ASCII's rule only, so its tests compare it letter by
// letter against lower-case literals instead of folding both sides on every
// test; any other text takes Tarnkit's tests unchanged.
class FoldedText {
public:
    explicit FoldedText(const QString& text) : m_text(text), m_ascii(QtPrivate::isAscii(QStringView(text))) {}

    // Each literal is given in lower case.
    bool is(QLatin1StringView literal) const
    {
        return m_ascii ? m_text.size() == literal.size() && matchesAt(0, literal) : Tarnkit::sameText(m_text, literal);
    }
    bool startsWith(QLatin1StringView literal) const
    {
        return m_ascii ? m_text.size() >= literal.size() && matchesAt(0, literal)
                       : Tarnkit::startsWithText(m_text, literal);
    }
    bool endsWith(QLatin1StringView literal) const
    {
        return m_ascii ? m_text.size() >= literal.size() && matchesAt(m_text.size() - literal.size(), literal)
                       : Tarnkit::endsWithText(m_text, literal);
    }
    bool contains(QLatin1StringView literal) const
    {
        if (!m_ascii)
            return Tarnkit::containsText(m_text, literal);
        for (qsizetype at = 0; at + literal.size() <= m_text.size(); ++at) {
            if (matchesAt(at, literal))
                return true;
        }
        return false;
    }

private:
    bool matchesAt(qsizetype at, QLatin1StringView literal) const
    {
        const QChar* text = m_text.constData() + at;
        for (qsizetype i = 0; i < literal.size(); ++i) {
            char16_t c = text[i].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
            if (c != char16_t(uchar(literal[i].toLatin1())))
                return false;
        }
        return true;
    }

    const QString& m_text;
    bool m_ascii;
};

// The text after the last "/" (or "."): the whole text without one, as
// QString::section gives the last section, without splitting the text.
QString lastField(QStringView text, QChar separator)
{
    return text.mid(text.lastIndexOf(separator) + 1).toString();
}

// The leading number of a text as the framework's Val reads it, fraction dropped.
qint64 leadingNumber(const QString& text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    qsizetype length = 0;
    while (length < trimmed.size()
           && (trimmed[length].isDigit() || (length == 0 && (trimmed[0] == QLatin1Char('-') || trimmed[0] == QLatin1Char('+')))))
        ++length;
    const qint64 value = trimmed.left(length).toLongLong(&ok);
    return ok ? value : 0;
}

// The text of a slice line that names its architecture: from the slice's
// "(for architecture …)" on, never the folders above it, whose names could
// hold an architecture word of their own ("…/Builds/x86_64/My.app").
QString sliceArchitectureText(const Record& record)
{
    const qsizetype marker = record.path.lastIndexOf(QLatin1String("(for architecture "));
    const QString name = marker >= 0 ? record.path.mid(marker).toString() : lastField(record.path, QLatin1Char('/'));
    return name + QLatin1Char(':') + record.rawDescription.toString();
}

// The second ":"-separated field of a slice line: its description up to the
// next ":" (untrimmed).
QString sliceDescriptionField(const Record& record, bool nulForm)
{
    if (nulForm)
        return record.rawDescription.toString().section(QLatin1Char(':'), 0, 0);
    return record.line.toString().section(QLatin1Char(':'), 1, 1);
}

// Rows collected before they are written, and rows per insert statement:
// a chunk of fewer takes the largest power of two that fits, so a pass
// prepares a handful of statements and binds its values into them.
constexpr qsizetype kRowsPerBatch = 512;
// Records read on their own by one thread at a time.
constexpr qsizetype kRecordsPerRun = 256;
constexpr qsizetype kRowsPerStatement = 64;
constexpr qsizetype kFilesColumns = 11;
constexpr qsizetype kAttributesColumns = 3;
constexpr qsizetype kScanLogColumns = 5;

// As the record layer marks scan-log entries.
bool criticalCode(int code)
{
    return code == halvaneProcessor::statusCodesign || code == halvaneProcessor::statusMacAppStore
           || code == halvaneProcessor::statusNotarize || code == halvaneProcessor::statusAppStoreAndNotarize;
}

// The statement that inserts `rows` rows of `width` values: `head` followed
// by `tuple` once per row.
QString chunkStatement(const QString& head, const QString& tuple, qsizetype rows)
{
    QString statement = head;
    statement.reserve(head.size() + rows * (tuple.size() + 2));
    for (qsizetype i = 0; i < rows; ++i) {
        if (i > 0)
            statement += QLatin1String(", ");
        statement += tuple;
    }
    return statement;
}

// The records read a run at a time on the worker threads, in order, while
// the calling thread takes them as they come: waitFor(i) returns once record
// i has been read, reading the next runs itself while no thread has taken
// them, so it never waits on a run nobody reads (with one worker, it reads
// them all itself, in order). The threads read at most kRunsAhead runs
// beyond the last one the caller has let go (release), so what they make is
// kept in a window of slots (slot(i)) that the caller empties as it goes,
// never in one slot per record of the listing.
class ReadAhead {
public:
    static constexpr qsizetype kRunsAhead = 32;
    static constexpr qsizetype kSlots = kRunsAhead * kRecordsPerRun;
    static qsizetype slot(qsizetype index) { return index % kSlots; }

    ReadAhead(qsizetype count, std::function<void(qsizetype)> read)
        : m_count(count), m_runs((count + kRecordsPerRun - 1) / kRecordsPerRun), m_read(std::move(read)),
          m_done(new std::atomic<bool>[size_t(m_runs)])
    {
        for (qsizetype run = 0; run < m_runs; ++run)
            m_done[size_t(run)].store(false, std::memory_order_relaxed);
        const qsizetype threads = std::min<qsizetype>(qsizetype(kx::workerCount()), m_runs);
        for (qsizetype i = 1; i < threads; ++i)
            m_threads.emplace_back([this] {
                while (readNextRun(true)) {
                }
            });
    }
    ~ReadAhead()
    {
        // Nothing more is taken: the threads end with the run they read.
        m_next.store(m_runs);
        m_released.store(m_runs);
        m_released.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    void waitFor(qsizetype index) { waitForRun(index / kRecordsPerRun); }

    // The records before `index` are taken: their slots may be read into
    // again. A run passed over (a universal file's slice records, taken in
    // with it) may still be read by a thread: it is waited for first, or
    // it could write into slots a later run has taken.
    void release(qsizetype index)
    {
        const qsizetype runs = std::min(index / kRecordsPerRun, m_runs);
        const qsizetype released = m_released.load(std::memory_order_relaxed);
        if (runs <= released)
            return;
        for (qsizetype run = released; run < runs; ++run)
            waitForRun(run);
        m_released.store(runs, std::memory_order_release);
        m_released.notify_all();
    }

private:
    void waitForRun(qsizetype run)
    {
        std::atomic<bool>& done = m_done[size_t(run)];
        while (!done.load(std::memory_order_acquire)) {
            if (!readNextRun(false))
                done.wait(false, std::memory_order_acquire);
        }
    }

    // Reads the next run nobody has taken; false when none is left, or,
    // for the caller (`mayWait` false), when that run is beyond the window.
    bool readNextRun(bool mayWait)
    {
        qsizetype run = m_next.load();
        for (;;) {
            if (run >= m_runs)
                return false;
            const qsizetype released = m_released.load(std::memory_order_acquire);
            if (run >= released + kRunsAhead) {
                if (!mayWait)
                    return false;
                m_released.wait(released, std::memory_order_acquire);
                run = m_next.load();
                continue;
            }
            if (m_next.compare_exchange_weak(run, run + 1))
                break;
        }
        for (qsizetype i = run * kRecordsPerRun; i < std::min(m_count, (run + 1) * kRecordsPerRun); ++i)
            m_read(i);
        m_done[size_t(run)].store(true, std::memory_order_release);
        m_done[size_t(run)].notify_all();
        return true;
    }

    const qsizetype m_count;
    const qsizetype m_runs;
    const std::function<void(qsizetype)> m_read;
    std::unique_ptr<std::atomic<bool>[]> m_done;
    std::atomic<qsizetype> m_next{0};
    std::atomic<qsizetype> m_released{0};
    std::vector<std::thread> m_threads;
};

// Frees what it is handed on a thread of its own, in turn, as it comes:
// freeing rows made on other threads costs the thread that writes them
// about as much as writing them, and held until the end they would hold
// the whole listing's rows at once.
template <typename Item>
class Disposal {
public:
    Disposal() : m_thread([this] { loop(); }) {}
    ~Disposal()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_closed = true;
        }
        m_changed.notify_one();
        m_thread.join();
    }
    Disposal(const Disposal&) = delete;
    Disposal& operator=(const Disposal&) = delete;

    void add(Item&& item)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_items.push_back(std::move(item));
        }
        m_changed.notify_one();
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            m_changed.wait(guard, [this] { return !m_items.empty() || m_closed; });
            if (m_items.empty())
                return;
            std::vector<Item> taken = std::exchange(m_items, {});
            guard.unlock();
            taken.clear();
            guard.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Item> m_items;
    bool m_closed = false;
    std::thread m_thread;
};

} // namespace

struct halvaneProcessor::ListingRow {
    qint64 id = 0;
    QString parentPath;
    QString name;
    QString displayType;
    QString permissions = QStringLiteral("644");
    int itemType = itemFile;
    quint64 status = 0;
    bool codeItem = false;
    QString architectures;
    QString deleteReason;
    QList<QPair<int, kx::Variant>> attributes;
    QList<QPair<int, QString>> logEntries;
    // The texts as the batched inserts bind them, in UTF-8 and one buffer,
    // converted while the records are read on several threads rather than
    // on the thread that writes. A field is its place in the buffer.
    struct Field {
        qsizetype at = 0;
        qsizetype size = 0;
    };
    QByteArray utf8;
    Field parentPathText, nameText, displayTypeText, permissionsText, architecturesText, deleteReasonText, relativeText;
    QList<Field> attributeTexts;
    QList<Field> logEntryTexts;

    void encode()
    {
        utf8.clear();
        utf8.reserve(2 * (parentPath.size() + name.size()) + displayType.size() + 64);
        parentPathText = append(parentPath);
        nameText = append(name);
        // The relative path is the two texts together, whose bytes follow on
        // (the folder's part ends in "/", so no character spans the two).
        relativeText = {parentPathText.at, parentPathText.size + nameText.size};
        displayTypeText = append(displayType);
        permissionsText = append(permissions);
        architecturesText = append(architectures);
        deleteReasonText = append(deleteReason);
        attributeTexts.clear();
        attributeTexts.reserve(attributes.size());
        for (const auto& attribute : std::as_const(attributes))
            attributeTexts.append(append(attribute.second.toString()));
        logEntryTexts.clear();
        logEntryTexts.reserve(logEntries.size());
        for (const auto& entry : std::as_const(logEntries))
            logEntryTexts.append(append(entry.second));
    }
    QByteArrayView text(const Field& field) const { return QByteArrayView(utf8.constData() + field.at, field.size); }

private:
    Field append(const QString& text)
    {
        const Field field{utf8.size(), 0};
        const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
        bool ascii = true;
        for (qsizetype i = 0; i < text.size() && ascii; ++i)
            ascii = in[i] < 0x80;
        if (ascii) {
            utf8.resize(field.at + text.size());
            char* out = utf8.data() + field.at;
            for (qsizetype i = 0; i < text.size(); ++i)
                out[i] = char(in[i]);
        } else {
            utf8 += text.toUtf8();
        }
        return {field.at, utf8.size() - field.at};
    }
};

// The batched inserts of one listing's pass, by table and rows per statement,
// each prepared the first time a chunk of its size comes.
struct halvaneProcessor::ListingInserts {
    using BySize = std::map<qsizetype, std::unique_ptr<kx::SQLiteStatement>>;
    BySize files;
    BySize attributes;
    BySize entries;
    // The batches written, freed as they come.
    Disposal<QList<ListingRow>> written;
};

// What one record makes. `InTurn`: it must be read in the listing's turn.
struct halvaneProcessor::ParsedRecord {
    enum Kind { InTurn, Skip, Row };
    Kind kind = InTurn;
    ListingRow row;
    qint64 slices = 0;     // a universal file's slice records, which it takes in
    qint64 slicesNamed = 0; // as many as its description names (the listing may hold fewer)
    QString universalPath; // a universal file's path
    QString message;       // what the listing of code signing shows for it
};

struct halvaneProcessor::ListingContext {
    bool nulForm = false;
    qsizetype rootLength = 0;
    qint64 lastIndex = 0;
    bool listCodeSigning = false;
};

// What a record read in turn may change and do: the last universal file, and
// the rows before it written before it prints.
struct halvaneProcessor::ListingTurn {
    QString* lastMultiArchitecturePath;
    std::function<void()> flush;
};

QString halvaneProcessor::filterArchitectureType(const QString& text)
{
    static const std::pair<const char*, const char*> kWords[] = {
        {"x86_64", "x86_64"}, {"i386", "i386"}, {"ppc", "PPC"}, {"PowerPC", "PPC"}, {"armv7", "ARM32"}, {"arm64", "ARM64"},
    };
    for (const auto& [word, result] : kWords) {
        if (Tarnkit::containsText(text, QLatin1String(word)))
            return QLatin1String(result);
    }
    return {};
}

QString halvaneProcessor::languagePackDisplayName(const QString& folderName)
{
    // The user's language. A C or POSIX locale (containers, CI, remote
    // sessions) names no language at all, and ICU would then give the code
    // back unnamed: those read as English.
    QByteArray localLang = kx::LocalizedText::currentLanguage().toUtf8();
    const qsizetype codeset = localLang.indexOf('.');
    const QByteArray base = (codeset < 0 ? localLang : localLang.left(codeset)).trimmed();
    if (base.isEmpty() || base == "C" || base == "POSIX")
        localLang = "en";
    QString code = folderName;
    const qsizetype lproj = Tarnkit::indexOfText(code, QStringLiteral(".lproj"));
    if (lproj >= 0)
        code.remove(lproj, 6);
    // The names that old bundles use for their language folders.
    static const std::pair<const char*, const char*> kLegacy[] = {
        {"English", "en"}, {"French", "fr"}, {"German", "de"}, {"Japanese", "ja"}, {"Spanish", "es"},
        {"Italian", "it"}, {"Dutch", "nl"}, {"Swedish", "sv"}, {"Danish", "da"}, {"Norwegian", "no"},
        {"Finnish", "fi"}, {"Portuguese", "pt"}, {"Korean", "ko"}, {"Russian", "ru"},
    };
    QByteArray identifier = code.toUtf8();
    for (const auto& [legacy, iso] : kLegacy) {
        if (Tarnkit::sameText(code, QLatin1String(legacy)))
            identifier = iso;
    }
    if (identifier.isEmpty() || identifier.contains('\0'))
        return folderName;
    UErrorCode status = U_ZERO_ERROR;
    UChar language[8];
    uloc_getDisplayLanguage(identifier.constData(), localLang.constData(), language, 8, &status);
    if (status == U_USING_DEFAULT_WARNING)
        return folderName; // the locale has no name for this language
    UChar name[256];
    status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayName(identifier.constData(), localLang.constData(), name, 256, &status);
    if (U_FAILURE(status) || length <= 0)
        return folderName;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), qMin<int32_t>(length, 256));
}

halvaneProcessor::ListingRow halvaneProcessor::placedRow(const Record& record, const ListingContext& context)
{
    ListingRow row;
    row.name = lastField(record.path, QLatin1Char('/'));
    row.displayType = record.description.toString();
    row.attributes.append({attributeInfo, row.displayType});
    const QStringView relative = record.path.mid(context.rootLength);
    row.parentPath = relative.left(relative.size() - row.name.size()).toString();
    return row;
}

void halvaneProcessor::takeArchitectures(ListingRow& row, const QString& architectures, const QString& description)
{
    row.architectures = architectures;
    if (row.architectures.trimmed().isEmpty())
        row.logEntries.append({statusCodesign, QStringLiteral("No recognizable architectures ") + description});
}

void halvaneProcessor::typeFolderRow(ListingRow& row)
{
    const FoldedText name(row.name);
    row.permissions = QStringLiteral("755");
    row.itemType = itemFolder;
    row.displayType = kTypeFolder();
    if (row.name.contains(QLatin1Char('.'))) {
        const QString identifier = Tarnkit::UTIForExtension(row.name);
        const QString typeDescription = kx::system::uti::description(identifier);
        const QString typeName = typeDescription.isEmpty() ? kTypeFolder() : Tarnkit::titleCaseWords(typeDescription);
        if (Tarnkit::UTTypeConformsTo(identifier, {QStringLiteral("com.apple.package")}))
            row.itemType = itemPackage;
        if (Tarnkit::UTTypeConformsTo(identifier, {QStringLiteral("com.apple.bundle")})) {
            row.itemType = itemBundle;
            row.codeItem = true;
        }
        const QString extension = lastField(row.name, QLatin1Char('.'));
        const FoldedText extensionText(extension);
        if (extensionText.is(QLatin1StringView("lproj"))) {
            row.displayType = QStringLiteral("Language Pack");
            QString code = row.name;
            const qsizetype underscore = code.indexOf(QLatin1Char('_'));
            if (underscore >= 0)
                code[underscore] = QLatin1Char('-');
            row.attributes.append({attributeLocalName, languagePackDisplayName(code)});
        } else if (extensionText.is(QLatin1StringView("mxo"))) {
            row.displayType = QStringLiteral("Potential Bundle");
            row.itemType = itemPotentialBundle;
        } else {
            row.displayType = typeName;
        }
    } else if (name.is(QLatin1StringView("_codesignature"))
               || name.is(QLatin1StringView("_masreceipt"))) {
        row.deleteReason = kDeleteReasonCodesign();
    } else if (name.is(QLatin1StringView("resources"))) {
        row.attributes.append({attributeUnclaimedResources, true});
    }
}

void halvaneProcessor::takeUniversalSlices(const QList<Record>& records, qint64 index, const ListingContext& context,
                                           ListingRow& row, ParsedRecord& parsed)
{
    const QString description = records[index].description.toString();
    const QString path = records[index].path.toString();
    row.displayType = QStringLiteral("Mach-O Executable");
    row.itemType = itemMachO;
    row.permissions = QStringLiteral("755");
    row.codeItem = true;
    // A count the listing cannot hold is cut to the lines that are left.
    parsed.slicesNamed = std::max<qint64>(0, leadingNumber(description.split(QLatin1Char(' ')).value(4)));
    const qint64 count = std::min<qint64>(parsed.slicesNamed, context.lastIndex - index);
    QStringList descriptions{description};
    QStringList architectures;
    for (qint64 k = 1; k <= count; ++k) {
        const Record& slice = records[index + k];
        descriptions.append(sliceDescriptionField(slice, context.nulForm));
        architectures.append(filterArchitectureType(sliceArchitectureText(slice)));
    }
    const QString joined = descriptions.join(QLatin1Char(' '));
    takeArchitectures(row, architectures.join(QStringLiteral(", ")), joined);
    if (context.listCodeSigning)
        parsed.message = QStringLiteral("UB \"") + row.name + QStringLiteral("\" has ") + QString::number(count)
                         + QStringLiteral(" architectures, ") + row.architectures + QStringLiteral(" : ") + joined;
    parsed.slices = count;
    parsed.universalPath = path;
}

bool halvaneProcessor::takeSliceRecordInTurn(ListingRow& row, QString& path, const ListingContext& context,
                                             ListingTurn& turn)
{
    const kx::FileItem item(path);
    if (item.isNull()) {
        turn.flush();
        run.printError(QStringLiteral("File doesn't exist"), path);
        return false;
    }
    if (!item.exists()) {
        const QString realName = row.name.left(row.name.indexOf(QLatin1String(" (for architecture ")));
        const kx::FileItem real = item.parent().child(realName);
        if (!real.isNull() && real.exists()) {
            if (context.listCodeSigning) {
                turn.flush();
                run.printMessage(QStringLiteral("Halvane"), QStringLiteral("Applying Monterey 12.3 workaround for \"")
                                                                + row.name + QStringLiteral("\" -> \"") + real.name()
                                                                + QStringLiteral("\"."));
            }
            row.name = real.name();
            path = real.nativePath();
            // The same file came just before (as a universal file or another
            // slice): it has its row.
            if (Tarnkit::sameText(path, *turn.lastMultiArchitecturePath))
                return false;
            *turn.lastMultiArchitecturePath = path;
        }
    }
    return true;
}

halvaneProcessor::ParsedRecord halvaneProcessor::parseRecord(const QList<Record>& records, qint64 index,
                                                             const ListingContext& context, ListingTurn* turn)
{
    const Record& record = records[index];
    ParsedRecord parsed;
    parsed.kind = ParsedRecord::Skip;
    if (record.line.startsWith(QLatin1String("- ")))
        return parsed;

    ListingRow row = placedRow(record, context);
    QString path = record.path.toString();
    const QString description = record.description.toString();
    const FoldedText text(description);
    // Rebuilt after a slice's record is taken in turn, which may rename the row.
    std::optional<FoldedText> name(std::in_place, row.name);

    bool skip = false;
    if (text.is(QLatin1StringView("directory"))) {
        typeFolderRow(row);
    } else if (description.contains(QLatin1String("ar archive random library"))) {
        if (row.name.endsWith(QLatin1Char(')')) && row.name.contains(QLatin1String("(for architecture ")))
            skip = true;
    } else if (text.startsWith(QLatin1StringView("mach-o universal binary with "))) {
        takeUniversalSlices(records, index, context, row, parsed);
    } else if (text.startsWith(QLatin1StringView("mach-o"))) {
        if (row.name.endsWith(QLatin1Char(')')) && row.name.contains(QLatin1String("(for architecture "))) {
            // It looks at the disk and at the universal file before it.
            if (!turn)
                return {};
            skip = !takeSliceRecordInTurn(row, path, context, *turn);
            name.emplace(row.name);
        }
        if (!skip) {
            row.displayType = QStringLiteral("Mach-O Executable");
            takeArchitectures(row, filterArchitectureType(description), description);
            row.permissions = QStringLiteral("755");
            row.itemType = itemMachO;
            row.codeItem = true;
        }
    } else if (name->endsWith(QLatin1StringView(".icns"))) {
        row.displayType = kTypeICNSFile();
    } else if (name->endsWith(QLatin1StringView(".jar"))) {
        row.permissions = QStringLiteral("755");
        row.codeItem = true;
    } else if (text.is(QLatin1StringView("perl script text executable"))
               || description.contains(QLatin1String("Perl5 module source text"))) {
        row.permissions = QStringLiteral("755");
        row.codeItem = true;
    } else if (text.is(QLatin1StringView("xml  document text"))
               || text.is(QLatin1StringView("apple binary property list"))) {
        row.displayType = QStringLiteral("Property List");
        row.itemType = itemPropertyList;
    } else if (text.startsWith(QLatin1StringView("symbolic link to "))) {
        row.displayType = QStringLiteral("SymLink");
        row.itemType = itemSymlink;
        row.permissions = QStringLiteral("755");
        row.attributes.append({attributeDestination, Tarnkit::trimmedOf(description.mid(17), kBlanks)});
    } else if (text.startsWith(QLatin1StringView("broken symbolic link to "))) {
        row.displayType = QStringLiteral("SymLink");
        row.itemType = itemSymlink;
        row.permissions = QStringLiteral("755");
        row.attributes.append({attributeDestination, Tarnkit::trimmedOf(description.mid(24), kBlanks)});
        row.logEntries.append({statusCodesign, QStringLiteral("Invalid Symlink")});
        row.attributes.append({attributeFileList, QStringLiteral("Invalid Symlink")});
    } else if (text.contains(QLatin1StringView("pef executable"))) {
        row.displayType = kTypePef();
        row.itemType = itemMachO;
        row.codeItem = true;
        takeArchitectures(row, filterArchitectureType(description), description);
    } else if (text.contains(QLatin1StringView("zip archive data"))) {
        row.displayType = QStringLiteral("ZIP file");
    } else if (text.contains(QLatin1StringView("executable for ms windows"))) {
        row.displayType = QStringLiteral("Windows app");
        row.logEntries.append({statusCodesign, QStringLiteral("Windows app, Delete it")});
        row.attributes.append({attributeFileList, QStringLiteral("Windows app")});
    } else if (name->is(QLatin1StringView("icon\r"))) {
        const QString note = QStringLiteral("Use a ICNS file; don't paste icons.");
        row.logEntries.append({statusWarning, note});
        row.attributes.append({attributeFileList, note});
    } else if (text.contains(QLatin1StringView("shell script"))
               || name->endsWith(QLatin1StringView(".py"))) {
        row.permissions = QStringLiteral("755");
        row.codeItem = true;
    }
    if (skip)
        return parsed;

    if (name->is(QLatin1StringView(".ds_store"))
        || name->startsWith(QLatin1StringView(".git"))) {
        row.status = Tarnkit::setBit(row.status, statusHidden, true);
        row.deleteReason = QStringLiteral("Hidden item, must be deleted");
    }
    parsed.kind = ParsedRecord::Row;
    row.encode();
    parsed.row = std::move(row);
    return parsed;
}

void halvaneProcessor::processListing(const QString& listing)
{
    ListingParse parse(*this);
    parse.addText(listing);
    parse.finish();
}

// What a listing's parse keeps between its pieces: the text of the records
// not yet read (from the first one's start), and what the whole listing
// decides: its form (known at its first NUL, or at its end without one),
// its root (its first record), its trailing blanks (held until more text
// follows them) and the slice records a universal file waits for.
struct halvaneProcessor::ListingParse::State {
    explicit State(halvaneProcessor& owner) : processor(owner) {}

    halvaneProcessor& processor;
    // The bytes after the last ASCII one, which wait for the rest of their
    // character: each piece is decoded from just after an ASCII byte, where
    // the decoding of the whole output starts afresh too.
    QByteArray carry;
    bool decodedAny = false;
    QString text;
    bool begun = false; // the listing's leading blanks are behind
    bool nulForm = false;
    bool formKnown = false;
    bool rootKnown = false;
    bool finished = false;
    // Records the held ones must reach before they are read again: a
    // universal file's record and the slices it names.
    qsizetype recordsWanted = 0;
    qint64 records = 0;
    ListingContext context;
    QString rootItem;
    QString lastMultiArchitecturePath;
    // One transaction for the whole listing: each row's own unit becomes a
    // savepoint in it, which undoes that row alone as before, instead of a
    // commit per statement.
    std::optional<halvaneTransaction> pass;
    // Rows wait here and are written a batch at a time; every message the
    // parse prints is preceded by the rows before it, so a database failure
    // of theirs is still shown before it, as when each row was written alone.
    QList<ListingRow> pending;
    std::unique_ptr<ListingInserts> inserts = std::make_unique<ListingInserts>();
    std::vector<ParsedRecord> parsed;

    void add(QStringView piece);
    // Decodes the carried bytes into the text.
    void decode();
    void read(bool atEnd);
    // Reads the records of `window` in the listing's order; returns how many
    // were taken (a universal file whose slices are still to come waits,
    // with the records after it).
    qsizetype readWindow(const QList<Record>& window, bool atEnd);
};

halvaneProcessor::ListingParse::ListingParse(halvaneProcessor& processor) : m_state(std::make_unique<State>(processor))
{
    processor.awaitDisposal();
}

halvaneProcessor::ListingParse::~ListingParse()
{
    finish();
}

void halvaneProcessor::ListingParse::add(QByteArrayView bytes)
{
    State& state = *m_state;
    qsizetype cut = bytes.size();
    while (cut > 0 && uchar(bytes[cut - 1]) >= 0x80)
        --cut;
    if (cut == 0) {
        state.carry += bytes;
        return;
    }
    state.carry += bytes.first(cut);
    state.decode();
    state.carry = bytes.sliced(cut).toByteArray();
}

void halvaneProcessor::ListingParse::addText(QStringView text)
{
    m_state->add(text);
}

void halvaneProcessor::ListingParse::State::decode()
{
    if (carry.isEmpty())
        return;
    // Only the output's very first bytes lose a byte-order mark, as they do
    // when the whole output is decoded at once.
    static const QByteArrayView kMark("\xEF\xBB\xBF");
    if (decodedAny && carry.startsWith(kMark))
        add(QString::fromUtf8(QByteArray("a") + carry).sliced(1));
    else
        add(QString::fromUtf8(carry));
    decodedAny = true;
    carry.clear();
}

void halvaneProcessor::ListingParse::State::add(QStringView piece)
{
    if (finished)
        return;
    if (!begun) {
        // The listing is trimmed of its leading blanks.
        qsizetype at = 0;
        while (at < piece.size() && kListingBlanks.contains(piece[at]))
            ++at;
        piece = piece.sliced(at);
        if (piece.isEmpty())
            return;
        begun = true;
    }
    if (!formKnown && piece.contains(QChar(0)))
        nulForm = formKnown = true;
    text += piece;
    if (formKnown)
        read(false);
}

void halvaneProcessor::ListingParse::finish()
{
    State& state = *m_state;
    if (state.finished)
        return;
    state.decode();
    state.finished = true;
    // Whichever way the parse ends, a fresh database gets its indexes, and
    // every later query (run-path folders scanned into the same database
    // included) finds them.
    const auto indexes = qScopeGuard([&state] { state.processor.buildIndexes(); });
    state.formKnown = true;
    state.read(true);
    state.processor.itemCount = state.records - 1;
    if (!state.rootKnown)
        return;
    halvaneProcessor& processor = state.processor;
    if (processor.cleaning)
        processor.cleaning->listed(state.rootItem);
    processor.writeListingRows(state.pending, *state.inserts);
    state.pass->commit();

    // The statements, the last rows and the window of records read ahead
    // are let go on a thread of their own while the indexes are made and the
    // checks go on.
    state.inserts->files.clear();
    state.inserts->attributes.clear();
    state.inserts->entries.clear();
    processor.m_disposal = std::thread([parsed = std::move(state.parsed), inserts = std::move(state.inserts)]() mutable {
        inserts.reset();
        parsed.clear();
    });
}

void halvaneProcessor::ListingParse::State::read(bool atEnd)
{
    // Short of the end, the text's trailing blanks wait: the listing's own
    // may follow them.
    qsizetype size = text.size();
    while (size > 0 && kListingBlanks.contains(text[size - 1]))
        --size;
    if (size == 0)
        return;
    QList<Record> window;
    const qsizetype splitEnd = halvaneListing::splitRecordsOf(QStringView(text).first(size), nulForm, atEnd, window);
    if (window.isEmpty() || (!atEnd && window.size() < recordsWanted))
        return;
    const qsizetype taken = readWindow(window, atEnd);
    records += taken;
    const qsizetype keptFrom = taken < window.size() ? window.at(taken).line.data() - text.constData() : splitEnd;
    window.clear();
    text.remove(0, keptFrom);
}

qsizetype halvaneProcessor::ListingParse::State::readWindow(const QList<Record>& window, bool atEnd)
{
    halvaneProcessor& owner = processor;
    if (!rootKnown) {
        rootKnown = true;
        rootItem = window.first().path.toString();
        owner.contentsPath = rootItem + QStringLiteral("/Contents");
        owner.rootName = lastField(rootItem, QLatin1Char('/'));
        owner.rootPath = rootItem.left(rootItem.size() - owner.rootName.size());
        context.rootLength = owner.rootPath.size();
        context.listCodeSigning = owner.run.options.listCodeSigning;
        pass.emplace(owner.data.get());
    }
    context.nulForm = nulForm;
    context.lastIndex = window.size() - 1;

    // Each record read on its own first, several runs of records at once;
    // those that look at the disk or at the records before them are read
    // again below, in the listing's turn, where the ids are given too, so
    // the rows are the same whatever the number of threads. The other threads
    // read ahead while this one writes the rows read so far: it reads a run
    // itself only when none has taken it yet.
    if (parsed.size() < size_t(std::min<qsizetype>(window.size(), ReadAhead::kSlots)))
        parsed.resize(size_t(std::min<qsizetype>(window.size(), ReadAhead::kSlots)));
    std::optional<ReadAhead> ahead(std::in_place, window.size(), [&](qsizetype i) {
        parsed[size_t(ReadAhead::slot(i))] = owner.parseRecord(window, i, context, nullptr);
    });
    ListingTurn turn{&lastMultiArchitecturePath, [this, &owner] { owner.writeListingRows(pending, *inserts); }};

    recordsWanted = 0;
    qint64 index = 0;
    for (; index <= context.lastIndex; ++index) {
        ahead->waitFor(index);
        ParsedRecord record = std::move(parsed[size_t(ReadAhead::slot(index))]);
        // A universal file whose slices are not all here yet waits for them.
        if (!atEnd && record.slicesNamed > context.lastIndex - index) {
            recordsWanted = record.slicesNamed + 1;
            break;
        }
        if (record.kind == ParsedRecord::InTurn)
            record = owner.parseRecord(window, index, context, &turn);
        if (record.kind != ParsedRecord::Skip) {
            if (!record.message.isEmpty()) {
                owner.writeListingRows(pending, *inserts);
                owner.run.printMessage(QStringLiteral("Halvane"), record.message);
            }
            if (!record.universalPath.isNull())
                lastMultiArchitecturePath = record.universalPath;
            index += record.slices;
            record.row.id = owner.newItemID();
            pending.append(std::move(record.row));
            if (pending.size() >= kRowsPerBatch)
                owner.writeListingRows(pending, *inserts);
        }
        ahead->release(index + 1);
    }
    ahead.reset();
    return std::min<qsizetype>(index, window.size());
}

void halvaneProcessor::writeListingRow(const ListingRow& row)
{
    const bool toDelete = !row.deleteReason.isEmpty();
    const kx::Variant architectures = row.codeItem ? kx::Variant(row.architectures) : kx::Variant();
    const kx::Variant nestedDepth =
        row.codeItem ? kx::Variant(qint64(row.parentPath.count(QLatin1Char('/')) + 1)) : kx::Variant();
    {
        halvaneTransaction unit(data.get(), halvaneTransaction::OneStatement);
        const bool stored =
            data
            && data->execute(QStringLiteral("INSERT INTO files (id, parentPath, name, displayType, permissions, itemType, "
                                            "status, bundleID, action, actionValue, architectures, nestedDepth) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"),
                             {row.id, row.parentPath, row.name, row.displayType, row.permissions, row.itemType,
                              qint64(row.status), toDelete ? actionDelete : actionNone,
                              toDelete ? kx::Variant(row.deleteReason) : kx::Variant(), architectures, nestedDepth});
        if (!stored) {
            handleDatabaseError(QStringLiteral("halvaneProcessor.processListing"), QString());
            unit.rollback();
        } else {
            unit.commit();
        }
    }
    const QString relative = row.parentPath + row.name;
    if (toDelete)
        scanLogAppend(statusDelete, row.deleteReason, relative, row.id);
    for (const auto& [type, value] : row.attributes)
        itemAttributeAdd(row.id, type, value);
    for (const auto& [code, message] : row.logEntries)
        scanLogAppend(code, message, relative, row.id);
}

namespace {

// Runs `count` rows through the statements of `bySize`, at most
// kRowsPerStatement rows a statement: a chunk of fewer takes the largest
// power of two that fits. bindRow(statement, first parameter, row) binds one
// row's `width` values.
template <typename BindRow>
bool insertInChunks(kx::SQLiteDatabase& database, std::map<qsizetype, std::unique_ptr<kx::SQLiteStatement>>& bySize,
                    const QString& head, const QString& tuple, qsizetype width, qsizetype count, BindRow bindRow)
{
    for (qsizetype at = 0; at < count;) {
        qsizetype rows = kRowsPerStatement;
        while (rows > count - at)
            rows /= 2;
        std::unique_ptr<kx::SQLiteStatement>& statement = bySize[rows];
        if (!statement)
            statement = std::make_unique<kx::SQLiteStatement>(database, chunkStatement(head, tuple, rows));
        if (!statement->isValid()) {
            // Prepared again next time, as a statement run by its text is.
            statement.reset();
            return false;
        }
        for (qsizetype i = 0; i < rows; ++i)
            bindRow(*statement, int(i * width) + 1, at + i);
        if (!statement->run())
            return false;
        at += rows;
    }
    return true;
}

} // namespace

// What a batch inserts beside its files rows, in the order writeListingRow
// writes them: each row's delete entry, attributes and log entries; and the
// status bits that each scan-log entry would set on its row afterwards, which
// go into the row as it is inserted.
struct halvaneProcessor::ListingBatch {
    struct Entry {
        const ListingRow* row;
        int code;
        QByteArrayView message;
    };
    struct Attribute {
        const ListingRow* row;
        qsizetype index;
    };
    QList<qint64> statuses;
    QList<Attribute> attributes;
    QList<Entry> entries;
    // Every entry's code.
    quint64 codes = 0;

    explicit ListingBatch(const QList<ListingRow>& rows)
    {
        statuses.reserve(rows.size());
        attributes.reserve(rows.size() * 2);
        for (const ListingRow& row : rows) {
            const bool toDelete = !row.deleteReason.isEmpty();
            quint64 rowCodes = 0;
            const auto addEntry = [&](int code, QByteArrayView message) {
                entries.append({&row, code, message});
                rowCodes = Tarnkit::setBit(rowCodes, quint64(code), true);
            };
            if (toDelete)
                addEntry(statusDelete, row.text(row.deleteReasonText));
            for (qsizetype i = 0; i < row.logEntries.size(); ++i)
                addEntry(row.logEntries.at(i).first, row.text(row.logEntryTexts.at(i)));
            codes |= rowCodes;
            statuses.append(qint64(Tarnkit::setBit(row.status, rowCodes, true)));
            for (qsizetype i = 0; i < row.attributes.size(); ++i)
                attributes.append({&row, i});
        }
    }
};

void halvaneProcessor::writeListingRows(QList<ListingRow>& rows, ListingInserts& inserts)
{
    const auto written = qScopeGuard([&rows, &inserts] {
        if (rows.isEmpty())
            return;
        inserts.written.add(std::move(rows));
        rows.clear();
        rows.reserve(kRowsPerBatch);
    });
    // Alone, or outside the listing's pass (no database, or none that began
    // it), each row is written as it always was.
    if (rows.size() < 2 || !data || !data->isOpen() || !data->inTransaction()) {
        for (const ListingRow& row : rows)
            writeListingRow(row);
        return;
    }

    // The same rows in the same order as writeListingRow writes them.
    const ListingBatch gathered(rows);
    // A savepoint in the pass: when any statement fails, the batch is undone
    // and written again row by row, which shows each failure as before.
    halvaneTransaction batch(data.get());
    if (!insertListingBatch(rows, gathered, inserts)) {
        batch.rollback();
        for (const ListingRow& row : rows)
            writeListingRow(row);
        return;
    }
    batch.commit();
    // As scanLogAppend adds each code: a verdict (a negative code) stays.
    if (resultCode >= 0)
        resultCode = qint64(Tarnkit::setBit(quint64(resultCode), gathered.codes, true));
}

bool halvaneProcessor::insertListingBatch(const QList<ListingRow>& rows, const ListingBatch& batch,
                                          ListingInserts& inserts)
{
    const auto bindFile = [&](kx::SQLiteStatement& statement, int at, qsizetype index) {
        const ListingRow& row = rows.at(index);
        const bool toDelete = !row.deleteReason.isEmpty();
        statement.bind(at, row.id);
        statement.bindText(at + 1, row.text(row.parentPathText));
        statement.bindText(at + 2, row.text(row.nameText));
        statement.bindText(at + 3, row.text(row.displayTypeText));
        statement.bindText(at + 4, row.text(row.permissionsText));
        statement.bind(at + 5, qint64(row.itemType));
        statement.bind(at + 6, batch.statuses.at(index));
        statement.bind(at + 7, qint64(toDelete ? actionDelete : actionNone));
        if (toDelete)
            statement.bindText(at + 8, row.text(row.deleteReasonText));
        else
            statement.bindNull(at + 8);
        if (row.codeItem) {
            statement.bindText(at + 9, row.text(row.architecturesText));
            statement.bind(at + 10, qint64(row.parentPath.count(QLatin1Char('/')) + 1));
        } else {
            statement.bindNull(at + 9);
            statement.bindNull(at + 10);
        }
    };
    const auto bindAttribute = [&](kx::SQLiteStatement& statement, int at, qsizetype index) {
        const ListingBatch::Attribute& attribute = batch.attributes.at(index);
        statement.bind(at, attribute.row->id);
        statement.bind(at + 1, qint64(attribute.row->attributes.at(attribute.index).first));
        statement.bindText(at + 2, attribute.row->text(attribute.row->attributeTexts.at(attribute.index)));
    };
    const auto bindEntry = [&](kx::SQLiteStatement& statement, int at, qsizetype index) {
        const ListingBatch::Entry& entry = batch.entries.at(index);
        statement.bind(at, qint64(entry.code));
        statement.bindText(at + 1, entry.message);
        statement.bindText(at + 2, entry.row->text(entry.row->relativeText));
        statement.bind(at + 3, entry.row->id);
        statement.bind(at + 4, qint64(criticalCode(entry.code) ? 1 : 0));
    };
    return insertInChunks(*data, inserts.files,
                          QStringLiteral("INSERT INTO files (id, parentPath, name, displayType, permissions, itemType, "
                                         "status, bundleID, action, actionValue, architectures, nestedDepth) VALUES "),
                          QStringLiteral("(?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"), kFilesColumns, rows.size(), bindFile)
        && insertInChunks(*data, inserts.attributes, QStringLiteral("INSERT INTO attributes (itemID, typeID, value) VALUES "),
                          QStringLiteral("(?, ?, ?)"), kAttributesColumns, batch.attributes.size(), bindAttribute)
        && insertInChunks(*data, inserts.entries,
                          QStringLiteral("INSERT INTO scanLog (code, message, path, itemID, critical) VALUES "),
                          QStringLiteral("(?, ?, ?, ?, ?)"), kScanLogColumns, batch.entries.size(), bindEntry);
}
