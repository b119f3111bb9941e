// Fast-marching inpainting: the queue, the small buffer operations and the
// distance and colour passes over maps framed by one extra cell.
#include <algorithm>
#include <cmath>

#include "locate/Inpaint.h"

namespace libPelvarodinex {

CPriorityQueueFloat_::~CPriorityQueueFloat_() { delete[] m_pPool; }

// The pool is one list in three parts: a head sentinel, the queued elements in ascending key
// order, then the free elements up to the tail sentinel, with m_pFree as the border. An empty map
// returns before the old pool is touched.
int CPriorityQueueFloat_::Init(CImgDataIDCard<unsigned char>& map) {
    int count = 0;
    for (int i = 0; i < map.m_nCount; ++i)
        if (map.m_pData[i]) ++count;
    if (count == 0) return 0;
    delete[] m_pPool;
    m_nCapacity = count;
    m_nQueued = 0;
    m_pPool = new Element[static_cast<size_t>(count) + 2];
    for (int i = 0; i < count + 2; ++i) {
        Element& e = m_pPool[i];
        e.key = FLT_MAX;
        e.row = -1;
        e.col = -1;
        e.prev = i > 0 ? &m_pPool[i - 1] : nullptr;
        e.next = i + 1 < count + 2 ? &m_pPool[i + 1] : nullptr;
    }
    m_pHead = &m_pPool[0];
    // The lowest possible key stops the backward walk in Push at the head without a null test.
    m_pHead->key = -FLT_MAX;
    m_pTail = &m_pPool[count + 1];
    m_pFree = &m_pPool[1];
    return 1;
}

int CPriorityQueueFloat_::Add(CImgDataIDCard<unsigned char>& map) {
    for (int y = 0; y < map.m_nHeight; ++y)
        for (int x = 0; x < map.m_nWidth; ++x)
            if (map.m_ppRows[y][x] && !Push(y, x, 0.0f)) return 0;
    return 1;
}

int CPriorityQueueFloat_::Push(int row, int col, float key) {
    if (!m_pPool || m_pFree == m_pTail) return 0;
    Element* e = m_pFree;
    m_pFree = e->next;
    // e->prev is the last queued element, or the head when none is queued. The walk passes only
    // strictly greater keys, so a new 2 among 1, 2, 2, 5 lands before the 5 and after both 2s.
    Element* at = e->prev;
    while (at->key > key) at = at->prev;
    if (at != e->prev) {
        // Unlink from the front of the free part and link after `at`.
        e->prev->next = e->next;
        e->next->prev = e->prev;
        e->next = at->next;
        e->prev = at;
        at->next->prev = e;
        at->next = e;
    }
    e->key = key;
    e->row = row;
    e->col = col;
    ++m_nQueued;
    return 1;
}

int CPriorityQueueFloat_::Pop(int* row, int* col) {
    if (m_nQueued == 0) return 0;
    Element* e = m_pHead->next;
    *row = e->row;
    *col = e->col;
    --m_nQueued;
    e->key = FLT_MAX;
    e->row = -1;
    e->col = -1;
    // Back to the free part, as its first element.
    if (e->next != m_pFree) {
        // Reached only when others are still queued; a sole element already borders the free part,
        // so moving m_pFree is enough for it.
        m_pHead->next = e->next;
        e->next->prev = m_pHead;
        Element* last = m_pFree->prev;
        e->prev = last;
        e->next = m_pFree;
        last->next = e;
        m_pFree->prev = e;
    }
    m_pFree = e;
    return 1;
}

void CInpaint_::setBorder1Uchar(CImgDataIDCard<unsigned char>& b, unsigned char value) {
    if (b.m_nCount == 0) return;
    for (int x = 0; x < b.m_nWidth; ++x) b.m_ppRows[0][x] = b.m_ppRows[b.m_nHeight - 1][x] = value;
    for (int y = 0; y < b.m_nHeight; ++y) b.m_ppRows[y][0] = b.m_ppRows[y][b.m_nWidth - 1] = value;
}

// The one-cell shift leaves a frame around the mask, and 2 is the flag the marching passes read as
// not yet known.
void CInpaint_::copyMaskBorder1Uchar(CImgDataIDCard<unsigned char>& mask, CImgDataIDCard<unsigned char>& enlarged) {
    for (int y = 0; y < mask.m_nHeight && y + 1 < enlarged.m_nHeight; ++y)
        for (int x = 0; x < mask.m_nWidth && x + 1 < enlarged.m_nWidth; ++x)
            if (mask.m_ppRows[y][x]) enlarged.m_ppRows[y + 1][x + 1] = 2;
}

int CInpaint_::setStructuringElement(CImgDataIDCard<int>& element, int anchorX, int anchorY, int shape) {
    if (shape != 1 && shape != 2) return 0;
    // Shape 2 fills the block; shape 1 sets the anchor's row and column, so a 3 x 3 element
    // anchored at (1,1) gets 5 set cells.
    for (int y = 0; y < element.m_nHeight; ++y)
        for (int x = 0; x < element.m_nWidth; ++x)
            element.m_ppRows[y][x] = shape == 2 || y == anchorY || x == anchorX ? 1 : 0;
    return 1;
}

namespace {

// The one nonzero value of the map, 0 when it has none or several.
unsigned char SingleValue(const CImgDataIDCard<unsigned char>& map, bool& several) {
    unsigned char v = 0;
    several = false;
    for (int i = 0; i < map.m_nCount; ++i) {
        const unsigned char s = map.m_pData[i];
        if (!s || s == v) continue;
        if (v) {
            several = true;
            return 0;
        }
        v = s;
    }
    return v;
}

}  // namespace

// Over a map of one nonzero value every destination under the element
// placed at a set cell takes that value, whatever the scan order: the set
// cells stamp the element instead of every cell scanning it.
void CInpaint_::DilateStamp(CImgDataIDCard<unsigned char>& src, CImgDataIDCard<unsigned char>& dst,
                            CImgDataIDCard<int>& element, tagPOINT anchor, unsigned char value) {
    const int W = src.m_nWidth, H = src.m_nHeight;
    // src and dst must be different buffers, since dst is cleared before src is read.
    std::fill(dst.m_pData, dst.m_pData + dst.m_nCount, static_cast<unsigned char>(0));
    if (!value) return;
    std::vector<int> ex, ey;
    for (int y = 0; y < element.m_nHeight; ++y)
        for (int x = 0; x < element.m_nWidth; ++x)
            if (element.m_ppRows[y][x]) {
                ex.push_back(x);
                ey.push_back(y);
            }
    for (int sy = 0; sy < H; ++sy)
        for (int sx = 0; sx < W; ++sx) {
            if (!src.m_ppRows[sy][sx]) continue;
            for (size_t k = 0; k < ex.size(); ++k) {
                // The plain loop reads source = target - anchor + offset; this is the same
                // relation solved for the target, so both agree for off-centre anchors too.
                const int ty = sy - ey[k] + anchor.y, tx = sx - ex[k] + anchor.x;
                if (ty >= 0 && tx >= 0 && ty < H && tx < W) dst.m_ppRows[ty][tx] = value;
            }
        }
}

// A full block over a map of one nonzero value: any set cell under the
// window, by running counts along rows and then columns.
void CInpaint_::DilateBlock(CImgDataIDCard<unsigned char>& src, CImgDataIDCard<unsigned char>& dst, int ew, int eh,
                            tagPOINT anchor, unsigned char value) {
    const int W = src.m_nWidth, H = src.m_nHeight;
    std::vector<unsigned char> rows(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
    std::vector<int> prefix(static_cast<size_t>(std::max(W, H)) + 1, 0);
    for (int y = 0; y < H; ++y) {
        const unsigned char* in = src.m_ppRows[y];
        // prefix[x] counts the set cells left of x, so a window test is one comparison whatever
        // the element's width.
        for (int x = 0; x < W; ++x) prefix[static_cast<size_t>(x) + 1] = prefix[static_cast<size_t>(x)] + (in[x] != 0);
        unsigned char* out = &rows[static_cast<size_t>(y) * static_cast<size_t>(W)];
        for (int x = 0; x < W; ++x) {
            // The window is clipped to the row: with ew 7, anchor.x 3 and W 10, x = 1 gives from 0
            // and to 5, so columns 0 to 4 are tested.
            const int from = std::max(x - anchor.x, 0), to = std::min(x - anchor.x + ew, W);
            out[x] = from < to && prefix[static_cast<size_t>(to)] > prefix[static_cast<size_t>(from)];
        }
    }
    // A full block is a row window combined with a column window, so testing the row results down
    // each column gives the same cells as the whole 2-D window.
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y)
            prefix[static_cast<size_t>(y) + 1] = prefix[static_cast<size_t>(y)] + rows[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)];
        for (int y = 0; y < H; ++y) {
            const int from = std::max(y - anchor.y, 0), to = std::min(y - anchor.y + eh, H);
            dst.m_ppRows[y][x] = from < to && prefix[static_cast<size_t>(to)] > prefix[static_cast<size_t>(from)] ? value : 0;
        }
    }
}

