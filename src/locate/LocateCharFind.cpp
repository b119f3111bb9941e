// Line location: the driver over images and locate methods, projection
// location, the ruling line under the text, slant correction and the
// bridges to form-line removal.
#include <algorithm>
#include <cmath>
#include <string>

#include "locate/Inpaint.h"
#include "locate/LocateBoxes.h"
#include "locate/LocateChar.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

using locbox::H;
using locbox::W;

namespace {

std::vector<LIGHTTYPE> Types(const std::vector<int32_t>& list) {
    std::vector<LIGHTTYPE> types;
    for (int32_t t : list) types.push_back(static_cast<LIGHTTYPE>(t));
    return types;
}

// The landed component search answers inclusive boxes counted from 1.
void ToCropPixels(std::vector<tagRECT>& boxes) {
    // All four edges move by one, so sizes stay the same: a box from 1 to 10 becomes 0 to 9. Run
    // it once per search, since a second pass would shift the boxes again.
    for (tagRECT& b : boxes) {
        --b.left;
        --b.top;
        --b.right;
        --b.bottom;
    }
}

// With nNumType 0 the two numbers are a range, and a maximum of -1 leaves it open at the top.
// Otherwise they are two exact counts: 15 and 18 then accept 15 or 18 boxes but not 16.
bool CountPasses(const CLocateInfo& L, int n) {
    if (L.nNumType == 0) return n >= L.nMinElementNum && (L.nMaxElementNum == -1 || n <= L.nMaxElementNum);
    return n == L.nMinElementNum || n == L.nMaxElementNum;
}

}  // namespace

// Runs a method's steps on the working image: 8-bit results go to the grey
// image, 1-bit ones (after optional form-line removal) to the binary one.
static void RunMethodSteps(CLocateChar& self, CLocateMethod& m, CRecogInfo& info, int light, bool inpaintGrey) {
    CLocateInfo& L = info.locateInfo;
    for (CProcessImage& step : m.vecProcessImage) {
        step.ProcessImage(L.imgWork);
        // The light type is stamped again after the step so that the grey and binary copies carry
        // it; LocateChar later compares it on the grey image.
        L.imgWork.m_nLightType = light;
        // The last 8-bit result wins. A grey step has to come before the 1-bit step, because line
        // removal reads info.imgGray together with the binary image.
        if (L.imgWork.m_nBitCount == 8) {
            info.imgGray = L.imgWork;
        } else if (L.imgWork.m_nBitCount == 1) {
            // In this mode a non-zero setting may rewrite both the grey and the binary image. In
            // the other mode only a positive setting counts; it is passed on as the removal mode
            // and only the binary image changes.
            if (inpaintGrey) {
                if (L.bInpaintLine != 0) self.EraseLine(info.imgGray, L.imgWork, false);
            } else if (L.bInpaintLine > 0) {
                self.EraseLineInBinImage(info.imgGray, L.imgWork, L.bInpaintLine, true);
            }
            info.imgBinary = L.imgWork;
        }
    }
}

