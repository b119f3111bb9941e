// Arbitrary bytes as the XML of recognition records ("vecRecogInfo"), each
// converted to pixels of a rendered text line and located on it: the line
// as an 8-bit and as a 1-bit card image, every locate method and repair
// step the record asks for, then the multi-row location of the same record.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "image/core/RawImage.h"
#include "locate/LocateChar.h"
#include "markup/Markup.h"
#include "support/KernalTextRender.h"
#include "template/records/RecogInfo.h"

namespace {

using namespace libPelvarodinex;

struct Card {
    CRawImage grey, binary;
    Card() {
        pxtest::GrayLine line = pxtest::RenderLine(std::string("P<UTOERIKSSON<<ANNA<MARIA"), 22, 6);
        grey.Init(line.width, line.height, 8, 300);
        binary.Init(line.width, line.height, 1, 300);
        for (int y = 0; y < line.height; ++y)
            for (int x = 0; x < line.width; ++x) {
                const unsigned char v = line.pixels[static_cast<size_t>(y) * line.width + x];
                grey.m_lpRows[y][x] = v;
                // A rule under the text gives the line removal work.
                const bool black = v < 128 || (y == line.height - 4 && x > 4 && x < line.width - 4);
                if (black) binary.m_lpRows[y][x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            }
    }
};

const Card& TheCard() {
    static const Card card;
    return card;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 6000) return 0;
    // Named once: every call records its path for removal at exit.
    static const std::string path = pxfuzz::TempPath("-locate.xml");
    if (!pxfuzz::WriteFile(path, data, size)) return 0;
    CMarkup xml;
    if (!xml.Load(path.c_str())) return 0;
    CRecogInfo working;
    std::vector<CRecogInfo> records;
    xml.ResetMainPos();
    working.ReadALLRecogInfo(xml, records);
    const Card& card = TheCard();
    const int w = card.grey.m_nWidth, h = card.grey.m_nHeight;
    size_t k = 0;
    for (CRecogInfo& record : records) {
        if (++k > 2) break;
        CLocateChar locate;
        locate.m_vecImage = {&card.grey, &card.binary};
        locate.Convert(record, w, h);
        // Steps that grow the image past the line are no goal here.
        bool tooBig = false;
        for (const CLocateMethod& m : record.locateInfo.vecLocateMethod) tooBig |= m.vecProcessImage.size() > 4;
        if (tooBig) continue;
        record.locateInfo.rcPosition = tagRECT{0, 0, w, h};
        locate.LocateChar(record, false, (size & 1) != 0);
        CLocateInfo zone = record.locateInfo;
        zone.rcPosition = tagRECT{0, 0, w, h};
        locate.LocateAndClusterChar(zone, (size & 2) != 0);
    }
    return 0;
}
