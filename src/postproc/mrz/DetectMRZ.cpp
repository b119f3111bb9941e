/*
 * Runs two images in step: a working image that is binarised to find lines and characters, and a
 * copy that keeps its gray or colour values for recognition. Process applies the same skew turn
 * and border crop to both, so that boxes measured on the first can be read from the second.
 * Screening shortens the line list and fills the character groups in parallel, and recognition
 * depends on that pairing. The helpers take their image by value, so their conversions do not
 * reach the caller's image.
 */
#include "postproc/mrz/DetectMRZ.h"

#include <stdint.h>

#include <algorithm>
#include <cmath>

#include "image/components/ImageTool.h"
#include "locate/Recog.h"
#include "template/records/KernalInfo.h"
#include "template/records/LocateInfo.h"
#include "template/steps/RotateImage.h"

namespace libPelvarodinex {

namespace {

// 24-bit to gray, then block binarisation; a 1-bit image stays.
void MakeBinary(CRawImage& image) {
    // The second test reads the bit count left by the first step, so a colour image can pass
    // through both.
    if (image.m_nBitCount == 24) image.TrueColorToGray(nullptr, -1);
    if (image.m_nBitCount == 8) image.GrayToBinary(nullptr, 6);
}

bool Black(const CRawImage& image, int x, int y) {
    bool black = false;
    image.GetBincolor(x, y, &black);
    return black;
}

bool DarkRow(const CRawImage& image, int y) {
    int count = 0;
    for (int x = 0; x < image.m_nWidth; ++x) count += Black(image, x, y) ? 1 : 0;
    // Three quarters in whole numbers: a row 10 pixels wide is dark from 10 * 3 / 4 = 7 black
    // pixels.
    return count >= image.m_nWidth * 3 / 4;
}

bool DarkColumn(const CRawImage& image, int x) {
    int count = 0;
    for (int y = 0; y < image.m_nHeight; ++y) count += Black(image, x, y) ? 1 : 0;
    return count >= image.m_nHeight * 3 / 4;
}

bool MrzCharacter(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || c == L'<'; }

}  // namespace

bool CDetectMRZ::sort_X(tagRECT a, tagRECT b) { return a.left < b.left; }

bool CDetectMRZ::TurnsForSkew(float angle) {
    // The sign is dropped so that both directions are corrected. The band is about 1 to 17
    // degrees: -0.05 is turned, 0.01 and 0.5 are left.
    const float a = std::fabs(angle);
    return a >= 0.017f && a <= 0.3f;
}

int CDetectMRZ::CheckMRZDetectMRZ(CStdStr<wchar_t>& text) {
    if (text.IsEmpty()) return -1;
    text.Replace(L'O', L'0');
    return 0;
}

float CDetectMRZ::CalculateSkewDetectMRZ(CRawImage image, float& out) {
    const int w = image.m_nWidth, h = image.m_nHeight;
    CRawImage crop;
    // Leaves the margins out of the measurement: 1000 by 1000 pixels give left 25, top 50, right
    // 975 and bottom 980. The products are formed in 64 bits so that a large size cannot overflow.
    image.Crop(&crop, tagRECT{w / 40, h / 20, static_cast<int32_t>(static_cast<int64_t>(w) * 39 / 40),
                              static_cast<int32_t>(static_cast<int64_t>(h) * 49 / 50)});
    MakeBinary(crop);
    // An angle of 0 lies below the correction band, so an empty crop leads to no turn.
    out = crop.HasPixels() ? static_cast<float>(crop.CalculateSkew()) : 0.0f;
    return out;
}

int CDetectMRZ::CalculateBlackBorderDetectMRZ(CRawImage image, tagRECT& out) {
    MakeBinary(image);
    const int w = image.m_nWidth, h = image.m_nHeight;
    // A side on which no light row or column is found keeps 0, so an entirely dark image gives an
    // empty rectangle.
    out = tagRECT{0, 0, 0, 0};
    for (int y = 0; y < h; ++y)
        if (!DarkRow(image, y)) {
            out.top = y;
            break;
        }
    for (int y = h - 1; y >= 1; --y)
        if (!DarkRow(image, y)) {
            out.bottom = y;
            break;
        }
    for (int x = 0; x < w; ++x)
        if (!DarkColumn(image, x)) {
            out.left = x;
            break;
        }
    for (int x = w - 1; x >= 1; --x)
        if (!DarkColumn(image, x)) {
            out.right = x;
            break;
        }
    return 0;
}

void CDetectMRZ::ScreenWordLineDetectMRZ(CRawImage image, std::vector<tagRECT>& lines,
                                         std::vector<std::vector<tagRECT>>& groups) {
    const int64_t w = image.m_nWidth, h = image.m_nHeight;
    std::vector<tagRECT> kept;
    // Height and area are divisors below, so an empty image ends here with no lines.
    if (w <= 0 || h <= 0) {
        lines.clear();
        return;
    }
    const int64_t area = w * h;
    CImageTool tool;
    for (const tagRECT& line : lines) {
        // Line height has to be 2 to 5.6 percent of the image height. In an image 1000 high, lines
        // of 20 to 56 rows stay and one of 57 gives 570 and is dropped.
        const int64_t perTenThousand = (static_cast<int64_t>(line.bottom) - line.top) * 10000 / h;
        if (perTenThousand < 200 || perTenThousand > 560) continue;
        CRawImage crop;
        image.Crop(&crop, line);
        MakeBinary(crop);
        std::vector<tagRECT> boxes;
        if (crop.HasPixels()) tool.GetConnectedComponentEx(crop, tagRECT{0, 0, 0, 0}, boxes, 1);
        // Left-to-right order is needed twice: the gaps are measured to the following box, and
        // recognition appends characters in this order.
        std::stable_sort(boxes.begin(), boxes.end(), sort_X);
        std::vector<tagRECT> chars;
        int64_t widthSum = 0, gapSum = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const tagRECT& b = boxes[i];
            const int64_t bw = static_cast<int64_t>(b.right) - b.left;
            // A character covers 2 to 11 ten-thousandths of the image. In 1000 by 600 pixels a 12
            // by 20 box gives 240 * 10000 / 600000 = 4 and stays; specks and merged blobs fall
            // outside.
            const int64_t share = bw * (static_cast<int64_t>(b.bottom) - b.top) * 10000 / area;
            if (share < 2 || share > 11) continue;
            chars.push_back(b);
            widthSum += bw;
            // The gap runs to the next box in sorted order, whether or not that one passes the
            // size test, and is negative when the two overlap.
            if (i + 1 < boxes.size()) gapSum += static_cast<int64_t>(boxes[i + 1].left) - b.right;
        }
        const int64_t n = static_cast<int64_t>(chars.size());
        // The floors of 1 avoid dividing by zero for a line with no or one character; the count
        // test below then rejects it.
        const double meanWidth = static_cast<double>(widthSum) / static_cast<double>(std::max<int64_t>(n, 1));
        const double meanGap = static_cast<double>(gapSum) / static_cast<double>(std::max<int64_t>(n - 1, 1));
        if (meanGap <= 2 * meanWidth && n >= 25 && n <= 55) {
            kept.push_back(line);
            // Pushed together with the line, so that the group at an index belongs to the line at
            // that index.
            groups.push_back(chars);
        }
    }
    lines.swap(kept);
}