// Tries each wanted light image with each method until a box count passes, and answers 0. If no
// image gives enough boxes it answers 3. An image that ends with too many boxes is trimmed and
// accepted.
int CLocateChar::LocateChar(CRecogInfo& info, bool flag, bool strict) {
    CStaticTime scope(std::string("CLocateChar::LocateChar"));
    m_bLocateFlag = flag;
    CLocateInfo& L = info.locateInfo;
    // A copy, because processSmallAngle may replace L.rcPosition while later crops here still need
    // the original field.
    const tagRECT R = L.rcPosition;
    // An empty field returns before anything is cleared, so earlier boxes and results stay, unlike
    // the case without methods below.
    if (R.left == R.right || R.top == R.bottom) return 3;
    if (L.vecLocateMethod.empty()) {
        L.vecLocateRect.clear();
        info.vecResult.clear();
        return 3;
    }
    std::vector<LIGHTTYPE> types = Types(L.vecImageLightType);
    std::vector<int> indexes;
    GetProcessImageIndex(types, indexes);
    // Holds the index of the method that succeeded, and -1 while none has.
    int success = -1;
    for (int index : indexes) {
        const CRawImage* source = m_vecImage[static_cast<size_t>(index)];
        if (!source) continue;
        // Only cropped from, which leaves an image as it is: a page laid out
        // as Init lays it out is read in place, others through a copy (a
        // copy lays their rows out anew).
        CRawImage copy;
        CRawImage* image = const_cast<CRawImage*>(source);
        if (!source->HasInitLayout()) {
            copy = *source;
            image = &copy;
        }
        bool lineFound = false;
        tagRECT found = R;
        // Only the searched height follows the ruling line. The crop below still covers the whole
        // field, so box coordinates keep the same origin whether or not a line was found.
        if (info.bDetectLine) lineFound = DetectLinePos(*image, R, found, 6) == 1;
        CRawImage crop;
        image->Crop(&crop, R);
        const int light = image->m_nLightType;
        for (size_t mi = 0; mi < L.vecLocateMethod.size() && success < 0; ++mi) {
            CLocateMethod& m = L.vecLocateMethod[mi];
            // The steps change the working image in place, so each method has to start from the
            // untouched crop.
            L.imgWork = crop;
            RunMethodSteps(*this, m, info, light, false);
            // Slant correction for an earlier method may have moved this rectangle, so it is set
            // back before the next one runs.
            info.rcPosition = R;
            const int method = m.nLocateMethod;
            // Method 4 runs no search of its own: it takes the latest binary image and passes the
            // boxes already in L.vecLocateRect on to filtering and merging.
            if (method == 4) L.imgWork = info.imgBinary;
            // Method 0 hands the field to the recogniser with a copy of the kernel settings, and
            // skips the box search, the point filter and the merging.
            if (method == 0) {
                CKernalInfo k = m.kernalInfo;
                if (m_recog.RecogRegion(info, k) == 0) info.vecResult.clear();
            } else if (method == 1 || method == 2 || method == 4) {
                // With a ruling line the search stops at the height found above it, so the line
                // itself does not join the characters into one component.
                const int w = lineFound ? W(found) : L.imgWork.m_nWidth;
                const int h = lineFound ? H(found) : L.imgWork.m_nHeight;
                if (!L.imgWork.HasPixels() || !L.imgWork.Is1Bit()) continue;
                if (method == 1) {
                    m_imageTool.GetConnectedComponent(L, L.imgWork, tagRECT{0, 0, w, h}, false, 1);
                    ToCropPixels(L.vecLocateRect);
                    // The limit is four times the wanted maximum but at least 140: a maximum of 50
                    // allows 200 boxes, while 20 or the open value -1 allows 140. Beyond it the
                    // boxes are dropped and the next method is tried.
                    const int64_t limit = std::max<int64_t>(4 * static_cast<int64_t>(L.nMaxElementNum), 140);
                    if (static_cast<int64_t>(L.vecLocateRect.size()) > limit) {
                        L.vecLocateRect.clear();
                        continue;
                    }
                } else if (method == 2) {
                    LocateCharByProject(L, L.imgWork, tagRECT{0, 0, w - 1, h - 1});
                }
                if (info.bIgnorePoint) {
                    int wp = info.nMaxPointWidth, hp = info.nMaxPointHeight;
                    // With bConfirmParams set, a point may be at most 5 by 5 pixels, however large
                    // the converted limits are.
                    if (info.bConfirmParams) {
                        wp = std::min(wp, 5);
                        hp = std::min(hp, 5);
                    }
                    // Walks from the back so that an erase does not move boxes still to be
                    // visited. A box goes only if both its width and its height are within the
                    // limits, so a thin tall stroke stays.
                    for (size_t b = L.vecLocateRect.size(); b-- > 0;) {
                        const tagRECT& r = L.vecLocateRect[b];
                        if (W(r) <= wp && H(r) <= hp) L.vecLocateRect.erase(L.vecLocateRect.begin() + static_cast<long>(b));
                    }
                }
                // A zero answer skips the character processing and the count check for this
                // method.
                if (MergeAndSpliteChar(L.imgWork, info) == 0) continue;
            } else {
                continue;
            }
            ProcessCharInfo(L.imgWork, info, strict);
            // The search region ended above the ruling line, which can cut the feet of characters,
            // so four rows are given back. The last image row is the limit: in a crop 40 high, a
            // bottom of 37 becomes 39.
            if (lineFound)
                for (tagRECT& b : L.vecLocateRect) b.bottom = std::min(b.bottom + 4, L.imgWork.m_nHeight - 1);
            // Gets the whole page, not the crop, because a slanted line may run out of the field.
            // It comes before the count check since it can change the boxes, and the method index
            // lets it repeat the same steps.
            processSmallAngle(CRawImage(*source), info, static_cast<int>(mi));
            if (CountPasses(L, static_cast<int>(L.vecLocateRect.size()))) success = static_cast<int>(mi);
        }
        if (success >= 0) break;
        const int n = static_cast<int>(L.vecLocateRect.size());
        // Reached when no method passed on this image. Surplus boxes are cut from the start or the
        // end as bEraseStart says: 20 boxes with a maximum of 18 lose two.
        if (L.nMaxElementNum != -1 && n > L.nMaxElementNum) {
            const int cut = n - std::max(L.nMaxElementNum, 0);
            const bool cutIndexes = !info.vecKernalIndex.empty();
            if (L.bEraseStart) {
                L.vecLocateRect.erase(L.vecLocateRect.begin(), L.vecLocateRect.begin() + cut);
                if (cutIndexes) {
                    // The kernel indexes run parallel to the boxes and must lose the same entries.
                    // The list may be shorter than the cut, hence the minimum.
                    const size_t k = std::min(static_cast<size_t>(cut), info.vecKernalIndex.size());
                    info.vecKernalIndex.erase(info.vecKernalIndex.begin(), info.vecKernalIndex.begin() + static_cast<long>(k));
                }
            } else {
                L.vecLocateRect.resize(static_cast<size_t>(n - cut));
                if (cutIndexes && info.vecKernalIndex.size() > static_cast<size_t>(n - cut))
                    info.vecKernalIndex.resize(static_cast<size_t>(n - cut));
            }
            // The method that ran last left these boxes.
            success = static_cast<int>(L.vecLocateMethod.size()) - 1;
            break;
        }
        // Too few boxes, or a count between two exact ones, ends this image. Clearing keeps its
        // leftovers out of the next image's search.
        L.vecLocateRect.clear();
        info.vecResult.clear();
        info.vecKernalIndex.clear();
    }
    if (success < 0) return 3;
    // The text may have been located under one light while info asks for another. In that case the
    // grey image is made again from the page with the wanted light, using the successful method's
    // steps.
    if (!info.vecImageLightType.empty()) {
        std::vector<LIGHTTYPE> own = Types(info.vecImageLightType);
        std::vector<int> ownIndexes;
        GetProcessImageIndex(own, ownIndexes);
        const CRawImage* first = ownIndexes.empty() ? nullptr : m_vecImage[static_cast<size_t>(ownIndexes[0])];
        if (first && first->m_nLightType != info.imgGray.m_nLightType) {
            const int wanted = first->m_nLightType;
            CLocateMethod& m = L.vecLocateMethod[static_cast<size_t>(success)];
            for (const CRawImage* image : m_vecImage) {
                if (!image || image->m_nLightType != wanted) continue;
                CRawImage crop;
                CRawImage source(*image);
                source.Crop(&crop, R);
                for (CProcessImage& step : m.vecProcessImage) {
                    step.ProcessImage(crop);
                    // Stops at the first 8-bit result, before a later step can turn the crop into
                    // a binary image.
                    if (crop.m_nBitCount == 8) {
                        info.imgGray = crop;
                        break;
                    }
                }
            }
        }
    }
    return 0;
}

