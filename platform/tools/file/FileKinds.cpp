#include "platform/tools/file/FileKinds.h"
#include "platform/core/CLocale.h"
#include "platform/core/ReadingOpen.h"
#include "platform/tools/file/PlainText.h"

#include "platform/macho/MachOArchitectures.h"
#include "platform/macho/MachOReader.h"
#include "platform/tools/common/UniversalFile.h"

#include <QFile>
#include <QRegularExpression>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::tools::filekind {

namespace {

QString fileTypeWords(qint64 fileType)
{
    switch (fileType) {
    case 1: return QStringLiteral("object");
    case 2: return QStringLiteral("executable");
    case 3: return QStringLiteral("fixed virtual memory shared library");
    case 4: return QStringLiteral("core");
    case 5: return QStringLiteral("preload executable");
    case 6: return QStringLiteral("dynamically linked shared library");
    case 7: return QStringLiteral("dynamic linker");
    case 8: return QStringLiteral("bundle");
    case 9: return QStringLiteral("dynamically linked shared library stub");
    case 10: return QStringLiteral("dSYM companion file");
    case 11: return QStringLiteral("kext bundle");
    default: return QStringLiteral("filetype=%1").arg(fileType);
    }
}

// An archive whose first member is the symbol table that ranlib writes.
QString archiveWords(const QByteArray& firstMemberName)
{
    return firstMemberName.startsWith("__.SYMDEF") ? QStringLiteral("current ar archive random library")
                                                   : QStringLiteral("current ar archive");
}

QString sliceDescription(const macho::ByteSource& file, const macho::Slice& slice)
{
    if (slice.archive)
        return archiveWords(file.readAt(slice.offset + 8, 16));
    // The magic-table word, which is not always the system's architecture
    // name ("arm_v7" against "armv7").
    return QStringLiteral("Mach-O ") + (slice.header->is64 ? QStringLiteral("64-bit ") : QString())
           + fileTypeWords(slice.header->fileType) + QLatin1Char(' ')
           + macho::descriptionWord(slice.header->cpuType, slice.header->cpuSubtype);
}

bool isMachOMagic(const QByteArray& head)
{
    static const std::array<QByteArray, 6> magics{
        {QByteArray::fromHex("feedface"), QByteArray::fromHex("feedfacf"), QByteArray::fromHex("cefaedfe"),
         QByteArray::fromHex("cffaedfe"), QByteArray::fromHex("cafebabe"), QByteArray::fromHex("cafebabf")}};
    for (const QByteArray& magic : magics)
        if (head.startsWith(magic))
            return true;
    return false;
}

// A Mach-O file as the platform's tool shows it; false when our reader
// refuses it (Java class files share the universal magic), so that the
// machine's tool has its say.
bool describeMachO(const QString& path, Described& described)
{
    auto source = macho::FileSource::open(path);
    if (!source)
        return false;
    const auto file = macho::read(**source);
    if (!file || file->slices.isEmpty())
        return false;
    if (!file->universal()) {
        described.description = sliceDescription(**source, file->slices.first());
        return true;
    }
    const qsizetype count = file->slices.size();
    QString text = count == 1 ? QStringLiteral("Mach-O universal binary with 1 architecture:")
                              : QStringLiteral("Mach-O universal binary with %1 architectures:").arg(count);
    for (const macho::Slice& slice : file->slices) {
        // "(for architecture …)" names a Mach-O slice by its own header, an
        // archive by the fat table.
        const QString name = slice.header ? architectureName(slice.header->cpuType, slice.header->cpuSubtype)
                                          : architectureName(slice.entry.cpuType, slice.entry.cpuSubtype);
        const QString words = sliceDescription(**source, slice);
        text += QStringLiteral(" [") + name + QLatin1Char(':') + words + QLatin1Char(']');
        described.slices.append({name, words});
    }
    described.description = text;
    return true;
}

// An item as a folder handle and a name in it, for the *at() calls.
struct ItemName {
    int folder = AT_FDCWD;
    const char* name = nullptr;
};

// Items of one folder come one after another in a listing, so each thread
// keeps the last folder open and reaches items by name from there: the kernel
// then looks up one name per call instead of walking the whole path, twice per
// item. Whatever cannot be split so (no folder part, "." or "..", a trailing
// "/", a folder that does not open) is reached by its whole path, as before.
class FolderHandle {
public:
    FolderHandle() = default;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle() { forget(); }

