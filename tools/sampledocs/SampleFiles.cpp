// Samples as files: the photo as JPEG and its truth as one JSON object.
#include <cstdio>
#include <cstdlib>

#include "image/io/JpegError.h"
#include "sampledocs/SampleDocs.h"

namespace pxsample {

namespace {

// Compression with libjpeg into its own buffer; no objects with
// destructors live across the jump point.
bool Compress(const Photo& photo, int quality, unsigned char** data, unsigned long* size) {
    // Zeroed so that jpeg_destroy_compress finds no memory manager to release if creation itself
    // fails.
    jpeg_compress_struct cinfo = {};
    pximage::JpegError err;
    pximage::UseErrorExit(cinfo, err);
    err.pub.output_message = [](j_common_ptr) {};
    // Must be set before the first libjpeg call that can fail, as an error returns here by a jump.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // With a null pointer and size 0, libjpeg allocates the buffer itself and enlarges it as
    // needed; the caller frees it.
    jpeg_mem_dest(&cinfo, data, size);
    cinfo.image_width = static_cast<JDIMENSION>(photo.width);
    cinfo.image_height = static_cast<JDIMENSION>(photo.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space set beforehand, and must precede the DCT method and quality, which it
    // would reset.
    jpeg_set_defaults(&cinfo);
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The cast only satisfies libjpeg's non-const row type; compression reads the row.
        // jpeg_write_scanlines advances next_scanline, which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(&photo.rgb[static_cast<size_t>(cinfo.next_scanline) *
                                                        static_cast<size_t>(photo.width) * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Writes out what is still buffered and sets the final data pointer and size, so it must come
    // before the destroy.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Escapes only quotes and backslashes, so the strings must hold no control characters.
std::string Quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

}  // namespace

const char* KindName(DocKind kind) { return kind == DocKind::Passport ? "passport" : "idcard"; }

const char* ConditionName(Condition c) {
    // Indexed by the enum's value: the order must follow Condition, and kConditionCount must
    // match, as ParseCondition walks the same table.
    static const char* const kNames[] = {"scan", "angle", "blur", "dim", "glare", "noise", "hard"};
    return kNames[static_cast<int>(c)];
}

// The match is exact, including case; an unknown name leaves *c as it was.
bool ParseCondition(const std::string& name, Condition* c) {
    for (int i = 0; i < kConditionCount; ++i) {
        if (name == ConditionName(static_cast<Condition>(i))) {
            *c = static_cast<Condition>(i);
            return true;
        }
    }
    return false;
}

// Lower numbers compress harder, so Noise and Hard photos also lose more detail to JPEG.
int SampleJpegQuality(Condition c) {
    switch (c) {
        case Condition::Scan: return 92;
        case Condition::Noise: return 70;
        case Condition::Hard: return 60;
        default: return 85;
    }
}

std::vector<uint8_t> EncodeJpeg(const Photo& photo, int quality) {
    // Compress takes row addresses from width and height unchecked, so the buffer must match them
    // exactly. An empty result means failure.
    if (photo.width <= 0 || photo.height <= 0 ||
        photo.rgb.size() != static_cast<size_t>(photo.width) * static_cast<size_t>(photo.height) * 3)
        return {};
    unsigned char* data = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> out;
    if (Compress(photo, quality, &data, &size)) out.assign(data, data + size);
    // The buffer comes from libjpeg's malloc, hence free and not delete.
    std::free(data);
    return out;
}

std::string TruthJson(const Truth& t) {
    const Identity& id = t.id;
    std::string j = "{\"kind\":" + Quoted(KindName(t.kind)) + ",\"condition\":" + Quoted(ConditionName(t.condition)) +
                    ",\"seed\":" + std::to_string(t.seed);
    j += ",\"identity\":{\"documentCode\":" + Quoted(id.documentCode) + ",\"issuingState\":" + Quoted(id.issuingState) +
         ",\"surname\":" + Quoted(id.surname) + ",\"givenNames\":" + Quoted(id.givenNames) +
         ",\"documentNumber\":" + Quoted(id.documentNumber) + ",\"nationality\":" + Quoted(id.nationality) +
         ",\"birthDate\":" + Quoted(id.birthDate) + ",\"sex\":" + Quoted(id.sex) +
         ",\"expiryDate\":" + Quoted(id.expiryDate) + ",\"optionalData\":" + Quoted(id.optionalData) + "}";
    j += ",\"mrzLines\":[";
    for (size_t i = 0; i < t.mrzLines.size(); ++i) j += (i ? "," : "") + Quoted(t.mrzLines[i]);
    j += "],\"corners\":[";
    // The corners are one flat list of eight numbers, x before y, from LT round to LB.
    for (int i = 0; i < 8; ++i) j += (i ? "," : "") + Number(t.corners[i]);
    j += "],\"zone\":{\"left\":" + std::to_string(t.zoneLeft) + ",\"top\":" + std::to_string(t.zoneTop) +
         ",\"right\":" + std::to_string(t.zoneRight) + ",\"bottom\":" + std::to_string(t.zoneBottom) + "}}";
    return j;
}

bool WriteSample(const Photo& photo, const std::string& path, int quality) {
    // Encoding comes before any file is opened, so a photo that can't be encoded leaves nothing on
    // disk.
    const std::vector<uint8_t> jpeg = EncodeJpeg(photo, quality);
    if (jpeg.empty()) return false;
    const std::string json = TruthJson(photo.truth) + "\n";
    bool ok = true;
    // The JPEG goes first, and a failed write stops before the JSON, so a .jpg may remain without
    // its truth file.
    for (int i = 0; i < 2 && ok; ++i) {
        const std::string name = path + (i == 0 ? ".jpg" : ".json");
        FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) return false;
        const void* data = i == 0 ? static_cast<const void*>(jpeg.data()) : json.data();
        const size_t size = i == 0 ? jpeg.size() : json.size();
        ok = std::fwrite(data, 1, size, f) == size;
        // fclose flushes the last bytes, so its result counts too. It stands left of the && so
        // that the file is closed even after a short write.
        ok = std::fclose(f) == 0 && ok;
    }
    return ok;
}

}  // namespace pxsample