// Answers 0 once clustering accepts the boxes, 1 when a search finds fewer than the minimum, and 3
// when there is nothing left to try. Too few boxes end the whole search at once; only a refused
// clustering or an unusable method moves on to the next one.
int CLocateChar::LocateAndClusterChar(CLocateInfo& L, const bool& noSort) {
    if (L.vecLocateMethod.empty()) {
        L.vecLocateRect.clear();
        return 3;
    }
    std::vector<LIGHTTYPE> types = Types(L.vecImageLightType);
    std::vector<int> indexes;
    GetProcessImageIndex(types, indexes);
    for (int index : indexes) {
        const CRawImage* source = m_vecImage[static_cast<size_t>(index)];
        if (!source) continue;
        for (CLocateMethod& m : L.vecLocateMethod) {
            CRawImage image(*source);
            image.Crop(&L.imgWork, L.rcPosition);
            for (CProcessImage& step : m.vecProcessImage) step.ProcessImage(L.imgWork);
            if ((m.nLocateMethod != 1 && m.nLocateMethod != 2) || !L.imgWork.HasPixels() || !L.imgWork.Is1Bit())
                continue;
            const tagRECT region{0, 0, L.imgWork.m_nWidth, L.imgWork.m_nHeight};
            if (m.nLocateMethod == 1) {
                m_imageTool.GetConnectedComponent(L, L.imgWork, region, noSort, 1);
                ToCropPixels(L.vecLocateRect);
            } else {
                LocateCharByProject(L, L.imgWork, region);
            }
            if (static_cast<int>(L.vecLocateRect.size()) < L.nMinElementNum) {
                L.vecLocateRect.clear();
                return 1;
            }
            if (ClusterMRZChar(L) == 1) return 0;
        }
    }
    return 3;
}

