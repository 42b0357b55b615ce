// The listing parser: one files row per record of the find and file listing,
// typed by an ordered set of tests on the file tool's wording, with its
// attributes and scan-log entries.
//
// The records come split by halvaneListingRecords (both forms: plain lines
// and file's -0 form, which the analysis run always asks for); the rules
// below apply to both unchanged.
#include "helper/scan/halvaneProcessor.h"

#include "helper/scan/ScanServices.h"
#include "helper/scan/halvaneListingRecords.h"
#include "helper/scan/halvaneTransaction.h"
#include "platform/core/LocalizedText.h"
#include "platform/system/UniformTypes.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/TextReplacement.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>

namespace {

using halvaneListing::Record;

// A description's own blanks, which file writes around its fields.
constexpr QStringView kBlanks = u" \t";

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
    const QString name = marker >= 0 ? record.path.mid(marker) : record.path.section(QLatin1Char('/'), -1);
    return name + QLatin1Char(':') + record.rawDescription;
}

// The second ":"-separated field of a slice line: its description up to the
// next ":" (untrimmed).
QString sliceDescriptionField(const Record& record, bool nulForm)
{
    if (nulForm)
        return record.rawDescription.section(QLatin1Char(':'), 0, 0);
    return record.line.section(QLatin1Char(':'), 1, 1);
}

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

