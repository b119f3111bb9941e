#pragma once
// The small raster-format layer behind the exported converters: a picture
// of integer sample planes, byte sinks, and one codec per format name.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <vector>

namespace pxraster {

struct Component {
    int width = 0;
    int height = 0;
    int dx = 1;  // subsampling against the picture grid
    int dy = 1;
    int prec = 8;
    bool sgnd = false;
    std::vector<int32_t> data;  // rows top first
};

struct Picture {
    std::vector<Component> comps;
};

// Where encoders write. Writing past a fixed capacity fails.
class Sink {
public:
    virtual ~Sink() {}
    virtual bool Write(const void* data, size_t n) = 0;
    virtual int64_t Tell() const = 0;
    virtual bool Seek(int64_t pos) = 0;
};

class MemorySink : public Sink {
public:
    MemorySink(unsigned char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}
    bool Write(const void* data, size_t n) override;
    int64_t Tell() const override { return static_cast<int64_t>(m_pos); }
    bool Seek(int64_t pos) override;
    size_t Length() const { return m_length; }
private:
    unsigned char* m_buffer;
    size_t m_capacity;
    size_t m_pos = 0;
    size_t m_length = 0;
};

class FileSink : public Sink {
public:
    explicit FileSink(FILE* file) : m_file(file) {}
    bool Write(const void* data, size_t n) override;
    int64_t Tell() const override;
    bool Seek(int64_t pos) override;
private:
    FILE* m_file;
};

struct Codec {
    const char* name;
    bool (*detect)(const unsigned char* data, size_t size);
    bool (*decode)(const unsigned char* data, size_t size, Picture& picture);
    bool (*encode)(const Picture& picture, Sink& sink);
};

// Null when the name is not one of the format names.
const Codec* FindCodec(const char* name);
// Null when no codec recognises the data.
const Codec* DetectCodec(const unsigned char* data, size_t size);

// The component sizes (no samples) named by the main header of a JPEG-2000
// code stream, or of a JP2 file, without decoding; false when no header
// with a component can be read.
bool Jpeg2000Header(const unsigned char* data, size_t size, bool jp2, Picture& sizes);

// Helpers for the codecs.
// All planes of one size, or false (also past the sample limit or when the
// memory cannot be had).
bool MakeComponents(Picture& picture, int count, int width, int height, int prec, bool sgnd);
bool SameSize(const Picture& picture, size_t count);
// A sample of c scaled to 8 bits unsigned.
uint8_t To8(const Component& c, int32_t v);
// Unsigned sample of c, clamped into 0 .. 2^prec - 1.
uint32_t ToUnsigned(const Component& c, int32_t v);

extern const Codec kJpcCodec, kJp2Codec, kJpgCodec, kBmpCodec, kPnmCodec, kRasCodec, kPgxCodec, kMifCodec;

}  // namespace pxraster