// Turns sizes given in ten-thousandths of the page into pixels: 50 at a width of 1200 becomes 6.
// The values are overwritten, so a second call would scale them again. The product is 64-bit to
// avoid overflow.
int CLocateChar::Convert(CRecogInfo& info, int width, int height) {
    info.nMaxPointWidth = static_cast<int32_t>(static_cast<int64_t>(info.nMaxPointWidth) * width / 10000);
    info.nMaxPointHeight = static_cast<int32_t>(static_cast<int64_t>(info.nMaxPointHeight) * height / 10000);
    info.locateInfo.Convert(width, height);
    return 1;
}

// Finds characters from column sums, then trims or splits each column by row sums. Answers 0 when
// at least nMinElementNum boxes remain.
int CLocateChar::LocateCharByProject(CLocateInfo& L, CRawImage& image, tagRECT region) {
    if (!image.HasPixels() || !image.Is1Bit()) return 1;
    // The clamps bring the region inside the image and keep left from passing right, so the width
    // below cannot be negative.
    region.right = std::min(region.right, image.m_nWidth);
    region.bottom = std::min(region.bottom, image.m_nHeight);
    region.left = std::min(region.left, region.right);
    region.top = std::min(region.top, region.bottom);
    const int n = region.right - region.left;
    if (n <= 0 || region.left < 0) return 1;
    std::vector<PROJINFO> proj(static_cast<size_t>(n), PROJINFO{0, 0, 0});
    m_imageTool.VGetProjInfo(image.m_lpRows, image.m_nWidth, image.m_nHeight, proj.data(), &region);
    int64_t sum = 0;
    int counted = 0;
    // Columns with five or fewer pixels are left out, so that gaps and specks do not pull the
    // average down.
    for (const PROJINFO& p : proj)
        if (p.nCount > 5) {
            sum += p.nCount;
            ++counted;
        }
    if (counted == 0) return 1;
    const int f = static_cast<int>(sum / counted);
    // An average of seven or less is too faint to tell characters from gaps.
    if (f <= 7) return 1;
    int first = -1;
    for (int i = 0; i < n; ++i) {
        // A column belongs to a character from half the average up: with an average of 20, that is
        // 10 pixels.
        const bool ink = proj[static_cast<size_t>(i)].nCount >= 0.5 * f;
        // A run ends at a gap or at the last column, where i - 1 is taken as its end in both
        // cases. It needs three columns: 4 to 6 is kept, 4 to 5 is dropped.
        if (first >= 0 && (!ink || i == n - 1)) {
            const int last = i - 1;
            if (last - first > 1)
                L.vecLocateRect.push_back(
                    tagRECT{region.left + first, region.top, region.left + last, region.bottom});
            first = -1;
        } else if (first < 0 && ink && i != n - 1) {
            first = i;
        }
    }
    std::vector<tagRECT> refined, bands;
    // A column may give no band, one or several, so the number of boxes can fall or rise here.
    for (const tagRECT& box : L.vecLocateRect) {
        ConfirmCharPosByProject(box, image, bands);
        refined.insert(refined.end(), bands.begin(), bands.end());
    }
    // The refined boxes replace the columns only if there are enough of them; otherwise the
    // full-height columns stay in the list.
    if (static_cast<int>(refined.size()) >= L.nMinElementNum) {
        L.vecLocateRect = refined;
        return 0;
    }
    return 1;
}

