// A camera frame recognised through RecogNV21ImageEx: a 16-byte header
// gives the frame's width and height, the rectangle (which may lie
// outside the frame), the rotation and the kind; then the last
// recognition's fields, units, per-card records, erased area, tilt angle
// and vertical offset are filled from the bytes and every result query
// runs with fuzzed indexes and capacities.
#include <stddef.h>
#include <stdint.h>

#include <cstring>
#include <vector>

#include "engine/Process.h"
#include "template/steps/GeometrySteps.h"

namespace {

using namespace libPelvarodinex;

// Feeds one byte stream first to a camera-frame recognition and then to the result queries. Reads
// past the end give zero, so a short input still runs to the end. After the recognition its result
// lists are overwritten from the stream, so the queries meet filled results whether or not the
// frame was recognised. MainProcess and the static area and angle outlive a run, which is why they
// are refilled for each input and partly reset at the end.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int32_t I32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
        int32_t s;
        std::memcpy(&s, &v, sizeof s);
        return s;
    }
    int16_t I16() { return static_cast<int16_t>(U8() | (U8() << 8)); }
    // Braces make the four reads run in order: left, top, right, bottom.
    tagRECT Rect() { return {I32(), I32(), I32(), I32()}; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Marks the engine as initialised without loading a kernel and installs a single template, kind
// 1015; later calls return at once.
void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    MainProcess.m_bInitialised = true;
    CIDCardTemplate tpl;
    tpl.nMainDocumentID = 1015;
    tpl.nSubID = 1;
    MainProcess.m_vecIDCardTemplates = {{tpl}};
}