    // `native` must outlive the result.
    ItemName item(const QByteArray& native)
    {
        const ItemName whole{AT_FDCWD, native.constData()};
        const qsizetype slash = native.lastIndexOf('/');
        if (slash < 0 || slash + 1 >= native.size())
            return whole;
        const char* name = native.constData() + slash + 1;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            return whole;
        const QByteArrayView folder(native.constData(), slash == 0 ? 1 : slash);
        if (m_fd < 0 || folder != QByteArrayView(m_path)) {
            forget();
            m_path = folder.toByteArray();
            m_fd = ::open(m_path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        return m_fd < 0 ? whole : ItemName{m_fd, name};
    }

private:
    void forget()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QByteArray m_path;
    int m_fd = -1;
};

bool isPropertyListXML(const QByteArray& head)
{
    const QByteArray text = head.trimmed();
    return text.startsWith("<?xml") && (head.contains("<!DOCTYPE plist") || head.contains("<plist"));
}

} // namespace

QString printable(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            out += '\\' + QByteArray::number(byte, 8).rightJustified(3, '0');
        else
            out += c; // multi-byte characters pass through whole
    }
    return QString::fromUtf8(out);
}

Described describe(const QString& path, bool followLinks, bool classifyText)
{
    Described described;
    const QByteArray native = QFile::encodeName(path);
    thread_local FolderHandle folders;
    const ItemName item = folders.item(native);
    struct stat info {};
    const int status = ::fstatat(item.folder, item.name, &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    if (status != 0) {
        described.description = QStringLiteral("cannot open `%1' (%2)")
                                     .arg(printable(path), kx::systemErrorText(errno));
        return described;
    }
    if (S_ISLNK(info.st_mode)) {
        QByteArray target(4096, '\0');
        const ssize_t length = ::readlinkat(item.folder, item.name, target.data(), size_t(target.size()));
        target.resize(length < 0 ? 0 : length);
        struct stat followed {};
        const bool broken = ::fstatat(item.folder, item.name, &followed, 0) != 0;
        described.description = (broken ? QStringLiteral("broken symbolic link to ") : QStringLiteral("symbolic link to "))
                                + printable(QFile::decodeName(target));
        return described;
    }
    if (S_ISDIR(info.st_mode)) {
        described.description = QStringLiteral("directory");
        return described;
    }
    if (!S_ISREG(info.st_mode)) {
        described.delegated = true;
        return described;
    }
    if (info.st_size == 0) {
        described.description = QStringLiteral("empty");
        return described;
    }
    // One read serves both the magic numbers below and the text tests, which
    // look at the whole of a small file.
    const int fd = openToRead(item.folder, item.name);
    if (fd < 0) {
        described.description = QStringLiteral("cannot open `%1' (%2)")
                                     .arg(printable(path), kx::systemErrorText(errno));
        return described;
    }
    // Each thread reads into one buffer of its own: a fresh allocation per file
    // makes the threads' heaps grow and shrink, which costs more than the read.
    thread_local QByteArray storage;
    const qsizetype wanted = info.st_size <= kPlainTextLimit ? qsizetype(info.st_size) : 1024;
    if (storage.size() < wanted)
        storage.resize(kPlainTextLimit);
    qsizetype got = 0;
    while (got < wanted) {
        const ssize_t length = ::read(fd, storage.data() + got, size_t(wanted - got));
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        got += length;
    }
    ::close(fd);
    const QByteArray head = QByteArray::fromRawData(storage.constData(), got);
    if (isMachOMagic(head) && describeMachO(path, described))
        return described;
    if (head.startsWith("!<arch>\n")) {
        described.description = archiveWords(head.mid(8, 16));
    } else if (head.startsWith("bplist00")) {
        described.description = QStringLiteral("Apple binary property list");
    } else if (isPropertyListXML(head.left(1024))) { // the tool has always looked at 1 KiB for this
        // The platform's tool has always called property lists this, two blanks included.
        described.description = QStringLiteral("XML  document text");
    } else if (head.startsWith("kestrix-alias 1\n")) {
        // Our alias files stand for the Finder's, which the platform's tool cannot name.
        described.description = QStringLiteral("data");
    } else if (const auto text = classifyText && got == qsizetype(info.st_size) ? plainTextDescription(head)
                                                                                 : std::nullopt) {
        described.description = *text;
    } else {
        described.delegated = true;
    }
    return described;
}

QString platformWording(const QString& description)
{
    static const QRegularExpression script(QStringLiteral("^(.* script), (.*) text executable(.*)$"));
    static const QRegularExpression windows(
        QStringLiteral("^(PE32\\+?) executable \\(([^)]*)\\) ([^,]*), for MS Windows(.*)$"));
    static const QRegularExpression xml(QStringLiteral("^XML (\\S+) document, (.*)$"));
    QString text = description;
    if (const auto match = script.match(text); match.hasMatch())
        return match.captured(1) + QStringLiteral(" text executable, ") + match.captured(2) + QStringLiteral(" text")
               + match.captured(3);
    if (const auto match = windows.match(text); match.hasMatch())
        return match.captured(1) + QStringLiteral(" executable for MS Windows (") + match.captured(2)
               + QStringLiteral(") ") + match.captured(3) + match.captured(4);
    if (const auto match = xml.match(text); match.hasMatch())
        return QStringLiteral("XML ") + match.captured(1) + QStringLiteral(" document text, ") + match.captured(2);
    text.replace(QStringLiteral("Perl5 module source, "), QStringLiteral("Perl5 module source text, "));
    return text;
}

} // namespace kx::tools::filekind