// Cuts one column into bands of rows. Early exits leave out empty, which makes the caller drop
// that column.
int CLocateChar::ConfirmCharPosByProject(const tagRECT& box, CRawImage& image, std::vector<tagRECT>& out) {
    out.clear();
    if (!image.HasPixels() || !image.Is1Bit()) return 1;
    const int boxHeight = H(box);
    if (boxHeight <= 0) return 1;
    CRawImage crop;
    if (!image.Crop(&crop, box) || !crop.HasPixels()) return 1;
    const int rows = crop.m_nHeight;
    std::vector<PROJINFO> proj(static_cast<size_t>(rows), PROJINFO{0, 0, 0});
    tagRECT all{0, 0, crop.m_nWidth, rows};
    m_imageTool.HGetProjInfo(crop, proj.data(), &all);
    int64_t sum = 0;
    for (const PROJINFO& p : proj) sum += p.nCount;
    const int e = static_cast<int>(sum / boxHeight);
    if (e <= 1) return 1;
    int first = -1;
    for (int i = 0; i < rows; ++i) {
        // The threshold is 0.6 of the average row: with an average of 10, a row needs 6 pixels.
        const bool ink = proj[static_cast<size_t>(i)].nCount >= 0.6 * e;
        if (first >= 0 && (!ink || i == rows - 1)) {
            const int last = i - 1;
            // Rows were counted from the top of the crop, so box.top is added to get back to image
            // coordinates. A single row is no band.
            if (last > first) out.push_back(tagRECT{box.left, box.top + first, box.right, box.top + last});
            first = -1;
        } else if (first < 0 && ink && i != rows - 1) {
            first = i;
        }
    }
    return 0;
}

// Looks for a ruling line among the connected components of the field. On 1, out ends lift pixels
// above the bottom of that line; on 0, out equals the given field.
int CLocateChar::DetectLinePos(CRawImage& image, tagRECT line, tagRECT& out, int lift) {
    CRawImage crop;
    out = line;
    if (!image.Crop(&crop, line) || !crop.HasPixels()) return 0;
    // The two conversions build on each other: colour becomes grey, and grey then becomes binary.
    if (crop.m_nBitCount == 24) crop.TrueColorToGray(nullptr, 0);
    if (crop.m_nBitCount == 8) crop.GrayToBinary(nullptr, 6);
    if (!crop.Is1Bit()) return 0;
    std::vector<tagRECT> boxes(100);
    int count = 100;
    // The array holds 100 boxes, so a larger count is refused. A count of zero must stop here too,
    // because the average below divides by it.
    if (!crop.GetConnectedComponent(10, boxes.data(), count) || count <= 0 || count > 100) return 0;
    int widest = 0;
    int64_t heights = 0;
    for (int i = 0; i < count; ++i) {
        heights += H(boxes[static_cast<size_t>(i)]);
        if (W(boxes[static_cast<size_t>(i)]) > W(boxes[static_cast<size_t>(widest)])) widest = i;
    }
    const tagRECT c = boxes[static_cast<size_t>(widest)];
    const int64_t hm = heights / count;
    int above = 0;
    for (int i = 0; i < count; ++i)
        if (boxes[static_cast<size_t>(i)].bottom <= c.bottom + 5) ++above;
    // The widest component counts as the line if it is wider than a third of the field, at least
    // of average height, and more than 80 percent of the boxes end no lower than 5 pixels below
    // it. Of 20 boxes, that takes 17.
    if (W(c) > W(line) / 3 && H(c) >= hm && above * 10 > count * 8) {
        // The component is relative to the crop, so line.top is added: top 100, bottom 44 and lift
        // 6 give 138. The maximum keeps the field from turning upside down.
        out.bottom = std::max(line.top, line.top + c.bottom - lift);
        return 1;
    }
    return 0;
}