void halvaneProcessor::processListing(const QString& listing)
{
    const QList<Record> records = halvaneListing::splitRecords(listing);
    const bool nulForm = listing.contains(QChar(0));
    itemCount = records.size() - 1;
    if (records.isEmpty())
        return;

    const QString rootItem = records.first().path;
    contentsPath = rootItem + QStringLiteral("/Contents");
    rootName = rootItem.section(QLatin1Char('/'), -1);
    rootPath = rootItem.left(rootItem.size() - rootName.size());
    const qsizetype rootLength = rootPath.size();
    QString lastMultiArchitecturePath;
    // One transaction for the whole listing: each row's own unit becomes a
    // savepoint in it, which undoes that row alone as before, instead of a
    // commit per statement.
    halvaneTransaction pass(data.get());

    for (qint64 index = 0; index <= itemCount; ++index) {
        const Record& record = records[index];
        if (record.line.startsWith(QLatin1String("- ")))
            continue;

        ListingRow row;
        QString path = record.path;
        row.name = path.section(QLatin1Char('/'), -1);
        const QString& description = record.description;
        row.attributes.append({attributeInfo, description});
        const QString relative = path.mid(rootLength);
        row.parentPath = relative.left(relative.size() - row.name.size());
        row.displayType = description;

        bool skip = false;
        if (Tarnkit::sameText(description, QStringLiteral("directory"))) {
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
                const QString extension = row.name.section(QLatin1Char('.'), -1);
                if (Tarnkit::sameText(extension, QStringLiteral("lproj"))) {
                    row.displayType = QStringLiteral("Language Pack");
                    QString code = row.name;
                    const qsizetype underscore = code.indexOf(QLatin1Char('_'));
                    if (underscore >= 0)
                        code[underscore] = QLatin1Char('-');
                    row.attributes.append({attributeLocalName, languagePackDisplayName(code)});
                } else if (Tarnkit::sameText(extension, QStringLiteral("mxo"))) {
                    row.displayType = QStringLiteral("Potential Bundle");
                    row.itemType = itemPotentialBundle;
                } else {
                    row.displayType = typeName;
                }
            } else if (Tarnkit::sameText(row.name, QStringLiteral("_CodeSignature"))
                       || Tarnkit::sameText(row.name, QStringLiteral("_MASReceipt"))) {
                row.deleteReason = kDeleteReasonCodesign();
            } else if (Tarnkit::sameText(row.name, QStringLiteral("Resources"))) {
                row.attributes.append({attributeUnclaimedResources, true});
            }
        } else if (description.contains(QLatin1String("ar archive random library"))) {
            if (row.name.endsWith(QLatin1Char(')')) && row.name.contains(QLatin1String("(for architecture ")))
                skip = true;
        } else if (Tarnkit::startsWithText(description, QStringLiteral("Mach-O universal binary with "))) {
            row.displayType = QStringLiteral("Mach-O Executable");
            row.itemType = itemMachO;
            row.permissions = QStringLiteral("755");
            row.codeItem = true;
            // A count the listing cannot hold is cut to the lines that are left.
            const qint64 count = qBound<qint64>(0, leadingNumber(description.split(QLatin1Char(' ')).value(4)),
                                                itemCount - index);
            QStringList descriptions{description};
            QStringList architectures;
            for (qint64 k = 1; k <= count; ++k) {
                const Record& slice = records[index + k];
                descriptions.append(sliceDescriptionField(slice, nulForm));
                architectures.append(filterArchitectureType(sliceArchitectureText(slice)));
            }
            index += count;
            row.architectures = architectures.join(QStringLiteral(", "));
            const QString joined = descriptions.join(QLatin1Char(' '));
            if (row.architectures.trimmed().isEmpty())
                row.logEntries.append({statusCodesign, QStringLiteral("No recognizable architectures ") + joined});
            if (run.options.listCodeSigning) {
                run.printMessage(QStringLiteral("Halvane"),
                                          QStringLiteral("UB \"") + row.name + QStringLiteral("\" has ")
                                              + QString::number(count) + QStringLiteral(" architectures, ")
                                              + row.architectures + QStringLiteral(" : ") + joined);
            }
            lastMultiArchitecturePath = path;
        } else if (Tarnkit::startsWithText(description, QStringLiteral("Mach-O"))) {
            if (row.name.endsWith(QLatin1Char(')')) && row.name.contains(QLatin1String("(for architecture "))) {
                const kx::FileItem item(path);
                if (item.isNull()) {
                    run.printError(QStringLiteral("File doesn't exist"), path);
                    skip = true;
                } else if (!item.exists()) {
                    const QString realName = row.name.left(row.name.indexOf(QLatin1String(" (for architecture ")));
                    const kx::FileItem real = item.parent().child(realName);
                    if (!real.isNull() && real.exists()) {
                        if (run.options.listCodeSigning) {
                            run.printMessage(QStringLiteral("Halvane"),
                                                      QStringLiteral("Applying Monterey 12.3 workaround for \"") + row.name
                                                          + QStringLiteral("\" -> \"") + real.name() + QStringLiteral("\"."));
                        }
                        row.name = real.name();
                        path = real.nativePath();
                        if (Tarnkit::sameText(path, lastMultiArchitecturePath))
                            skip = true;
                        else
                            lastMultiArchitecturePath = path;
                    }
                }
            }
            if (!skip) {
                row.displayType = QStringLiteral("Mach-O Executable");
                row.architectures = filterArchitectureType(description);
                if (row.architectures.trimmed().isEmpty())
                    row.logEntries.append({statusCodesign, QStringLiteral("No recognizable architectures ") + description});
                row.permissions = QStringLiteral("755");
                row.itemType = itemMachO;
                row.codeItem = true;
            }
        } else if (Tarnkit::endsWithText(row.name, QStringLiteral(".icns"))) {
            row.displayType = kTypeICNSFile();
        } else if (Tarnkit::endsWithText(row.name, QStringLiteral(".jar"))) {
            row.permissions = QStringLiteral("755");
            row.codeItem = true;
        } else if (Tarnkit::sameText(description, QStringLiteral("Perl script text executable"))
                   || description.contains(QLatin1String("Perl5 module source text"))) {
            row.permissions = QStringLiteral("755");
            row.codeItem = true;
        } else if (Tarnkit::sameText(description, QStringLiteral("XML  document text"))
                   || Tarnkit::sameText(description, QStringLiteral("Apple binary property list"))) {
            row.displayType = QStringLiteral("Property List");
            row.itemType = itemPropertyList;
        } else if (Tarnkit::startsWithText(description, QStringLiteral("symbolic link to "))) {
            row.displayType = QStringLiteral("SymLink");
            row.itemType = itemSymlink;
            row.permissions = QStringLiteral("755");
            row.attributes.append({attributeDestination, Tarnkit::trimmedOf(description.mid(17), kBlanks)});
        } else if (Tarnkit::startsWithText(description, QStringLiteral("broken symbolic link to "))) {
            row.displayType = QStringLiteral("SymLink");
            row.itemType = itemSymlink;
            row.permissions = QStringLiteral("755");
            row.attributes.append({attributeDestination, Tarnkit::trimmedOf(description.mid(24), kBlanks)});
            row.logEntries.append({statusCodesign, QStringLiteral("Invalid Symlink")});
            row.attributes.append({attributeFileList, QStringLiteral("Invalid Symlink")});
        } else if (Tarnkit::containsText(description, QStringLiteral("PEF executable"))) {
            row.displayType = kTypePef();
            row.itemType = itemMachO;
            row.codeItem = true;
            row.architectures = filterArchitectureType(description);
            if (row.architectures.trimmed().isEmpty())
                row.logEntries.append({statusCodesign, QStringLiteral("No recognizable architectures ") + description});
        } else if (Tarnkit::containsText(description, QStringLiteral("Zip archive data"))) {
            row.displayType = QStringLiteral("ZIP file");
        } else if (Tarnkit::containsText(description, QStringLiteral("executable for MS Windows"))) {
            row.displayType = QStringLiteral("Windows app");
            row.logEntries.append({statusCodesign, QStringLiteral("Windows app, Delete it")});
            row.attributes.append({attributeFileList, QStringLiteral("Windows app")});
        } else if (Tarnkit::sameText(row.name, QStringLiteral("Icon\r"))) {
            const QString note = QStringLiteral("Use a ICNS file; don't paste icons.");
            row.logEntries.append({statusWarning, note});
            row.attributes.append({attributeFileList, note});
        } else if (Tarnkit::containsText(description, QStringLiteral("shell script"))
                   || Tarnkit::endsWithText(row.name, QStringLiteral(".py"))) {
            row.permissions = QStringLiteral("755");
            row.codeItem = true;
        }
        if (skip)
            continue;

        if (Tarnkit::sameText(row.name, QStringLiteral(".DS_Store"))
            || Tarnkit::startsWithText(row.name, QStringLiteral(".git"))) {
            row.status = Tarnkit::setBit(row.status, statusHidden, true);
            row.deleteReason = QStringLiteral("Hidden item, must be deleted");
        }
        row.id = newItemID();
        writeListingRow(row);
    }
    pass.commit();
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