CRecogUnit Unit(Bytes& b) {
    CRecogUnit u;
    // Gives -1 to 4, the same range as the fields' nIndex below, so units can belong to a field,
    // to none or to several.
    u.nIndex = b.U8() % 6 - 1;
    u.rcUnit = b.Rect();
    u.strRecogResult = CStdStringW(b.U8() % 5, L'A');
    const int chars = b.U8() % 4;
    for (int i = 0; i < chars; ++i) {
        OCR_RESULT r = {};
        r.rc = b.Rect();
        u.recogInfo.vecResult.push_back(r);
    }
    return u;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Prepare();
    Bytes b(data, size);
    const int width = b.U8() % 48;
    const int height = b.U8() % 48;
    const int left = b.I16(), right = b.I16(), top = b.I16(), bottom = b.I16();
    const int rotation = b.U8() % 5;
    // An odd byte selects the installed kind; otherwise the ID is arbitrary and usually has no
    // template.
    const int mainID = (b.U8() & 1) ? 1015 : b.I32();
    // The remainder keeps the sign, so this gives -3 to 3.
    const int subID = b.I32() % 4;
    // One byte value in eight passes a null frame, and so does an exhausted input, since U8 then
    // returns 0.
    const bool nullFrame = (b.U8() & 7) == 0;
    // NV21 holds a full brightness plane and half as many colour bytes: 46 x 46 needs 3174. The
    // extra byte keeps the vector non-empty when a side is 0.
    std::vector<unsigned char> frame(static_cast<size_t>(width) * height * 3 / 2 + 1);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = b.U8();
    MainProcess.RecogNV21ImageEx(nullFrame ? nullptr : frame.data(), width, height, left, right, top, bottom, rotation,
                                 mainID, subID);

    // The recognition's results, as far as the queries read them.
    CIDCardTemplate& tpl = MainProcess.m_CurTemplate;
    // Clears what the recognition left, so that the counts drawn below are exact.
    tpl.vecOutPutResult.clear();
    tpl.vecRecogUnit.clear();
    tpl.vecRegion.assign(1, CRegion());
    tpl.vecRegion[0].vecLine.assign(1, CLine());
    const int fields = b.U8() % 5;
    for (int i = 0; i < fields; ++i) {
        COutPutResult f;
        f.nIndex = b.U8() % 6 - 1;
        f.rcPosition = b.Rect();
        f.nContentType = b.U8() % 4;
        f.strResult = CStdStringW(b.U8() % 6, L'x');
        tpl.vecOutPutResult.push_back(f);
    }
    const int units = b.U8() % 5;
    for (int i = 0; i < units; ++i) tpl.vecRecogUnit.push_back(Unit(b));
    // The same units go into the flat list and into the region's line, so queries that walk either
    // one see the same data.
    tpl.vecRegion[0].vecLine[0].vecRecogUnit = tpl.vecRecogUnit;
    MainProcess.m_vecRecogResult.clear();
    MainProcess.m_vecRecogUnit.clear();
    MainProcess.m_vecRegionPos.clear();
    // For an even byte the three per-card lists stay empty, and the queries by kind have nothing
    // to find.
    if (b.U8() & 1) {
        RECOGRESULT r;
        r.nMainID = 2;
        r.vecResult.assign(b.U8() % 3, CStdStringW(b.U8() % 5, L'r'));
        // Names are copied from the results, so both lists have the same length, possibly 0.
        r.vecFieldName = r.vecResult;
        MainProcess.m_vecRecogResult.push_back(r);
        RECOGUNIT u;
        u.nMainID = 2;
        u.vecRecogUnit = tpl.vecRecogUnit;
        MainProcess.m_vecRecogUnit.push_back(u);
        REGIONPOS p;
        p.nMainID = 2;
        p.vecOutPutResult = tpl.vecOutPutResult;
        MainProcess.m_vecRegionPos.push_back(p);
    }
    CEraseBlackBorderEx::nArea = b.Rect();
    float angle;
    const int32_t raw = b.I32();
    // Copies raw bits, so the angle can also be NaN or infinite.
    std::memcpy(&angle, &raw, sizeof angle);
    CTiltCorrection::return_angle = angle;
    MainProcess.m_nVerticalOffset = b.I32();
    MainProcess.m_rcHead = b.Rect();
    if (b.U8() & 1) {
        CRawImage head;
        if (head.Init(1 + b.U8() % 8, 1 + b.U8() % 8, 8, 300)) MainProcess.SetHeadImage(head);
    }

    // Remainders of negative numbers are negative: field covers -7 to 7, unit -4 to 4 and
    // character -5 to 5.
    const int field = b.I32() % 8, unit = b.I32() % 5, character = b.I32() % 6;
    // Gives -1 to 6, well below the 16 characters that text really has.
    const int capacity = b.U8() % 8 - 1;
    std::vector<wchar_t> text(16, 0);
    int x[8] = {};
    int length = capacity;
    MainProcess.GetRecogResult(field, text.data(), length);
    length = capacity;
    MainProcess.GetFieldName(field, text.data(), length);
    length = capacity;
    MainProcess.GetIDCardName(text.data(), length);
    MainProcess.GetFieldConf(field);
    MainProcess.GetFieldAttribute(field);
    MainProcess.GetRecogFieldPos(field, x[0], x[1], x[2], x[3]);
    MainProcess.GetSrcRecogFieldPos(field, x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
    MainProcess.GetRecogResultPos(field, character, x[0], x[1], x[2], x[3]);
    MainProcess.GetSrcRecogResultPos(field, character, x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
    int w = b.U8() % 10, h = b.U8() % 10, bits = b.U8() % 10, line = b.U8() % 10;
    // Sized from the height and line length alone; width and depth are drawn separately and may
    // not fit the line.
    std::vector<unsigned char> pixels(static_cast<size_t>(h) * line + 1);
    MainProcess.GetHeadImageData((b.U8() & 1) ? pixels.data() : nullptr, w, h, bits, line);
    MainProcess.GetHeadImagePos(x[0], x[1], x[2], x[3]);
    MainProcess.GetFieldRecogUnitsNum(field);
    MainProcess.GetFieldRecogUnitPos(field, unit, x[0], x[1], x[2], x[3]);
    // No capacity is passed here; the units built above hold at most four letters, and text has
    // room for 16.
    MainProcess.GetFieldRecogUnitResult(field, unit, text.data());
    MainProcess.GetFieldRecogUnitCharsPos(field, unit, character, x[0], x[1], x[2], x[3]);
    // Kind 2 is the main ID of the per-card records filled above, so odd bytes can reach them.
    const int kind = (b.U8() & 1) ? 2 : b.I32();
    length = capacity;
    MainProcess.GetIDCardRecogResult(kind, field, text.data(), length);
    length = capacity;
    MainProcess.GetIDCardRecogFieldName(kind, field, text.data(), length);
    MainProcess.GetIDcardFieldRecogUnitsNum(kind, field);
    MainProcess.GetIDcardFieldRecogUnitResult(kind, field, unit, text.data());
    MainProcess.GetIDcardFieldRecogUnitCharsPos(kind, field, unit, character, x[0], x[1], x[2], x[3]);
    MainProcess.RegionPos4Cloud(kind, field, x[0], x[1], x[2], x[3]);
    bool autoClass = false;
    MainProcess.GetCardInfo(field, text.data(), text.data(), x[0], x[1], autoClass, x[2]);

    // Images and static values would otherwise carry over into the next input.
    MainProcess.ResetImageData(0);
    MainProcess.m_imgHead.Unload();
    CEraseBlackBorderEx::nArea = {0, 0, 0, 0};
    CTiltCorrection::return_angle = 0;
    return 0;
}