// Least-squares line through the centres of the box tops or bottoms. Answers 0 for fewer than
// three boxes or when the points coincide, leaving the outputs untouched.
int CLocateChar::makeLine(std::vector<tagRECT>& boxes, int useBottom, float& isYOfX, float& intercept,
                          float& slope) {
    if (boxes.size() < 3) return 0;
    // 64-bit sums: card coordinates of a long line overflow 32 bits.
    int64_t n = 0, sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
    for (const tagRECT& b : boxes) {
        const int64_t x = (static_cast<int64_t>(b.left) + b.right) / 2;
        const int64_t y = useBottom ? b.bottom : b.top;
        ++n;
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    const int64_t num = n * sxy - sx * sy;
    const int64_t dx = n * sxx - sx * sx;
    const int64_t dy = n * syy - sy * sy;
    // For the points (10,5), (20,6) and (30,7), num is 60 and dx is 600, which gives slope 0.1 and
    // intercept 4.
    if (dx != 0) {
        slope = static_cast<float>(num) / static_cast<float>(dx);
        intercept = (static_cast<float>(sy) - slope * static_cast<float>(sx)) / static_cast<float>(n);
        isYOfX = 1;
        return 1;
    }
    // Here the centres share one x, so num is zero as well: the slope is 0 and the intercept is
    // minus that x.
    if (dy != 0) {
        slope = static_cast<float>(num) / static_cast<float>(dy);
        intercept = -(static_cast<float>(sx) - slope * static_cast<float>(sy)) / static_cast<float>(n);
        isYOfX = 0;
        return 1;
    }
    return 0;
}

// Follows a slightly slanted line by fitting it, extending the boxes along it and cutting a taller
// field from the page. Answers 1 only when the field was replaced; the earlier exits leave the
// boxes as they were.
int CLocateChar::processSmallAngle(CRawImage image, CRecogInfo& info, int method) {
    CLocateInfo& L = info.locateInfo;
    std::vector<tagRECT>& boxes = L.vecLocateRect;
    if (!L.bAngleCorrection || boxes.size() < 5) return 0;
    if (method < 0 || static_cast<size_t>(method) >= L.vecLocateMethod.size()) return 0;
    const tagRECT R = info.rcPosition;
    std::vector<tagRECT> A, S;
    int down = 0, up = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        tagRECT a = boxes[i];
        // Boxes are relative to the field. Page coordinates are needed because the corrected boxes
        // may reach outside it.
        a.left += R.left;
        a.right += R.left;
        a.top += R.top;
        a.bottom += R.top;
        A.push_back(a);
        if (i == 0) {
            S.push_back(a);
            continue;
        }
        // The comparison is with the previous box in A, even if that one was left out of the fit,
        // so the indexes stay in step with boxes.
        const tagRECT& p = A[i - 1];
        const int dt = a.top - p.top, db = a.bottom - p.bottom;
        down += (dt > 0) + (db > 0);
        up += (dt < 0) + (db < 0);
        const bool opposite = (dt > 0 && db < 0) || (dt < 0 && db > 0);
        // A box helps the fit only if it moved against its neighbour. Edges that move in opposite
        // directions show a different character height, not slant, and are left out.
        if (!opposite && !(dt == 0 && db == 0)) S.push_back(a);
    }
    const bool rises = up > down;
    if (S.size() < 5) return 0;
    float isYOfX = 0, intercept = 0, slope = 0;
    // Rising text is fitted along the bottoms, other text along the tops, since the opposite edge
    // is the one the field may have cut. Below one pixel in a hundred the slant is ignored.
    if (!makeLine(S, rises ? 1 : 0, isYOfX, intercept, slope) || std::fabs(slope) < 0.01f) return 0;
    const int n = static_cast<int>(A.size());
    int64_t heightSum = 0;
    for (const tagRECT& a : A) heightSum += H(a);
    const int hm = std::max(static_cast<int>(heightSum / n), 18);
    int64_t tallSum = 0;
    int tall = 0;
    // A typical full height comes from those of the first five boxes that are taller than the
    // average, which itself counts as at least 18. Without such a box there is no correction.
    for (int i = 0; i < std::min(5, n); ++i)
        if (H(A[static_cast<size_t>(i)]) > hm) {
            tallSum += H(A[static_cast<size_t>(i)]);
            ++tall;
        }
    if (tall == 0) return 0;
    const int hc = static_cast<int>(tallSum / tall);
    auto lineAt = [&](const tagRECT& b) {
        const int cx = static_cast<int>((static_cast<int64_t>(b.left) + b.right) / 2);
        return static_cast<int>(intercept + slope * static_cast<float>(cx));
    };
    int64_t gSum = 0;
    const int gCount = std::min(3, n);
    for (int i = 0; i < gCount; ++i) gSum += lineAt(A[static_cast<size_t>(i)]);
    // Mean height of the fitted line over the first three boxes: the reference from which later
    // boxes have drifted.
    const int G = static_cast<int>(gSum / gCount);
    int minTop = R.top, maxBottom = R.bottom;
    // The first four boxes keep their place. The previous box's corrected height feeds the next
    // one, so the order matters.
    for (int k = 4; k < n; ++k) {
        tagRECT& b = A[static_cast<size_t>(k)];
        const int y = lineAt(b);
        const int hp = std::max(H(A[static_cast<size_t>(k - 1)]), hc);
        if (rises) {
            // A box that touches the field's top edge and is too short was cut off, so its top
            // moves up by the drift, but at most one full height above the line. With top 100, y
            // 112, G 120 and height 24, it becomes max(92, 88), which is 92.
            if (b.top <= R.top + 1 && std::min(y, b.bottom) - b.top < hp) b.top = std::max(b.top + y - G, y - hp);
            b.bottom = std::min(y, b.bottom);
            minTop = std::min(minTop, b.top);
        } else {
            // The mirror case for falling text: the bottom is extended downwards, and the top is
            // then held at the line.
            if (b.bottom >= R.bottom - 1 && b.bottom - std::max(b.top, y) < hp)
                b.bottom = std::min(y + hp, y + b.bottom - G);
            b.top = std::max(b.top, y);
            maxBottom = std::max(maxBottom, b.bottom);
        }
    }
    tagRECT line = R;
    if (rises)
        line.top = std::max(minTop, 0);
    else
        line.bottom = std::min(maxBottom, image.m_nHeight - 1);
    if (!image.Crop(&L.imgWork, line)) return 0;
    // Grey and binary images must cover the new field as the boxes will, so the same steps run
    // again on the larger crop.
    RunMethodSteps(*this, L.vecLocateMethod[static_cast<size_t>(method)], info, image.m_nLightType, true);
    info.rcPosition = line;
    L.rcPosition = line;
    const int newHeight = H(line);
    for (int k = 0; k < n; ++k) {
        tagRECT& b = boxes[static_cast<size_t>(k)];
        // Back to field coordinates, now counted from the new top: if it moved from 100 to 92, an
        // unmoved box shifts down by 8. Left and right need no change, because the field grew only
        // in height.
        b.top = std::max(A[static_cast<size_t>(k)].top - line.top, 0);
        b.bottom = std::min(std::max(A[static_cast<size_t>(k)].bottom - line.top, 0), newHeight);
    }
    ConfirmMergeResult(L.imgWork, info);
    return 1;
}

