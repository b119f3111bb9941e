// JPEG-2000 code streams ("jpc") and JP2 files ("jp2") through OpenJPEG,
// on memory streams over the caller's bytes and over our sinks.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include <openjpeg.h>

#include "image/io/RasterCodec.h"

namespace pxraster {

namespace {

// 536870911 samples; at four bytes each they come to 2147483644 bytes, which still fits an int.
const int64_t kMaxSamples = INT_MAX / 4;

// Read position over borrowed bytes. The three callbacks keep pos at or below size, so size - pos
// never wraps.
struct MemorySource {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

// Gives as many bytes as remain: asked for 100 with 30 left, it copies and reports 30. At the end
// it returns -1 cast to the unsigned type, which is how OpenJPEG expects the end of a stream to be
// reported, not 0.
OPJ_SIZE_T SourceRead(void* buffer, OPJ_SIZE_T n, void* user) {
    MemorySource* s = static_cast<MemorySource*>(user);
    const size_t left = s->size - s->pos;
    if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
    const size_t k = n < left ? n : left;
    std::memcpy(buffer, s->data + s->pos, k);
    s->pos += k;
    return k;
}

OPJ_OFF_T SourceSkip(OPJ_OFF_T n, void* user) {
    MemorySource* s = static_cast<MemorySource*>(user);
    if (n < 0) {
        // A step back past the start fails and leaves the position alone.
        if (static_cast<uint64_t>(-n) > s->pos) return -1;
        s->pos -= static_cast<size_t>(-n);
        return n;
    }
    if (static_cast<uint64_t>(n) > s->size - s->pos) {
        // A step past the end fails too, but parks the position at the end, so the next read
        // reports the end of the stream.
        s->pos = s->size;
        return -1;
    }
    s->pos += static_cast<size_t>(n);
    return n;
}

OPJ_BOOL SourceSeek(OPJ_OFF_T to, void* user) {
    MemorySource* s = static_cast<MemorySource*>(user);
    // Seeking to exactly size is allowed; a read from there reports the end.
    if (to < 0 || static_cast<uint64_t>(to) > s->size) return OPJ_FALSE;
    s->pos = static_cast<size_t>(to);
    return OPJ_TRUE;
}

// The sink reports only success or failure, so the answer is all n bytes or the error value.
OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T n, void* user) {
    return static_cast<Sink*>(user)->Write(buffer, n) ? n : static_cast<OPJ_SIZE_T>(-1);
}

// The sink seeks to absolute positions, so the relative step is added to the current one.
OPJ_OFF_T SinkSkip(OPJ_OFF_T n, void* user) {
    Sink* s = static_cast<Sink*>(user);
    return s->Seek(s->Tell() + n) ? n : -1;
}

OPJ_BOOL SinkSeek(OPJ_OFF_T to, void* user) { return static_cast<Sink*>(user)->Seek(to) ? OPJ_TRUE : OPJ_FALSE; }

// A decompressor reading the caller's bytes; Open fails when either cannot
// be had.
struct Reader {
    // The stream keeps a pointer to this member, so the Reader must stay where it is while the
    // stream is in use.
    MemorySource source;
    // These start as null and are filled one by one, so the destructor can clean up after
    // ReadHeader stops at any step.
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;

