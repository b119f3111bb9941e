#pragma once
// An identity-card front for the camera-frame and model crops: a scripted
// reader of its number row, and the front in slight perspective inside the
// guide (330, 165, 945, 570) of the default frame, its last text row a
// 21-blob number row.
#include <string>

#include "cardfind/IPRecogTesting.h"
#include "support/MeasuresDraw.h"

namespace pxtest {

// The two leftmost boxes of the number band are key characters, the others
// digits.
struct FrontRowReader {
    static int Init(int, int, const char*) { return 0; }
    static int SetParameter(int, int, int, int) { return 0; }
    static int Recog(const OCR_REGION* region, OCR_RESULT* r) {
        const double at = static_cast<double>(region->rc.left) / region->nWidth;
        r->wCode[0] = at < 0.035 ? u'\u516c' : at < 0.08 ? u'\u6c11' : u'1';
        r->wScore[0] = 100;
        r->wScore[1] = 1000;
        return 0;
    }
    static void Install() { IPRecogSetKernelCalls(IPRecogKernelCalls{Init, SetParameter, Recog}); }
};

inline CardQuadScene GuideFrontScene() {
    CardQuadScene scene;
    const double x[4] = {330, 950, 345, 935}, y[4] = {160, 175, 575, 560};  // LT, RT, LB, RB
    for (int i = 0; i < 4; ++i) scene.x[i] = x[i], scene.y[i] = y[i];
    BlobRow number;
    number.x = 20, number.y = 450, number.charWidth = 20, number.charHeight = 30, number.pitch = 38;
    number.codes = std::string(21, '1');
    // Text above the number row gives the clarity gate its centre detail.
    scene.rows = StandardBlobRows();
    scene.rows.back() = number;
    return scene;
}

}  // namespace pxtest