// Replaces only the binary image. Missing pixels, a wrong depth or different sizes answer 0 and
// change nothing.
int CLocateChar::EraseLineInBinImage(CRawImage& gray, CRawImage& binary, int mode, bool flag) {
    if (!gray.HasPixels() || !binary.HasPixels() || gray.m_nBitCount != 8 || binary.m_nBitCount != 1 ||
        gray.m_nWidth != binary.m_nWidth || gray.m_nHeight != binary.m_nHeight)
        return 0;
    CInpaint_ inpaint;
    CRawImage outGrey, outBinary;
    const int r = inpaint.eraseLines(gray, binary, outGrey, outBinary, mode, flag);
    if (r) binary = outBinary;
    return r;
}

int CLocateChar::EraseLine(CRawImage& gray, CRawImage& binary, bool flag) {
    if (!gray.HasPixels() || !binary.HasPixels() || gray.m_nBitCount != 8 || binary.m_nBitCount != 1 ||
        gray.m_nWidth != binary.m_nWidth || gray.m_nHeight != binary.m_nHeight)
        return 0;
    CInpaint_ inpaint;
    CRawImage outGrey, outBinary;
    const int r = inpaint.inpaintGrayImage(gray, binary, outGrey, outBinary, flag);
    // Grey and binary are replaced together, so they keep showing the same state of the field.
    if (r) {
        gray = outGrey;
        binary = outBinary;
    }
    return r;
}

}  // namespace libPelvarodinex