int CDetectMRZ::RecogMRZDetectMRZ(CRawImage image, const std::vector<tagRECT>& lines,
                                  const std::vector<std::vector<tagRECT>>& groups, CStdStr<wchar_t>& text) {
    // Groups are indexed by line number below, so unequal lists would read past the end.
    if (groups.size() != lines.size()) return -1;
    if (image.m_nBitCount == 24) image.TrueColorToGray(nullptr, -1);
    else if (image.m_nBitCount == 1) image.BinToGray(nullptr);
    CKernalInfo kernel;
    kernel.kernalMainType = 1;
    kernel.nKernalSubType = 6;
    kernel.nFilterType = 0;
    kernel.nFillingMethod = 1;
    kernel.nRecogType = 1;
    kernel.nRecogImgeType = 0;
    CRecog recog;
    recog.SetRecogParameter(kernel);
    const int64_t w = image.m_nWidth, h = image.m_nHeight;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (l > 0) text += L"\r\n";
        const tagRECT& line = lines[l];
        for (const tagRECT& c : groups[l]) {
            tagRECT box;
            // Character boxes are relative to their line, so the line's origin is added and the
            // result is held inside the image: 10 in a line starting at 40 becomes 50.
            box.left = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(c.left) + line.left, 0));
            box.top = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(c.top) + line.top, 0));
            box.right = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(c.right) + line.left, w));
            box.bottom = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(c.bottom) + line.top, h));
            OCR_RESULT result = {};
            recog.RecogCharEx(&image, result, box);
            // The first of the ten candidates within the zone's alphabet wins; if none fits, the
            // top candidate is kept, so each box still yields one character.
            wchar_t ch = static_cast<wchar_t>(result.wCode[0]);
            for (int k = 0; k < 10; ++k)
                if (MrzCharacter(static_cast<wchar_t>(result.wCode[k]))) {
                    ch = static_cast<wchar_t>(result.wCode[k]);
                    break;
                }
            text += ch;
        }
    }
    return 0;
}

