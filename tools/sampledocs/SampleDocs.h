#pragma once
// Synthetic passport data pages and identity cards, drawn in code and then
// photographed, each with its ground truth: the fixtures of the end-to-end
// tests and the reading benchmark. A seed fixes every byte of the output.
#include <stdint.h>

#include <string>
#include <vector>

namespace pxsample {

enum class DocKind { Passport, IdCard };  // TD3 data page; TD1 card
// The first four serve the end-to-end tests; all of them the benchmark.
enum class Condition { Scan, Angle, Blur, Dim, Glare, Noise, Hard };

struct Identity {
    std::string documentCode, issuingState, surname, givenNames, documentNumber, nationality,
        birthDate /*YYMMDD*/, sex /*M F <*/, expiryDate /*YYMMDD*/, optionalData;
};

struct Truth {
    DocKind kind;
    Condition condition;
    uint32_t seed;
    Identity id;
    std::vector<std::string> mrzLines;  // 2 x 44 or 3 x 30
    double corners[8];                  // document corners in the photo: LT, RT, RB, LB (x, y)
    int zoneLeft, zoneTop, zoneRight, zoneBottom;  // zone's bounding box in the photo
};

struct Photo {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top-down, 3 bytes RGB
    Truth truth;
};

Identity RandomIdentity(DocKind kind, uint32_t seed);
std::vector<std::string> MrzLines(DocKind kind, const Identity& id);  // ICAO 9303 layout and check digits
Photo MakePhoto(DocKind kind, const Identity& id, Condition condition, uint32_t seed);
std::vector<uint8_t> EncodeJpeg(const Photo& photo, int quality);
std::string TruthJson(const Truth& truth);  // one JSON object
bool WriteSample(const Photo& photo, const std::string& pathWithoutExtension, int quality);  // .jpg and .json

// Names as the command and the truth files spell them.
constexpr int kConditionCount = 7;
const char* KindName(DocKind kind);  // "passport", "idcard"
const char* ConditionName(Condition c);  // "scan", "angle", ...
bool ParseCondition(const std::string& name, Condition* c);
// The JPEG quality a condition's photo is stored at.
int SampleJpegQuality(Condition c);

}  // namespace pxsample
