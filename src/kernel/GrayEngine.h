#pragma once
// The gray recogniser engine: one state per recogniser, loaded from the
// in-memory image of a .lib data file, turning a cropped 8-bit character into
// ranked candidate codes with distances.
#include <stdint.h>

constexpr int kGrayEngineStateSize = 20000;
// Work area of 16-bit words: raw features from word 0, the reduced query
// vector at word 512 (or right after the raw features when they are longer).
constexpr int kGrayWorkWords = 8192;
constexpr int kGrayQueryMinOffset = 512;
constexpr int kGrayMaxCoarse = 120;
constexpr int kGrayMaxCandidates = 10;
constexpr uint16_t kGrayFillerDistance = 60000;
constexpr uint16_t kGrayFillerCode = 0xFFFF;

// Answers of GrayEngineInit other than 0.
enum GrayEngineError {
    GRAY_ERR_HEADER = 7,          // word 0 of the header is not 40
    GRAY_ERR_DISTANCE = 20,       // distance block not before the bias block
    GRAY_ERR_BIAS = 21,           // bias block not before the unread block
    GRAY_ERR_SPARE = 22,          // unread block not before the second set
    GRAY_ERR_OPTIONS = 25,        // options block empty or inverted
    GRAY_ERR_DIMENSION = 48,      // raw dimension names no engine type
    GRAY_ERR_NO_FEATURES = 49,    // engine type without a feature computation
    GRAY_ERR_TRUNCATED = 50,      // a block that recognition reads lies outside the file
    GRAY_ERR_SIZES = 51,          // dimensions unusable or too large for the work area
    GRAY_ERR_SHIFT = 52,          // projection shift outside 0..31
    GRAY_ERR_CLUSTERS = 53,       // cluster boundaries or member numbers invalid
};

struct GrayEngineState {
    int16_t work[kGrayWorkWords];

    // Coarse list: nearest clusters, best first.
    uint32_t coarseDist[kGrayMaxCoarse];
    uint16_t coarseCluster[kGrayMaxCoarse];
    // Candidate list: distinct codes, best first; proto -1 marks a filler.
    uint16_t candDist[kGrayMaxCandidates];
    uint16_t candCode[kGrayMaxCandidates];
    int32_t candProto[kGrayMaxCandidates];

    // Views into the data-file image, which the recogniser owns.
    const uint8_t* image;
    uint32_t imageSize;
    const uint8_t* projection;  // m rows of l signed 16-bit coefficients
    const uint8_t* prototypes;  // g vectors of m signed bytes
    const uint8_t* centres;     // n vectors of m signed bytes
    const uint8_t* boundaries;  // n + 1 unsigned 16-bit, stored modulo 65536
    const uint8_t* members;     // unsigned 16-bit prototype numbers
    const uint8_t* codes;       // g unsigned 16-bit character codes
    const uint8_t* distZero;    // distance entry for difference d at distZero + 2d
    const uint8_t* biases;      // g signed 16-bit
    const uint8_t* masks;       // g unsigned 16- or 32-bit class masks
    const uint8_t* secondSet;
    const uint8_t* options;

    int32_t g, l, m, n;
    int32_t shift;        // right shift after the first 8 bits
    int32_t engineType;   // 513 or 514
    int32_t mask32;       // class masks are 32-bit
    int32_t wrapIndex;    // first boundary index that carries 65536
    int32_t optionCount;
    int32_t version;
    int32_t setMembers;   // member count of the options word-2 set
    int32_t queryOffset;  // word of the work area where the query starts

    int32_t rangeMask;
    int32_t coarseCount;
    int32_t candidateCount;
    int32_t threshold;    // kept for the speed levels; recognition ignores it
    int32_t secondSetOn;
    int32_t loaded;
};
static_assert(sizeof(GrayEngineState) <= kGrayEngineStateSize, "engine state must fit its 20,000 bytes");

// Loads the data-file image (imageSize bytes, which must stay alive while the
// state is used). 0 or a GrayEngineError.
int GrayEngineInit(int stateSize, const uint8_t* image, uint32_t imageSize, GrayEngineState* state);
int GrayEngineFree(GrayEngineState* state);
int GrayEngineSetRange(int mask, GrayEngineState* state);
int GrayEngineSetCandidateNum(int count, GrayEngineState* state);
int GrayEngineSetSpeed(int level, GrayEngineState* state);

// Projects the raw features of the work area, selects clusters and matches
// prototypes; writes candidateCount codes, best first. Distances stay in
// state->candDist.
int GrayEngineClassify(uint16_t* codes, GrayEngineState* state);

// Recognises h rows of w bytes (1 to 255 each). 0 when the codes and scores
// (candidateCount entries each) were written, nonzero when the state is not
// loaded or the size is out of range.
int GrayEngineRecognize(const uint8_t* pixels, int h, int w, uint16_t* codes, uint16_t* scores,
                        GrayEngineState* state);
