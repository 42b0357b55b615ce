/*
 * Decodes JPEG 2000 bytes held in memory through OpenJPEG into an ARGB32 picture. OpenJPEG pulls
 * its input through three callbacks that share one Source cursor. decode checks the header's
 * dimensions before decoding and the components after it, then converts each sample to eight bits;
 * a failure at any stage ends in a null image.
 */
#include "app/tools/icons/Jpeg2000Decoder.h"

#include <openjpeg.h>

#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Jpeg2000Decoder {

namespace {

const QByteArray kJP2Signature = QByteArray::fromHex("0000000C6A5020200D0A870A");
const QByteArray kJ2KSignature = QByteArray::fromHex("FF4FFF51");

// Icons are at most 1024 pixels square; anything far larger is refused before
// the decoder allocates for it.
constexpr OPJ_UINT32 kMaxSide = 4096;
// A machine with 2 cores uses 2 threads, one with 16 uses 4.
constexpr int kMaxThreads = 4;

// A read position over borrowed bytes; the array must outlive the decoding.
struct Source {
    const QByteArray* bytes;
    OPJ_OFF_T pos = 0;
};

// Gives what is left when less remains than asked for: at position 90 of 100, a request for 20
// yields 10. At the end it returns -1 as OPJ_SIZE_T, OpenJPEG's sign for end of stream; 0 would
// not say that.
OPJ_SIZE_T readBytes(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* s = static_cast<Source*>(user);
    const OPJ_OFF_T left = s->bytes->size() - s->pos;
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    const auto n = std::min<OPJ_SIZE_T>(count, OPJ_SIZE_T(left));
    std::memcpy(buffer, s->bytes->constData() + s->pos, n);
    s->pos += OPJ_OFF_T(n);
    return n;
}

// Stops at either end of the data and reports the distance really moved, which can be less than
// count.
OPJ_OFF_T skipBytes(OPJ_OFF_T count, void* user)
{
    auto* s = static_cast<Source*>(user);
    const OPJ_OFF_T target = std::clamp<OPJ_OFF_T>(s->pos + count, 0, s->bytes->size());
    const OPJ_OFF_T moved = target - s->pos;
    s->pos = target;
    return moved;
}

OPJ_BOOL seekBytes(OPJ_OFF_T to, void* user)
{
    auto* s = static_cast<Source*>(user);
    if (to < 0 || to > s->bytes->size())
        return OPJ_FALSE;
    s->pos = to;
    return OPJ_TRUE;
}

// Swallows the library's messages; decode learns of failures from return values.
void quiet(const char*, void*) {}

// Brings a sample of any depth to 0 to 255. Signed samples are first shifted up by half their
// range, so -128 at 8 bits becomes 0; 12-bit 4095 shifts right by 4 to 255. The shifts rely on
// decode having limited prec to 1 to 31.
quint8 sample(const opj_image_comp_t& comp, qsizetype index)
{
    int v = comp.data[index];
    if (comp.sgnd)
        v += 1 << (comp.prec - 1);
    if (comp.prec > 8)
        v >>= comp.prec - 8;
    else if (comp.prec < 8)
        v <<= 8 - comp.prec;
    return quint8(std::clamp(v, 0, 255));
}

} // namespace

bool isJpeg2000(const QByteArray& bytes)
{
    return bytes.startsWith(kJP2Signature) || bytes.startsWith(kJ2KSignature);
}

QImage decode(const QByteArray& bytes)
{
    const OPJ_CODEC_FORMAT format = bytes.startsWith(kJP2Signature) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K;
    // Owned by smart pointers so that each early return below releases them.
    std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)> codec(opj_create_decompress(format), opj_destroy_codec);
    std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)> stream(opj_stream_default_create(OPJ_TRUE),
                                                                        opj_stream_destroy);
    if (!codec || !stream)
        return {};
    opj_set_info_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_error_handler(codec.get(), quiet, nullptr);

    Source source{&bytes};
    // The null free function leaves source, a local, out of the stream's ownership.
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(bytes.size()));
    opj_stream_set_read_function(stream.get(), readBytes);
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekBytes);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return {};
    // A 1024-pixel element is tens of millions of instructions: its code
    // blocks are decoded on several cores (the pixels do not depend on it).
    if (opj_has_thread_support())
        opj_codec_set_threads(codec.get(), std::clamp(QThread::idealThreadCount(), 1, kMaxThreads));

    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw))
        return {};
    std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)> image(raw, opj_image_destroy);
    const OPJ_UINT32 width = image->x1 - image->x0;
    const OPJ_UINT32 height = image->y1 - image->y0;
    // The differences are unsigned and would wrap to huge values if the corners were reversed, so
    // the corners are compared directly too.
    if (image->x1 <= image->x0 || image->y1 <= image->y0 || width > kMaxSide || height > kMaxSide
        || image->numcomps == 0)
        return {};
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return {};

    // Every component must cover the whole image at full resolution.
    const OPJ_UINT32 comps = std::min<OPJ_UINT32>(image->numcomps, 4);
    for (OPJ_UINT32 c = 0; c < comps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (!comp.data || comp.w != width || comp.h != height || comp.prec == 0 || comp.prec > 31)
            return {};
    }

    QImage picture(int(width), int(height), QImage::Format_ARGB32);
    for (OPJ_UINT32 y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(int(y)));
        for (OPJ_UINT32 x = 0; x < width; ++x) {
            // Each component is one tightly packed plane, row after row, which the size check
            // above makes sure of.
            const qsizetype i = qsizetype(y) * width + x;
            quint8 r, g, b, a = 255;
            // Three or four components are read as red, green, blue and opacity; one or two as
            // gray and opacity. Without an opacity component a stays 255.
            if (comps >= 3) {
                r = sample(image->comps[0], i);
                g = sample(image->comps[1], i);
                b = sample(image->comps[2], i);
                if (comps == 4)
                    a = sample(image->comps[3], i);
            } else {
                r = g = b = sample(image->comps[0], i);
                if (comps == 2)
                    a = sample(image->comps[1], i);
            }
            line[x] = qRgba(r, g, b, a);
        }
    }
    return picture;
}

} // namespace Jpeg2000Decoder