void CInpaint_::dilate(CImgDataIDCard<unsigned char>& src, CImgDataIDCard<unsigned char>& dst,
                       CImgDataIDCard<int>& element, tagPOINT anchor) {
    const int W = src.m_nWidth, H = src.m_nHeight;
    if (dst.m_nWidth != W || dst.m_nHeight != H) dst.Create(W, H);
    if (dst.m_nCount == 0) return;
    bool several = false;
    const unsigned char value = SingleValue(src, several);
    if (!several) {
        // Elements of up to 9 cells are stamped and larger full ones use running counts. An
        // all-zero map also goes to the stamp, which then only clears dst.
        bool block = element.m_nCount > 9;
        for (int i = 0; block && i < element.m_nCount; ++i) block = element.m_pData[i] != 0;
        if (block && value)
            DilateBlock(src, dst, element.m_nWidth, element.m_nHeight, anchor, value);
        else
            DilateStamp(src, dst, element, anchor, value);
        return;
    }
    DilatePlain(src, dst, element, anchor);
}

// Each target takes the first nonzero source met in the element's row order, so with several
// values that order decides the result.
void CInpaint_::DilatePlain(CImgDataIDCard<unsigned char>& src, CImgDataIDCard<unsigned char>& dst,
                            CImgDataIDCard<int>& element, tagPOINT anchor) {
    const int W = src.m_nWidth, H = src.m_nHeight;
    if (dst.m_nWidth != W || dst.m_nHeight != H) dst.Create(W, H);
    if (dst.m_nCount == 0) return;
    std::vector<int> ex, ey;
    for (int y = 0; y < element.m_nHeight; ++y)
        for (int x = 0; x < element.m_nWidth; ++x)
            if (element.m_ppRows[y][x]) {
                ex.push_back(x);
                ey.push_back(y);
            }
    for (int ty = 0; ty < H; ++ty)
        for (int tx = 0; tx < W; ++tx) {
            const int y = ty - anchor.y, x = tx - anchor.x;
            unsigned char v = 0;
            for (size_t k = 0; k < ex.size(); ++k) {
                const int sy = y + ey[k], sx = x + ex[k];
                if (sy < 0 || sx < 0 || sy >= H || sx >= W) continue;
                const unsigned char s = src.m_ppRows[sy][sx];
                if (s) {
                    v = s;
                    break;
                }
            }
            dst.m_ppRows[ty][tx] = v;
        }
}

