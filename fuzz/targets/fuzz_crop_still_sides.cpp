// The crop object's side lines and crops over a painted card image with
// fuzzed estimates, line lists, key-line boxes (coordinates within
// +/- 16,000), character height and pre-scale: the three side selections,
// the strip searches, the crop builders, the quadrilateral warps with a
// fuzzed scale, the licence back page, and the key-character maps and the
// card-back rectangle with fuzzed character boxes and scripted codes.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <algorithm>
#include <cstring>
#include <vector>

#include "cardfind/IPRecogTesting.h"
#include "crop/still/CloudGeneral.h"

namespace {

int Coord(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange<int>(-16000, 16000); }

// Most values near the working image, so the searches get past their
// first steps.
int Near(FuzzedDataProvider& in, int extent) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-20, extent + 20) : Coord(in);
}

// Angle and length do not follow from the end points, so the selections see lines whose fields
// disagree.
LIINE_INFO FuzzLine(FuzzedDataProvider& in, int w, int h) {
    LIINE_INFO l{};
    l.x1 = Near(in, w), l.y1 = Near(in, h), l.x2 = Near(in, w), l.y2 = Near(in, h);
    l.angle = in.ConsumeIntegralInRange<int>(-400, 800);
    l.length = in.ConsumeIntegralInRange<int>(-100, 40000);
    l.score = in.ConsumeIntegral<int32_t>();
    return l;
}

std::vector<LIINE_INFO> Lines(FuzzedDataProvider& in, int w, int h) {
    std::vector<LIINE_INFO> v(in.ConsumeIntegralInRange<size_t>(0, 16));
    for (LIINE_INFO& l : v) l = FuzzLine(in, w, h);
    return v;
}

// Nothing orders the sides, so a rectangle can be inverted or lie wholly outside the picture.
tagRECT Rect(FuzzedDataProvider& in, int w, int h) {
    return tagRECT{Near(in, w), Near(in, h), Near(in, w), Near(in, h)};
}

// Scripted recogniser: codes and distances from the fuzz data.
struct Script {
    // The static pointer is how the scripted functions find the fuzz data, because the installed
    // calls carry no context. It is null except while the key-character step runs.
    static FuzzedDataProvider*& Input() {
        static FuzzedDataProvider* in = nullptr;
        return in;
    }
    static int Init(int, int, const char*) { return 0; }
    static int Set(int, int, int, int) { return 0; }
    // Returns 1 when no input is set and for one draw in eight. Exhausted data reads as 0, so the
    // recogniser then refuses every box.
    static int Recog(const OCR_REGION* region, OCR_RESULT* r) {
        FuzzedDataProvider* in = Input();
        if (!in || in->ConsumeIntegralInRange<int>(0, 7) == 0) return 1;
        static const uint16_t kCodes[] = {0x4E2D, 0x534E, 0x4EBA, 0x6C11, 0x5171, 0x548C, 0x56FD, 0x7B7E,
                                          0x53D1, 0x673A, 0x5173, 0x6709, 0x6548, 0x671F, 0x9650, 0x41};
        // The box is copied into the result because the collected characters are later matched as
        // a list without their regions.
        r->rc = region->rc;
        // The upper bound is written by hand for a table of 16 codes and has to change together
        // with it.
        r->wCode[0] = kCodes[in->ConsumeIntegralInRange<size_t>(0, 15)];
        r->wScore[0] = in->ConsumeIntegral<uint16_t>();
        return 0;
    }
};

