/*
 * Wraps a zip library source over a file so that chosen byte ranges read as zeros while the file
 * itself stays untouched. zeroedSource opens the file's source, shifts the ranges to count from
 * its start and hands both to the library as the state of zeroedCommand. The library then drives
 * that callback, which forwards its commands to the file's source and alters only what a read
 * returns. The state lives until the library sends ZIP_SOURCE_FREE.
 */
#include "platform/tools/ditto/ZipZeroedSource.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace kx::tools {

namespace {

// What the library is given: the file's own source, read through, and the
// spans to zero, counted from where that source starts.
struct Zeroed {
    zip_source_t* file = nullptr;
    QList<ZipSpan> spans;
    // Keeps the last failure, since a command returns only -1 and the library asks for the cause
    // afterwards with ZIP_SOURCE_ERROR.
    zip_error_t error {};
};

// The library's commands for a readable source, each passed to the file's own
// source; what a read returns has the spans it covers zeroed.
zip_int64_t zeroedCommand(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* zeroed = static_cast<Zeroed*>(state);
    const auto failed = [&] {
        zip_error_set(&zeroed->error, zip_error_code_zip(zip_source_error(zeroed->file)),
                      zip_error_code_system(zip_source_error(zeroed->file)));
        return zip_int64_t(-1);
    };
    switch (command) {
    case ZIP_SOURCE_OPEN:
        return zip_source_open(zeroed->file) == 0 ? 0 : failed();
    case ZIP_SOURCE_READ: {
        // Taken before the read, which moves the position on.
        const zip_int64_t at = zip_source_tell(zeroed->file);
        if (at < 0)
            return failed();
        const zip_int64_t got = zip_source_read(zeroed->file, data, length);
        if (got < 0)
            return failed();
        const auto from = zip_uint64_t(at);
        const zip_uint64_t to = from + zip_uint64_t(got);
        // A span may straddle two reads, so each read clears just its share: with a span of 3 at
        // 100, a read of 6 bytes from 96 clears buffer bytes 4 and 5, and the next, from 102,
        // clears its first.
        for (const ZipSpan& span : zeroed->spans) {
            const zip_uint64_t start = std::max<zip_uint64_t>(span.at, from);
            const zip_uint64_t end = std::min<zip_uint64_t>(span.at + span.length, to);
            if (start < end)
                std::memset(static_cast<char*>(data) + (start - from), 0, size_t(end - start));
        }
        return got;
    }
    case ZIP_SOURCE_CLOSE:
        return zip_source_close(zeroed->file) == 0 ? 0 : failed();
    case ZIP_SOURCE_STAT:
        if (length < sizeof(zip_stat_t))
            return -1;
        return zip_source_stat(zeroed->file, static_cast<zip_stat_t*>(data)) == 0 ? zip_int64_t(sizeof(zip_stat_t)) : failed();
    case ZIP_SOURCE_SEEK: {
        const auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &zeroed->error);
        if (!seek)
            return -1;
        return zip_source_seek(zeroed->file, seek->offset, seek->whence) == 0 ? 0 : failed();
    }
    case ZIP_SOURCE_TELL:
        return zip_source_tell(zeroed->file) >= 0 ? zip_source_tell(zeroed->file) : failed();
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&zeroed->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_source_free(zeroed->file);
        zip_error_fini(&zeroed->error);
        delete zeroed;
        return 0;
    // No write command is listed, so the library treats the source as read-only.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&zeroed->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

zip_source_t* zeroedSource(const QString& path, std::uint64_t start, const QList<ZipSpan>& zeroed, zip_error_t* error)
{
    zip_source_t* file = zip_source_file_create(QFile::encodeName(path).constData(), start, -1, error);
    if (!file)
        return nullptr;
    auto* state = new Zeroed;
    state->file = file;
    zip_error_init(&state->error);
    for (const ZipSpan& span : zeroed) {
        // With start 512, a span at file offset 600 becomes 88, matching what zip_source_tell
        // reports.
        if (span.at >= start)
            state->spans.append(ZipSpan{span.at - start, span.length});
    }
    zip_source_t* source = zip_source_function_create(zeroedCommand, state, error);
    // Without a source no ZIP_SOURCE_FREE will come, so the file's source and the state are
    // released here.
    if (!source) {
        zip_source_free(file);
        zip_error_fini(&state->error);
        delete state;
    }
    return source;
}

} // namespace kx::tools
