#pragma once
// Gray-scale prototype recognisers of single characters: one class per sub
// type, each bound to one data file and to one rule that turns the caller's
// filter type into the class-range mask of the engine.
#include <stdint.h>

#include <string>
#include <vector>

#include "kernel/GrayEngine.h"
#include "kernel/KernelTypes.h"
#include "util/Types.h"

class CGrayChar {
public:
    explicit CGrayChar(const char* path);
    virtual ~CGrayChar();
    CGrayChar(const CGrayChar&) = delete;
    CGrayChar& operator=(const CGrayChar&) = delete;

    // Reads the data file and loads it into the engine: 0, or 1 when the file
    // is missing, unreadable or refused by the engine.
    virtual int Init();
    virtual int Free();
    // Recognises the 8-bit gray pixels of rect (right and bottom exclusive,
    // at most 255 x 255 from its top-left) into ten codes and distances.
    virtual int RecogChar(unsigned char** rows, tagRECT rect, unsigned short* codes, unsigned short* scores,
                          int filterType);
    virtual int GetRecogRange(int filterType) = 0;

    // Appends one sample record to the sample file at path: 0 when written
    // (or skipped as a line break), 1 otherwise.
    static int SavePnt(const char* path, short code, int height, int width, const unsigned char* pixels, bool gray);

    bool IsLoaded() const { return m_bLoaded != 0; }
    bool HoldsFileImage() const { return !m_image.empty(); }
    const GrayEngineState& EngineState() const { return m_state; }

private:
    int m_bLoaded;
    GrayEngineState m_state;
    std::string m_path;
    std::vector<uint8_t> m_image;
};

#define PX_GRAY_RECOGNISER(name)                       \
    class name : public CGrayChar {                    \
    public:                                            \
        using CGrayChar::CGrayChar;                    \
        int GetRecogRange(int filterType) override;    \
    }

PX_GRAY_RECOGNISER(CGrayPassport);         // 6
PX_GRAY_RECOGNISER(CGrayGeneral);          // 7
PX_GRAY_RECOGNISER(CGrayDP);               // 9
PX_GRAY_RECOGNISER(CGrayLP);               // 10
PX_GRAY_RECOGNISER(CGrayNumChar);          // 11
PX_GRAY_RECOGNISER(CGrayGeneralBC);        // 12
PX_GRAY_RECOGNISER(CGrayXingkai);          // 13
PX_GRAY_RECOGNISER(CGrayVLProvince);       // 14
PX_GRAY_RECOGNISER(CGrayVLDigitCapitals);  // 15
PX_GRAY_RECOGNISER(CGrayBCCompany);        // 16
PX_GRAY_RECOGNISER(CGrayVL);               // 17
PX_GRAY_RECOGNISER(CGraySID);              // 18
PX_GRAY_RECOGNISER(CGrayBankNumChar);      // 19
PX_GRAY_RECOGNISER(CGrayJpnBig);           // 21
PX_GRAY_RECOGNISER(CGrayABT);              // 22
PX_GRAY_RECOGNISER(CGrayOCRB);             // 23
PX_GRAY_RECOGNISER(CGrayTW);               // 24
PX_GRAY_RECOGNISER(CGrayKRN);              // 25

#undef PX_GRAY_RECOGNISER

// Sub type 8: never available.
class CGrayID {
public:
    virtual ~CGrayID() = default;
    int GrayIDInit(const char* dir);
    int GrayIDRecogChar(const OCR_REGION& region, OCR_RESULT& result, int filterType);
    int GrayIDFree();
};