// Only -5 is checked: it must leave the crop list empty. Other results pass without a test.
void CheckCrops(int result, const std::vector<CRawImage>& crops) {
    if (result == -5 && !crops.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // At the smallest size, 8 by 8, the card still spans columns 1 to 6 and rows 1 to 6, so the
    // fill ranges below never turn negative.
    const int w = in.ConsumeIntegralInRange<int>(8, 240), h = in.ConsumeIntegralInRange<int>(8, 160);
    CCloudGeneral cg;
    cg.m_imgWork.Init(w, h, 8, 300);
    // A light card on a dark ground with a row of dark marks.
    const int cl = w / 8, ct = h / 8, cr = w - w / 6, cb = h - h / 5;
    // Drawn a row at a time: the rows of the card, of the marks, of the ground.
    std::vector<unsigned char> ground(static_cast<size_t>(w), 50), card(ground), marks;
    // At a width of 240 the light part runs from column 30 up to, but not including, 200.
    std::fill(card.begin() + cl, card.begin() + cr, 210);
    marks = card;
    // Dark stripes 5 pixels wide alternate with gaps of 5, counted from the image edge.
    for (int x = cl; x < cr; ++x)
        if ((x / 5) % 2 == 0) marks[static_cast<size_t>(x)] = 30;
    // At a height of 160 the card covers rows 20 to 127 and the marks rows 81 to 85. The ground is
    // tested first, so on very low pictures the marks cannot spill below the card.
    for (int y = 0; y < h; ++y) {
        const std::vector<unsigned char>& row =
            y < ct || y >= cb ? ground : (y > h / 2 && y < h / 2 + 6) ? marks : card;
        std::memcpy(cg.m_imgWork.m_lpRows[y], row.data(), row.size());
    }
    cg.m_imgSrc = cg.m_imgWork;
    // Half the time the work size matches the picture. Otherwise it can be negative or larger than
    // the pixels, which tests the limits the steps apply.
    cg.m_nWorkWidth = in.ConsumeBool() ? w : in.ConsumeIntegralInRange<int>(-2, 400);
    cg.m_nWorkHeight = in.ConsumeBool() ? h : in.ConsumeIntegralInRange<int>(-2, 300);
    cg.m_nDstWidth = in.ConsumeIntegralInRange<int>(-4, 120);
    cg.m_nDstHeight = in.ConsumeIntegralInRange<int>(-4, 80);
    cg.m_fScale = in.ConsumeFloatingPointInRange<float>(-1.0f, 3.0f);
    cg.m_fCharHeight = in.ConsumeFloatingPointInRange<float>(-10.0f, 200.0f);
    cg.m_nBottomLineMinY = Near(in, h);
    cg.m_bDeskewed = in.ConsumeBool();
    cg.m_vecKeyLineRects.resize(in.ConsumeIntegralInRange<size_t>(0, 6));
    for (tagRECT& r : cg.m_vecKeyLineRects) r = Rect(in, w, h);
    CRawImage gray = cg.m_imgWork;

    // The same object serves up to three steps, so a later step also runs on whatever the earlier
    // ones left in it. The loop ends early when the data is used up.
    const int steps = in.ConsumeIntegralInRange<int>(1, 3);
    for (int s = 0; s < steps && in.remaining_bytes() > 0; ++s) {
        std::vector<CRawImage> crops;
        const tagRECT e = Rect(in, w, h);
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
            case 0: {
                std::vector<LIINE_INFO> L = Lines(in, w, h), R = Lines(in, w, h), T = Lines(in, w, h),
                                        B = Lines(in, w, h);
                const bool key = in.ConsumeBool();
                int r;
                switch (in.ConsumeIntegralInRange<int>(0, 2)) {
                    case 0: r = cg.SelectLineIDCard(e, L, R, T, B, crops, key); break;
                    case 1: r = cg.SelectLineTemporaryIDCard(e, L, R, T, B, crops, key); break;
                    default: r = cg.SelectLineDVCard(e, L, R, T, B, crops, key); break;
                }
                // The result is limited to 0 or 1 first, which makes the cast in the next test
                // sound; a 1 then needs at least one crop in the list.
                if (r != 0 && r != 1) __builtin_trap();
                if (static_cast<size_t>(r) > crops.size()) __builtin_trap();
                break;
            }
            case 1: {
                std::vector<LIINE_INFO> T, B, L, R;
                const float zoom = in.ConsumeBool() ? 0.5f : 1.0f;
                // Here the selection gets lines found in the picture instead of drawn ones. The
                // detectors take the lists as top, bottom, left, right, while the selection takes
                // left, right, top, bottom.
                if (in.ConsumeBool()) cg.DetectLineIDCard(e, gray, zoom, T, B, L, R);
                else cg.DetectLineTemporaryIDCard(e, gray, zoom, T, B, L, R);
                cg.SelectLineIDCard(e, L, R, T, B, crops, in.ConsumeBool());
                break;
            }
            case 2: {
                std::vector<LIINE_INFO> L, R, T, B;
                // The step gets its own rectangle because e is const.
                tagRECT page = e;
                const int r = cg.DetectLinePassport(page, 2, gray, 1.0f, L, R, T, B);
                // A result of 1 promises at least one line on every side.
                if (r == 1 && (L.empty() || R.empty() || T.empty() || B.empty())) __builtin_trap();
                break;
            }
            case 3: {
                // An empty list of estimates is possible, and the builders have to cope with it.
                std::vector<tagRECT> estimates(in.ConsumeIntegralInRange<size_t>(0, 3));
                for (tagRECT& r : estimates) r = Rect(in, w, h);
                const int type = in.ConsumeIntegralInRange<int>(0, 6);
                int r;
                switch (in.ConsumeIntegralInRange<int>(0, 2)) {
                    case 0: r = cg.GetIDCardDstRcFast(crops, gray, estimates, type); break;
                    case 1: r = cg.GetTemporaryIDCardDstRcFast(crops, gray, estimates, type); break;
                    default: r = cg.GetDVCardDstRcFast(crops, gray, estimates, type); break;
                }
                CheckCrops(r, crops);
                break;
            }
            case 4: {
                std::vector<FOUR_POINTS> quads(in.ConsumeIntegralInRange<size_t>(0, 2));
                for (FOUR_POINTS& q : quads)
                    for (tagPOINT& p : q.points) p = tagPOINT{Near(in, w), Near(in, h)};
                // The range includes 0 and negative scales. The value is drawn in both cases but
                // only PtProcess receives it.
                const float scale = in.ConsumeFloatingPointInRange<float>(-2.0f, 3.0f);
                CheckCrops(in.ConsumeBool() ? cg.PtProcess(crops, cg.m_imgSrc, quads, scale)
                                            : cg.PtPassPort(crops, cg.m_imgSrc, quads),
                           crops);
                break;
            }
            case 5: {
                std::vector<LIINE_INFO> lines;
                const int r = cg.DetectSideLineSimple(gray, e, lines, in.ConsumeBool() ? 0.5f : 1.0f,
                                                      in.ConsumeIntegralInRange<int>(-1, 2),
                                                      in.ConsumeIntegralInRange<int>(0, 3));
                // A result of 0 must leave the list empty.
                if (r == 0 && !lines.empty()) __builtin_trap();
                break;
            }
            case 6: {
                tagRECT back{};
                // On success the call has to leave the work size equal to the size of the gray
                // image. The earlier values are put back afterwards, so that later steps run with
                // the fuzzed work size again.
                const int savedW = cg.m_nWorkWidth, savedH = cg.m_nWorkHeight;
                if (cg.GetDVCardBackRect(gray, e, back) == 1 &&
                    (cg.m_nWorkWidth != gray.m_nWidth || cg.m_nWorkHeight != gray.m_nHeight))
                    __builtin_trap();
                cg.m_nWorkWidth = savedW, cg.m_nWorkHeight = savedH;
                break;
            }
            default: {
                // Key characters: fuzzed boxes recognised by the script.
                std::vector<libIPLayout::TextLineInfo> lines(in.ConsumeIntegralInRange<size_t>(0, 4));
                // Only the blocks are filled in; the line's own rectangle is not set here.
                for (libIPLayout::TextLineInfo& l : lines) {
                    l.m_vecBlocks.resize(in.ConsumeIntegralInRange<size_t>(0, 8));
                    for (tagRECT& b : l.m_vecBlocks) b = Rect(in, w, h);
                }
                // The reset comes before the scripted calls are installed, and the input pointer
                // is set before anything can ask for a character.
                IPRecogResetState();
                Script::Input() = &in;
                IPRecogSetKernelCalls(IPRecogKernelCalls{Script::Init, Script::Set, Script::Recog});
                tagRECT rc{};
                cg.GetBackRect8Recog(lines, gray, rc);
                std::vector<OCR_RESULT> chars;
                CCloudGeneral::KeyCharMap map;
                // The map is filled before it is used, and the copy made further down starts from
                // the same entries.
                CCloudGeneral::SetMap(map);
                for (const libIPLayout::TextLineInfo& l : lines)
                    for (const tagRECT& b : l.m_vecBlocks) {
                        // The script is called directly here, not through the installed calls.
                        // Refused boxes are left out, so chars can be shorter than the number of
                        // blocks.
                        OCR_REGION region{};
                        region.rc = b;
                        OCR_RESULT r{};
                        if (Script::Recog(&region, &r) == 0) chars.push_back(r);
                    }
                IPRecogResetState();
                Script::Input() = nullptr;
                // The copy gets made-up counts of 0 to 2 and random boxes, so the averages and
                // filters are reached even if no character matches. Assigning entry.first works
                // only while KeyCharMap is a sequence of pairs and not a keyed container.
                CCloudGeneral::KeyCharMap copy = map;
                for (auto& entry : copy) {
                    entry.second = in.ConsumeIntegralInRange<int>(0, 2);
                    entry.first.rc = Rect(in, w, h);
                }
                CCloudGeneral::MatchMapChar(chars, map, 0);
                int mw = 0, mh = 0, mx = 0, my = 0;
                CCloudGeneral::GetMapCharAvg(copy, mw, mh, mx, my);
                // This second copy is taken before FilterKeyWords changes the first, so both
                // filters start from the same entries.
                CCloudGeneral::KeyCharMap dl = copy;
                cg.FilterKeyWords(copy, in.ConsumeIntegralInRange<int>(0, 15));
                bool two = false;
                cg.FilterKeyWordsForDL(dl, in.ConsumeIntegralInRange<int>(0, 15), two);
                break;
            }
        }
    }
    // Resetting here as well covers runs in which no step reached the key-character branch, so
    // every input ends with the global recogniser state reset.
    IPRecogResetState();
    return 0;
}