int CDetectMRZ::Process(unsigned char** rows, int width, int height, int bitCount, wchar_t* text, int& length) {
    if (width < 1 || height < 1 || !rows || (bitCount != 1 && bitCount != 8 && bitCount != 24)) return 0;
    // 1. Working image and an untouched copy for recognition.
    CRawImage work;
    if (!work.Init(width, height, bitCount, 300)) return 0;
    // Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, and (240 + 31) /
    // 32 * 4 = 32 bytes. Each source row has to be that long.
    const int64_t rowBytes = (static_cast<int64_t>(width) * bitCount + 31) / 32 * 4;
    for (int y = 0; y < height; ++y) {
        if (!rows[y]) return 0;
        std::copy(rows[y], rows[y] + rowBytes, work.m_lpRows[y]);
    }
    // Taken before any processing, so recognition does not depend on the binarised pixels.
    CRawImage recogImage(work);
    // 2. Skew.
    float angle = 0;
    CalculateSkewDetectMRZ(work, angle);
    if (TurnsForSkew(angle)) {
        work.RotateEx(nullptr, 0, angle, 1, 1, 1);
        recogImage.RotateEx(nullptr, 0, angle, 1, 1, 1);
    }
    // 3. Orientation.
    const int code = CRotateImage().AutoRotate(work, 3);
    if (code > 0) {
        CRawImage turned;
        recogImage.Rotate(&turned, static_cast<unsigned long>(code), 0.0);
        recogImage = turned;
    }
    // 4. Dark border.
    tagRECT border;
    CalculateBlackBorderDetectMRZ(work, border);
    CRawImage cropped;
    work.Crop(&cropped, border);
    work = cropped;
    // The same border cuts both images; otherwise the line boxes would be offset in the
    // recognition copy.
    recogImage.Crop(&cropped, border);
    recogImage = cropped;
    // 5. Components grouped into word lines.
    MakeBinary(work);
    CImageTool tool;
    std::vector<tagRECT> boxes, lines;
    if (work.HasPixels()) {
        tool.GetConnectedComponentEx(work, tagRECT{0, 0, work.m_nWidth, work.m_nHeight}, boxes, 0);
        tool.CalWordLinePos(work, boxes, lines);
    }
    // 6. Screening.
    std::vector<std::vector<tagRECT>> groups;
    ScreenWordLineDetectMRZ(work, lines, groups);
    // 7. Exactly two lines are read.
    if (lines.size() != 2) return 0;
    CStdStr<wchar_t> mrz;
    // The screening started from an empty group list, so both lists hold two items here and the
    // size check passes.
    RecogMRZDetectMRZ(recogImage, lines, groups, mrz);
    CheckMRZDetectMRZ(mrz);
    const int capacity = length;
    // The count includes the CR LF between the lines: 30 and 30 characters give 62, and the ending
    // zero needs one more place.
    length = mrz.GetLength();
    if (capacity < length || !text) return -1;
    std::copy(mrz.begin(), mrz.end(), text);
    text[length] = 0;
    return 1;
}

}  // namespace libPelvarodinex