    Reader(const unsigned char* data, size_t size) : source{data, size, 0} {}
    ~Reader() {
        if (image) opj_image_destroy(image);
        if (codec) opj_destroy_codec(codec);
        if (stream) opj_stream_destroy(stream);
    }
    // A copy would destroy the same library objects twice, and its stream would still point into
    // the first Reader's source.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads the main header; true when it names at least one component.
    bool ReadHeader(OPJ_CODEC_FORMAT format) {
        // OPJ_TRUE makes this an input stream.
        stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
        if (!stream) return false;
        // No release function is given, as source belongs to the Reader.
        opj_stream_set_user_data(stream, &source, nullptr);
        // The library works out how many bytes remain from this length; it cannot ask the
        // callbacks for it.
        opj_stream_set_user_data_length(stream, source.size);
        opj_stream_set_read_function(stream, SourceRead);
        opj_stream_set_skip_function(stream, SourceSkip);
        opj_stream_set_seek_function(stream, SourceSeek);
        codec = opj_create_decompress(format);
        opj_dparameters_t params;
        opj_set_default_decoder_parameters(&params);
        // The order is the one OpenJPEG needs, and the first failure ends the chain, so a null
        // codec is never set up. No pixels are decoded here.
        return codec && opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &image) && image &&
               image->numcomps > 0;
    }
};

bool Decode(OPJ_CODEC_FORMAT format, const unsigned char* data, size_t size, Picture& picture) {
    Reader reader(data, size);
    bool ok = reader.ReadHeader(format);
    // Borrowed from the reader, which destroys it on return; it is used only while ok holds.
    opj_image_t* image = reader.image;
    if (ok) {
        // Sizes come from the header: refuse pictures past the sample limit
        // before the decoder allocates them.
        int64_t samples = 0;
        for (OPJ_UINT32 i = 0; i < image->numcomps && ok; ++i) {
            // The sum runs over all components, so many small planes are held to the same limit as
            // a single large one.
            samples += static_cast<int64_t>(image->comps[i].w) * image->comps[i].h;
            ok = image->comps[i].w > 0 && image->comps[i].h > 0 && image->comps[i].w <= INT_MAX &&
                 image->comps[i].h <= INT_MAX && samples <= kMaxSamples && image->comps[i].prec >= 1 &&
                 image->comps[i].prec <= 31;
        }
    }
    ok = ok && opj_decode(reader.codec, reader.stream, image);
    // The result of the closing step is ignored; decoded planes are kept whatever it reports.
    if (ok) opj_end_decompress(reader.codec, reader.stream);
    if (ok) {
        try {
            // Replaces whatever the picture held before. Running out of memory here or in the
            // copies below becomes a false result, not an exception.
            picture.comps.assign(image->numcomps, Component());
            for (OPJ_UINT32 i = 0; i < image->numcomps && ok; ++i) {
                const opj_image_comp_t& src = image->comps[i];
                Component& c = picture.comps[i];
                c.width = static_cast<int>(src.w);
                c.height = static_cast<int>(src.h);
                c.dx = static_cast<int>(src.dx);
                c.dy = static_cast<int>(src.dy);
                c.prec = static_cast<int>(src.prec);
                c.sgnd = src.sgnd != 0;
                // A component the decoder left without samples fails the whole picture.
                ok = src.data != nullptr;
                // The samples are copied because the library's planes go away with the reader.
                if (ok) c.data.assign(src.data, src.data + static_cast<size_t>(src.w) * src.h);
            }
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        // A failure while copying leaves the picture empty instead of partly filled.
        if (!ok) picture.comps.clear();
    }
    return ok;
}

bool Encode(OPJ_CODEC_FORMAT format, const Picture& picture, Sink& sink) {
    const size_t n = picture.comps.size();
    // 16384 is the largest component count JPEG 2000 allows.
    if (n == 0 || n > 16384) return false;
    std::vector<opj_image_cmptparm_t> parms(n);
    int minSide = INT_MAX;
    for (size_t i = 0; i < n; ++i) {
        const Component& c = picture.comps[i];
        // Encoding accepts at most 16 bits per sample, while Decode accepts 31. The size test
        // protects the memcpy below, which copies the whole of data into a plane of width times
        // height.
        if (c.width <= 0 || c.height <= 0 || c.dx <= 0 || c.dy <= 0 || c.prec < 1 || c.prec > 16 ||
            c.data.size() != static_cast<size_t>(c.width) * static_cast<size_t>(c.height))
            return false;
        opj_image_cmptparm_t& p = parms[i];
        // Clears the fields not set below, among them the component offsets, which must be 0 to
        // match the image origin.
        std::memset(&p, 0, sizeof(p));
        p.dx = static_cast<OPJ_UINT32>(c.dx);
        p.dy = static_cast<OPJ_UINT32>(c.dy);
        p.w = static_cast<OPJ_UINT32>(c.width);
        p.h = static_cast<OPJ_UINT32>(c.height);
        p.prec = static_cast<OPJ_UINT32>(c.prec);
        p.sgnd = c.sgnd ? 1 : 0;
        if (c.width < minSide) minSide = c.width;
        if (c.height < minSide) minSide = c.height;
    }
    // One grid must give every plane exactly its own size (the encoder reads
    // the planes by the grid): the smallest extent, checked against each.
    int64_t x1 = INT_MAX, y1 = INT_MAX;
    for (const Component& c : picture.comps) {
        x1 = std::min(x1, static_cast<int64_t>(c.width) * c.dx);
        y1 = std::min(y1, static_cast<int64_t>(c.height) * c.dy);
    }
    // Planes 5 wide at step 1 and 3 wide at step 2 give x1 = min(5, 6) = 5; the last column of the
    // second starts at 2 * 2 = 4, inside the grid. If it were 4 wide, its last column would start
    // at 6 and the picture would be refused.
    for (const Component& c : picture.comps)
        if (static_cast<int64_t>(c.width - 1) * c.dx >= x1 || static_cast<int64_t>(c.height - 1) * c.dy >= y1)
            return false;
    // Two planes have no standard meaning as colour, so their space is left unspecified.
    const OPJ_COLOR_SPACE space = n == 1 ? OPJ_CLRSPC_GRAY : (n >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_UNSPECIFIED);
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(n), parms.data(), space);
    if (!image) return false;
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(x1);
    image->y1 = static_cast<OPJ_UINT32>(y1);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(image->comps[i].data, picture.comps[i].data.data(), picture.comps[i].data.size() * sizeof(int32_t));

    // Reversible wavelet and one lossless layer.
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    // A rate of 0 sets no size limit, so nothing is cut from the layer and the samples survive
    // exactly.
    params.tcp_rates[0] = 0;
    params.cp_disto_alloc = 1;
    // The colour transform mixes the first three samples at each position, so those planes must
    // have equal sizes and full resolution. Further planes are coded without it.
    params.tcp_mct = (n >= 3 && SameSize(picture, 3) && picture.comps[0].dx == 1 && picture.comps[1].dx == 1 &&
                      picture.comps[2].dx == 1 && picture.comps[0].dy == 1 && picture.comps[1].dy == 1 &&
                      picture.comps[2].dy == 1)
                         ? 1
                         : 0;
    // Each further resolution halves the picture, so the smallest side sets the limit: a side of 5
    // passes for 2 and 4 but not 8, giving 3. A side of 1 gives 1, and from 32 up the cap of 6
    // applies.
    int resolutions = 1;
    while (resolutions < 6 && (1 << resolutions) <= minSide) ++resolutions;
    params.numresolution = resolutions;

    opj_codec_t* codec = opj_create_compress(format);
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    bool ok = codec && stream;
    if (ok) {
        opj_stream_set_user_data(stream, &sink, nullptr);
        opj_stream_set_write_function(stream, SinkWrite);
        // Skip and seek are needed as well as write: the JP2 writer goes back to fill in box
        // lengths once they are known, so the sink must be able to move.
        opj_stream_set_skip_function(stream, SinkSkip);
        opj_stream_set_seek_function(stream, SinkSeek);
        // Each call relies on the one before it, and the first failure skips the rest. Bytes
        // already sent to the sink by then stay there.
        ok = opj_setup_encoder(codec, &params, image) && opj_start_compress(codec, image, stream) &&
             opj_encode(codec, stream) && opj_end_compress(codec, stream);
    }
    // Reached on success and failure alike; the stream or the codec may be null if its creation
    // failed.
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok;
}

const unsigned char kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};

