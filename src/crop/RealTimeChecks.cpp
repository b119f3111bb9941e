// Checks of a stable real-time candidate by document mode: warp to the
// mode's card frame, direction, key characters where the mode has them;
// the upright card is left in m_imgPT.
#include "cardfind/ExclusiveCard.h"
#include "cardfind/RotateImage.h"
#include "crop/ConfirmIDCardCorners.h"

namespace {

// 1 for a card that stood upright in the frame (warped a quarter turned).
int StandingTurn(const FOUR_POINTS& quad) { return quad.flag ? 0 : 1; }

// Rotation code 2 is the half turn, done in place on the second image so that callers can try both
// orientations.
void Turn180(CRawImage& image, CRawImage& turned) {
    turned = image;
    turned.Rotate(nullptr, 2, 0.0);
}

int KeyCharacters(CRawImage& card, int type) {
    tagRECT none{0, 0, 0, 0};
    ExclusiveCard check(&none);
    return check.RTprocess(card, type);
}

}  // namespace

// The corners come as left top, right top, left bottom, right bottom. A lying card (flag set)
// keeps that order; a standing one is fed as 2, 0, 3, 1, so its left edge becomes the top edge of
// the warped card, a clockwise quarter turn.
bool CConfirmIDCardCorners::RTWarp(CRawImage& source, const FOUR_POINTS& quad, int width, int height,
                                   CRawImage& card) {
    if (source.IsEmpty() || (source.m_nBitCount != 8 && source.m_nBitCount != 24)) return false;
    const tagPOINT* p = quad.points;
    const int order[2][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}};
    const int* o = order[quad.flag ? 0 : 1];
    source.PerspectiveTransform(&card, p[o[0]].x, p[o[0]].y, p[o[1]].x, p[o[1]].y, p[o[2]].x, p[o[2]].y, p[o[3]].x,
                                p[o[3]].y, width, height);
    return !card.IsEmpty();
}

// ---- Identity card ----

int CConfirmIDCardCorners::RTIDCardProcessEx(CRawImage gray, std::vector<FOUR_POINTS> points, int side) {
    // Quads are tried in order and the first that passes RTExclusive decides. The result is 4 for
    // a front and 5 for a back, -139 when no quad is accepted and -1 for empty input.
    if (points.empty() || gray.IsEmpty()) return -1;
    for (const FOUR_POINTS& quad : points) {
        CRawImage card;
        if (!RTWarp(gray, quad, 856, 540, card)) continue;
        int direct = 0;
        bool front = false;
        if (!RTExclusive(card, side, direct, front)) continue;
        // Half turn and standing turn add up to 0 to 3 quarter turns: a standing card whose warp
        // was upside down gives 2 + 1 = 3.
        m_nCardDirect = direct + StandingTurn(quad);
        return front ? 4 : 5;
    }
    return -139;
}

// Side 4 tests just the front, 5 just the back, 0 the front and then the back; other values fail.
// The half-turned copy is made once and shared by both tests.
bool CConfirmIDCardCorners::RTExclusive(CRawImage& card, int side, int& direct, bool& front) {
    if (card.m_nWidth != 856 || card.m_nHeight != 540) return false;
    CRawImage turned;
    Turn180(card, turned);
    if (side == 4 || side == 0) {
        if (RTFront(card, turned, direct)) {
            front = true;
            return true;
        }
        if (side == 4) return false;
    }
    if (side == 5 || side == 0) {
        if (RTBack(card, turned, direct)) {
            front = false;
            return true;
        }
    }
    return false;
}

// The card is checked as warped first and half-turned second. m_imgPT gets the orientation that
// passed and direct its half turn, 0 or 2; on failure both stay untouched.
bool CConfirmIDCardCorners::RTFront(CRawImage& card, CRawImage& turned, int& direct) {
    if (KeyCharacters(card, 4) >= 1) {
        m_imgPT = card;
        direct = 0;
        return true;
    }
    if (KeyCharacters(turned, 4) >= 1) {
        m_imgPT = turned;
        direct = 2;
        return true;
    }
    return false;
}

bool CConfirmIDCardCorners::RTBack(CRawImage& card, CRawImage& turned, int& direct) {
    if (KeyCharacters(card, 5) >= 1) {
        m_imgPT = card;
        direct = 0;
        return true;
    }
    if (KeyCharacters(turned, 5) >= 1) {
        m_imgPT = turned;
        direct = 2;
        return true;
    }
    return false;
}

// ---- Licence ----

int CConfirmIDCardCorners::RTDrivingProcess(CRawImage gray, std::vector<FOUR_POINTS> points) {
    if (points.empty() || gray.IsEmpty()) return -1;
    for (const FOUR_POINTS& quad : points) {
        CRawImage card;
        if (!RTWarp(gray, quad, 880, 600, card)) continue;
        int direct = 0;
        if (!RTDrivingExclusive(card, direct)) continue;
        m_nCardDirect = direct + StandingTurn(quad);
        // RTFindCorners stored the first quad's corners beforehand, but a later quad may be the
        // one accepted, so the corners are replaced to match m_imgPT.
        m_vecCorners.assign(quad.points, quad.points + 4);
        return 6;
    }
    return -139;
}