// Differences stop at 0, so subtracting a map of the same value removes its cells: 2 - 2 is 0 and
// 2 - 0 is 2. It works cell by cell, so c may be the same buffer as a or b, which process relies
// on.
int CInpaint_::subMat(CImgDataIDCard<unsigned char>& a, CImgDataIDCard<unsigned char>& b,
                      CImgDataIDCard<unsigned char>& c) {
    if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight) return 0;
    if (c.m_nWidth != a.m_nWidth || c.m_nHeight != a.m_nHeight) c.Create(a.m_nWidth, a.m_nHeight);
    for (int i = 0; i < a.m_nCount; ++i) c.m_pData[i] = static_cast<unsigned char>(std::max(a.m_pData[i] - b.m_pData[i], 0));
    return 1;
}

// The median of three: mid(7, 2, 5) is max(2, min(7, 5)) = 5.
int CInpaint_::mid(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Arrival time at unit speed from one vertical and one horizontal neighbour: the larger root of (t
// - a)^2 + (t - b)^2 = 1. Times 0 and 0 give about 0.71; when they differ by 1 or more only the
// earlier counts, so 0 and 3 give 1. A neighbour flagged 2 is ignored while the other one is
// known.
float CInpaint_::fastMarching_solve(int i1, int j1, int i2, int j2, CImgDataIDCard<unsigned char>& F,
                                    CImgDataIDCard<float>& T) {
    const double a = T.m_ppRows[i1][j1], b = T.m_ppRows[i2][j2];
    const bool in1 = F.m_ppRows[i1][j1] == 2, in2 = F.m_ppRows[i2][j2] == 2;
    double r;
    if (!in1 && !in2) {
        const double d = a - b;
        r = std::fabs(d) >= 1.0 ? 1.0 + std::min(a, b) : (a + b + std::sqrt(2.0 - d * d)) * 0.5;
    } else if (!in1) {
        r = 1.0 + a;
    } else if (!in2) {
        r = 1.0 + b;
    } else {
        r = 1.0 + std::min(a, b);
    }
    return static_cast<float>(r);
}

// The four pairs cover the quadrants around the cell and the earliest arrival wins. All four
// neighbours are read, so the cell must not lie on the frame.
float CInpaint_::CellDistance(int i, int j, CImgDataIDCard<unsigned char>& F, CImgDataIDCard<float>& T) {
    return std::min(std::min(fastMarching_solve(i - 1, j, i, j - 1, F, T), fastMarching_solve(i + 1, j, i, j - 1, F, T)),
                    std::min(fastMarching_solve(i - 1, j, i, j + 1, F, T), fastMarching_solve(i + 1, j, i, j + 1, F, T)));
}

namespace {
const int kUp[4] = {-1, 0, 1, 0};
const int kLeft[4] = {0, -1, 0, 1};
}  // namespace

void CInpaint_::calcFMM(CImgDataIDCard<unsigned char>& F, CImgDataIDCard<float>& T, CPriorityQueueFloat_& queue,
                        bool outward) {
    int ii = 0, jj = 0;
    while (queue.Pop(&ii, &jj)) {
        // 3 counts as known just as 0 does, but remembers which cells this pass reached, so that
        // the last loop can negate their distances.
        F.m_ppRows[ii][jj] = outward ? 3 : 0;
        for (int q = 0; q < 4; ++q) {
            const int i = ii + kUp[q], j = jj + kLeft[q];
            // Only framed interior cells carry flag 2.
            if (i < 1 || j < 1 || i > F.m_nHeight - 2 || j > F.m_nWidth - 2 || F.m_ppRows[i][j] != 2) continue;
            const float d = CellDistance(i, j, F, T);
            T.m_ppRows[i][j] = d;
            // Flag 1 keeps a cell from being queued twice, so each one needs a single queue
            // element.
            F.m_ppRows[i][j] = 1;
            queue.Push(i, j, d);
        }
    }
    if (!outward) return;
    for (int i = 0; i < F.m_nCount; ++i)
        if (F.m_pData[i] == 3) {
            F.m_pData[i] = 0;
            // Distances outside the mask become negative while those inside are positive, so the
            // field runs through zero at the mask's edge and gradients can be taken across it.
            T.m_pData[i] = -T.m_pData[i];
        }
}

// Fills the mask from its edge inwards: each popped cell lets its unfilled neighbours be computed
// from known pixels within the radius, including ones filled earlier, and queued by distance. F
// and T have a one-cell frame, so their cell (i, j) is pixel (i - 1, j - 1) of out.
void CInpaint_::teleaInpaintFMM(CImgDataIDCard<unsigned char>& F, CImgDataIDCard<float>& T,
                                CImgDataIDCard<unsigned char>& out, int radius, CPriorityQueueFloat_& queue) {
    const int H = out.m_nHeight, W = out.m_nWidth;
    if (F.m_nHeight != H + 2 || F.m_nWidth != W + 2) return;
    auto inside = [&](int i, int j) { return F.m_ppRows[i][j] == 2; };
    // From 3 x 3 on every read lies in the image; smaller lines clamp.
    const bool clamp = H < 3 || W < 3;
    unsigned char** rows = out.m_ppRows;
    auto I = [&](int y, int x) -> float {
        if (clamp) {
            y = std::min(std::max(y, 0), H - 1);
            x = std::min(std::max(x, 0), W - 1);
        }
        return rows[y][x];
    };
    const int r = radius;
    int ii = 0, jj = 0;
    while (queue.Pop(&ii, &jj)) {
        F.m_ppRows[ii][jj] = 0;
        for (int q = 0; q < 4; ++q) {
            const int i = ii + kUp[q], j = jj + kLeft[q];
            // Pixels of the first image row and column are never filled.
            if (i < 2 || j < 2 || i > H || j > W || !inside(i, j)) continue;
            const float d = CellDistance(i, j, F, T);
            // The distance must be stored first, since the one-sided gradients and lev below read
            // it.
            T.m_ppRows[i][j] = d;
            float gx = 0, gy = 0;
            // A side still to be filled has no usable distance, so the gradient is central when
            // both sides are known, one-sided with one and 0 with none.
            const bool r1 = inside(i, j + 1), l1 = inside(i, j - 1);
            if (!r1 && !l1)
                gx = (T.m_ppRows[i][j + 1] - T.m_ppRows[i][j - 1]) * 0.5f;
            else if (l1 && !r1)
                gx = T.m_ppRows[i][j + 1] - T.m_ppRows[i][j];
            else if (r1 && !l1)
                gx = T.m_ppRows[i][j] - T.m_ppRows[i][j - 1];
            const bool d1 = inside(i + 1, j), u1 = inside(i - 1, j);
            if (!d1 && !u1)
                gy = (T.m_ppRows[i + 1][j] - T.m_ppRows[i - 1][j]) * 0.5f;
            else if (u1 && !d1)
                gy = T.m_ppRows[i + 1][j] - T.m_ppRows[i][j];
            else if (d1 && !u1)
                gy = T.m_ppRows[i][j] - T.m_ppRows[i - 1][j];
            float Ia = 0, Jx = 0, Jy = 0, s = 1.0e-20f;
            for (int k = std::max(i - r, 1); k <= std::min(i + r, H); ++k) {
                for (int l = std::max(j - r, 1); l <= std::min(j + r, W); ++l) {
                    const int vy = i - k, vx = j - l;
                    // The pixel being filled still has flag 2 and is skipped here, which also
                    // keeps len2 from being 0 below.
                    if (inside(k, l) || vx * vx + vy * vy > r * r) continue;
                    const float len2 = static_cast<float>(vx * vx + vy * vy);
                    // The weight falls with the cube of the distance: a neighbour 1 away gets 1,
                    // one 2 away gets 1/8.
                    const float dst = 1.0f / (len2 * std::sqrt(len2));
                    // Favours pixels at a similar distance from the mask's edge: a difference of 0
                    // gives 1, a difference of 1 gives 0.5.
                    const float lev = 1.0f / (1.0f + std::fabs(T.m_ppRows[k][l] - T.m_ppRows[i][j]));
                    float dir = static_cast<float>(vx) * gx + static_cast<float>(vy) * gy;
                    // Pixels lying across the gradient would otherwise get weight 0 and drop out.
                    if (std::fabs(dir) <= 0.01f) dir = 0.000001f;
                    const float w = std::fabs(dst * lev * dir);
                    // Image rows and columns for framed cell (k, l), moved inwards at the edges so
                    // that km - 1 and kp + 1 stay in the image. With H 10, k = 5 gives km 4 and kp
                    // 4, k = 1 gives 1 and 0, k = 10 gives 9 and 8.
                    const int km = k == 1 ? 1 : k - 1, kp = k == H ? H - 2 : k - 1;
                    const int lm = l == 1 ? 1 : l - 1, lp = l == W ? W - 2 : l - 1;
                    float gix = 0, giy = 0;
                    const bool kr = inside(k, l + 1), kl = inside(k, l - 1);
                    if (!kr && !kl)
                        gix = (I(km, lp + 1) - I(km, lm - 1)) * 2.0f;
                    else if (kl && !kr)
                        gix = I(km, lp + 1) - I(km, lm);
                    else if (kr && !kl)
                        gix = I(km, lp) - I(km, lm - 1);
                    const bool kd = inside(k + 1, l), ku = inside(k - 1, l);
                    if (!kd && !ku)
                        giy = (I(kp + 1, lm) - I(km - 1, lm)) * 2.0f;
                    else if (ku && !kd)
                        giy = I(kp + 1, lm) - I(km, lm);
                    else if (kd && !ku)
                        giy = I(kp, lm) - I(km - 1, lm);
                    Ia += w * I(km, lm);
                    Jx -= w * gix * static_cast<float>(vx);
                    Jy -= w * giy * static_cast<float>(vy);
                    s += w;
                }
            }
            // The weighted mean is shifted by a gradient term that is normalised and so stays
            // within about 1.41 either way: Jx 3 and Jy 4 give 7 / 5 = 1.4. The tiny constants
            // keep both divisions defined when the sums are 0.
            const float value = Ia / s + (Jx + Jy) / (std::sqrt(Jx * Jx + Jy * Jy) + 1.0e-20f) + 0.5f;
            const float rounded = std::floor(value + 0.5f);
            // The clamp must come before the cast, as converting a float outside the range of
            // unsigned char is undefined.
            out.m_ppRows[i - 1][j - 1] = static_cast<unsigned char>(std::min(std::max(rounded, 0.0f), 255.0f));
            F.m_ppRows[i][j] = 1;
            queue.Push(i, j, d);
        }
    }
}

// out must hold the image on entry: known pixels are read from it and only masked ones are
// written.
int CInpaint_::process(CImgDataIDCard<unsigned char>& src, CImgDataIDCard<unsigned char>& mask,
                       CImgDataIDCard<unsigned char>& out, int radius) {
    const int W = src.m_nWidth, H = src.m_nHeight;
    if (W <= 0 || H <= 0 || mask.m_nWidth != W || mask.m_nHeight != H || out.m_nWidth != W || out.m_nHeight != H)
        return 0;
    CImgDataIDCard<float> T;
    CImgDataIDCard<unsigned char> M, band, ring, dilated;
    if (!T.Create(W + 2, H + 2) || !M.Create(W + 2, H + 2)) return 0;
    for (int i = 0; i < T.m_nCount; ++i) T.m_pData[i] = 1.0e6f;
    copyMaskBorder1Uchar(mask, M);
    CImgDataIDCard<int> cross;
    cross.Create(3, 3);
    setStructuringElement(cross, 1, 1, 1);
    dilate(M, band, cross, tagPOINT{1, 1});
    CPriorityQueueFloat_ q1;
    // Init runs before the mask is subtracted, so the queue has room for the edge cells and for
    // every mask pixel queued later. An empty mask ends here with 0 and out unchanged.
    if (!q1.Init(band)) return 0;
    subMat(band, M, band);
    // The frame holds no image pixels, so the march must not start there. A mask over the whole
    // image therefore leaves no start cells and nothing is filled.
    setBorder1Uchar(band, 0);
    if (!q1.Add(band)) return 0;
    for (int i = 0; i < band.m_nCount; ++i)
        if (band.m_pData[i]) T.m_pData[i] = 0;
    // A radius of 0 becomes 1, and 3 gives a 7 x 7 block.
    const int r = std::min(std::max(radius, 1), 100);
    CImgDataIDCard<int> block;
    block.Create(2 * r + 1, 2 * r + 1);
    setStructuringElement(block, r, r, 2);
    dilate(M, dilated, block, tagPOINT{r, r});
    subMat(dilated, M, ring);
    CPriorityQueueFloat_ q2;
    if (!q2.Init(ring)) return 0;
    if (!q2.Add(band)) return 0;
    // The band is already queued at distance 0; taking it out leaves flag 2 only on the cells
    // farther out, which calcFMM has to reach.
    subMat(ring, band, ring);
    setBorder1Uchar(ring, 0);
    // Distances outside the mask must exist first, since the fill reads them for its gradients and
    // weights.
    calcFMM(ring, T, q2, true);
    teleaInpaintFMM(M, T, out, r, q1);
    return 1;
}

void CInpaint_::initScalar(double* scalar, double v0, double v1, double v2, double v3) {
    if (!scalar) return;
    scalar[0] = v0;
    scalar[1] = v1;
    scalar[2] = v2;
    scalar[3] = v3;
}

int CInpaint_::transRawimageToImgData(CRawImage& image, CImgDataIDCard<unsigned char>& data) {
    if (!image.HasPixels() || !image.IsGray() || !data.Create(image.m_nWidth, image.m_nHeight)) return 0;
    for (int y = 0; y < image.m_nHeight; ++y)
        std::copy(image.m_lpRows[y], image.m_lpRows[y] + image.m_nWidth, data.m_ppRows[y]);
    return 1;
}

int CInpaint_::eraseNoiseInpaint(CRawImage& grey, CRawImage& binary, CRawImage& outGrey, CRawImage& outBinary) {
    if (!grey.HasPixels() || !grey.IsGray() || !binary.HasPixels() || !binary.Is1Bit() ||
        grey.m_nWidth != binary.m_nWidth || grey.m_nHeight != binary.m_nHeight)
        return 0;
    const int w = grey.m_nWidth, h = grey.m_nHeight;
    CImgDataIDCard<unsigned char> src, mask, out;
    // out starts as a second copy of grey because process reads the known pixels from it.
    if (!transRawimageToImgData(grey, src) || !transRawimageToImgData(grey, out) || !mask.Create(w, h)) return 0;
    // Pixels are packed from the high bit down: x = 10 is byte 1, bit 0x80 >> 2 = 0x20.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) mask.m_ppRows[y][x] = (binary.m_lpRows[y][x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    const int r = process(src, mask, out, 3);
    outGrey = grey;
    CRawImage brighter(grey);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // outGrey must not be the same object as grey, since it is written before grey is read
            // for the comparison.
            outGrey.m_lpRows[y][x] = out.m_ppRows[y][x];
            // From a grey value of 100, a result of 111 is marked 0 and one of 110 gets 255.
            brighter.m_lpRows[y][x] = out.m_ppRows[y][x] - grey.m_lpRows[y][x] >= 11 ? 0 : 255;
        }
    brighter.GrayToBinary(&outBinary, 6);
    // 0 here means that nothing was inpainted, for example because binary has no black pixel;
    // outGrey then equals grey.
    return r;
}

}  // namespace libPelvarodinex