bool DetectJp2(const unsigned char* data, size_t size) {
    return size >= 12 && std::memcmp(data, kJp2Signature, 12) == 0;
}

// A bare code stream has no signature box; it opens with the start marker FF 4F, directly followed
// by the size marker FF 51.
bool DetectJpc(const unsigned char* data, size_t size) {
    return size >= 4 && data[0] == 0xFF && data[1] == 0x4F && data[2] == 0xFF && data[3] == 0x51;
}

bool DecodeJp2(const unsigned char* data, size_t size, Picture& p) { return Decode(OPJ_CODEC_JP2, data, size, p); }
bool DecodeJpc(const unsigned char* data, size_t size, Picture& p) { return Decode(OPJ_CODEC_J2K, data, size, p); }
bool EncodeJp2(const Picture& p, Sink& s) { return Encode(OPJ_CODEC_JP2, p, s); }
bool EncodeJpc(const Picture& p, Sink& s) { return Encode(OPJ_CODEC_J2K, p, s); }

}  // namespace

// Fills in sizes, steps and precision from the main header alone and leaves the sample data empty.
// Decode's sample limit is not applied, so a picture that Decode refuses can still be described
// here.
bool Jpeg2000Header(const unsigned char* data, size_t size, bool jp2, Picture& sizes) {
    // Cleared first, so every failure leaves an empty picture.
    sizes.comps.clear();
    Reader reader(data, size);
    if (!reader.ReadHeader(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K)) return false;
    try {
        sizes.comps.assign(reader.image->numcomps, Component());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (OPJ_UINT32 i = 0; i < reader.image->numcomps; ++i) {
        const opj_image_comp_t& src = reader.image->comps[i];
        Component& c = sizes.comps[i];
        // Header values are unsigned 32-bit, so those past INT_MAX are cut to it instead of
        // turning negative.
        c.width = src.w > INT_MAX ? INT_MAX : static_cast<int>(src.w);
        c.height = src.h > INT_MAX ? INT_MAX : static_cast<int>(src.h);
        c.dx = static_cast<int>(src.dx > INT_MAX ? INT_MAX : src.dx);
        c.dy = static_cast<int>(src.dy > INT_MAX ? INT_MAX : src.dy);
        // Capped at 31, so a reported 31 may stand for a higher precision, which Decode would
        // refuse.
        c.prec = static_cast<int>(src.prec > 31 ? 31 : src.prec);
        c.sgnd = src.sgnd != 0;
    }
    return true;
}

// Both codecs share Decode and Encode; the thin wrappers above only fix the container format,
// because a plain function pointer cannot carry that argument.
const Codec kJp2Codec = {"jp2", DetectJp2, DecodeJp2, EncodeJp2};
const Codec kJpcCodec = {"jpc", DetectJpc, DecodeJpc, EncodeJpc};

}  // namespace pxraster