bool CConfirmIDCardCorners::RTDrivingExclusive(CRawImage& card, int& direct) {
    if (card.m_nWidth != 880 || card.m_nHeight != 600) return false;
    tagRECT none{0, 0, 0, 0};
    if (ExclusiveCard(&none).RTDrivingProcess(card) != 0) {
        m_imgPT = card;
        direct = 0;
        return true;
    }
    CRawImage turned;
    Turn180(card, turned);
    if (ExclusiveCard(&none).RTDrivingProcess(turned) != 0) {
        m_imgPT = turned;
        direct = 2;
        return true;
    }
    return false;
}

// ---- Cards without key characters ----

int CConfirmIDCardCorners::RTOthersProcess(CRawImage gray, CRawImage frame, std::vector<FOUR_POINTS> points,
                                           int mode, bool check180) {
    if (points.empty() || gray.IsEmpty()) return -1;
    // Just the best-ranked quad is used, as there is no key character check here that could reject
    // it in favour of the next.
    const FOUR_POINTS& quad = points.front();
    // Mode 9 warps the colour frame.
    CRawImage& source = mode == 9 && frame.m_nBitCount == 24 ? frame : gray;
    CRawImage card;
    if (!RTWarp(source, quad, 856, 540, card)) return -1;
    m_imgPT = card;
    CRawImage cardGray, cardBinary;
    if (card.m_nBitCount == 24) card.TrueColorToGray(&cardGray, mode == 9 ? 3 : 0);
    else cardGray = card;
    cardGray.GrayToBinary(&cardBinary, mode == 9 ? 3 : 6);
    if (!check180) {
        m_nCardDirect = StandingTurn(quad);
        return mode;
    }
    bool upsideDown = false;
    if (mode == 9) {
        const int w = cardBinary.m_nWidth, h = cardBinary.m_nHeight;
        // The middle 40 percent of the width and 80 percent of the height are kept: for an 856 by
        // 540 card, x from 256 to 599 and y from 54 to 486. Set pixels are then counted per half;
        // more on the right means upside down, and a tie counts as upright.
        cardBinary.Crop(nullptr, tagRECT{w * 30 / 100, h / 10, w * 70 / 100, h * 9 / 10});
        int64_t left = 0, right = 0;
        const int half = cardBinary.m_nWidth / 2;
        for (int y = 0; y < cardBinary.m_nHeight; ++y) {
            const unsigned char* row = cardBinary.m_lpRows[y];
            for (int x = 0; x < cardBinary.m_nWidth; ++x)
                if (row[x >> 3] & (0x80 >> (x & 7))) ++(x < half ? left : right);
        }
        upsideDown = left < right;
    } else {
        CRawImage turned;
        Turn180(cardGray, turned);
        upsideDown = CIPRotateImage().Auto180Judge(frame, cardGray, turned, cardBinary);
    }
    // m_imgPT was filled before the direction was known, so it is turned here to end upright.
    if (upsideDown) m_imgPT.Rotate(nullptr, 2, 0.0);
    m_nCardDirect = (upsideDown ? 2 : 0) + StandingTurn(quad);
    return mode;
}

int CConfirmIDCardCorners::RTBCProcess(CRawImage gray, std::vector<FOUR_POINTS> points, int mode) {
    if (points.empty() || gray.IsEmpty()) return -1;
    m_nCardDirect = 0;
    const FOUR_POINTS& quad = points.front();
    CRawImage card;
    if (!RTWarp(gray, quad, 856, 540, card)) return -1;
    m_imgPT = card;
    IsBlackImageEx(card);
    const int o = VsBCNewDirectY(card);
    // A standing card's warp adds one quarter turn to o, modulo 4, so 3 becomes 0. m_nBCDirect is
    // taken from o alone: 0 for 0 or 2, otherwise 1.
    m_nCardDirect = quad.flag ? o : (o + 1) % 4;
    m_nBCDirect = (o == 0 || o == 2) ? 0 : 1;
    return mode;
}

int CConfirmIDCardCorners::RTBLProcess(CRawImage gray, std::vector<FOUR_POINTS> points, int mode) {
    if (points.empty() || gray.IsEmpty()) return -1;
    // Reset first so that a failed warp does not leave the direction of an earlier card.
    m_nCardDirect = 0;
    const FOUR_POINTS& quad = points.front();
    CRawImage card;
    if (!RTWarp(gray, quad, 856, 540, card)) return -1;
    m_imgPT = card;
    const int o = VsBCNewDirectY(card);
    m_nCardDirect = quad.flag ? o : (o + 1) % 4;
    return mode;
}

// RTFindCorners calls this for mode 7 ahead of the small-card and stability tests, so a single
// frame can give a result.
int CConfirmIDCardCorners::RTCloudGeneralProcess(CRawImage gray, std::vector<FOUR_POINTS> points, int mode) {
    if (points.empty() || gray.IsEmpty()) return -1;
    const FOUR_POINTS& quad = points.front();
    CRawImage card;
    if (!RTWarp(gray, quad, 856, 540, card)) return -1;
    CRawImage cardGray, cardBinary, turned;
    if (card.m_nBitCount == 24) card.TrueColorToGray(&cardGray, 0);
    else cardGray = card;
    cardGray.GrayToBinary(&cardBinary, 6);
    Turn180(cardGray, turned);
    const bool upsideDown = CIPRotateImage().Auto180Judge(gray, cardGray, turned, cardBinary);
    m_imgPT = card;
    if (upsideDown) m_imgPT.Rotate(nullptr, 2, 0.0);
    m_nCardDirect = (upsideDown ? 2 : 0) + StandingTurn(quad);
    return mode;
}
