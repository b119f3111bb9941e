#pragma once
// Whether a normalised card image shows the expected side of an identity
// card (type 4 front, 5 back), or the title and issue-date labels of a
// vehicle licence: character-sized components of a known strip are
// recognised one by one and the characters of fixed key phrases counted.
// One object per check.
#include <map>
#include <memory>
#include <vector>

#include "cardfind/IPRecog.h"
#include "image/core/RawImage.h"
#include "kernel/Kernal.h"
#include "util/Types.h"

class ExclusiveCard {
public:
    // The number region is kept when given and not all zero.
    explicit ExclusiveCard(tagRECT* numberRegion);
    ~ExclusiveCard();
    ExclusiveCard(const ExclusiveCard&) = delete;
    ExclusiveCard& operator=(const ExclusiveCard&) = delete;

    // 1 confirmed, 0 not; -1 empty or portrait image, -4 too few
    // components, -5 nothing recognised, -6 no key could be matched.
    int process(CRawImage image, const int& type);
    // On the 856 x 540 card frame; -9 the number line is slanted.
    int RTprocess(CRawImage image, const int& type);
    // The caller's component rectangles; no crop.
    int VsProcess(CRawImage& image, int type, std::vector<tagRECT> components);
    // On the 880 x 600 licence frame; non-zero when both label regions hold
    // enough key characters.
    int RTDrivingProcess(CRawImage image);
    // From the four corners (left-top, right-top, left-bottom, right-bottom)
    // of a card in a larger image; -1 to -5 for the failed step.
    int process(CRawImage* image, int rotation, const std::vector<tagPOINT>& corners, const int& type);

    void CropImgEx();
    bool RTCropImg();
    bool ConnectAnalyse();
    bool RTCheckSlant();
    bool RTCheckNumSlant(const std::vector<tagRECT>& boxes);
    bool RecogChar();
    int MatchChar(std::map<wchar_t, int>& keys);
    int Exclusive(int mode);
    int ExclusiveObverseSide(std::map<wchar_t, int>& keys, int mode);
    int ExclusiveReverseSide(std::map<wchar_t, int>& keys, int mode);
    int ProcessEx(CRawImage& image, tagRECT region, const wchar_t* keys, int count, int minHits, int subType);
    bool RecognizeEx(CRawImage& gray, const std::vector<tagRECT>& boxes, std::vector<OCR_RESULT>& results);
    int ExclusiveEx(const std::vector<OCR_RESULT>& results, const wchar_t* keys, int count, int minHits);

    bool init(CRawImage* image, int rotation, const std::vector<tagPOINT>& corners, const int& type);
    bool RotateImg();
    bool CropImg();
    void CalCropRegion(tagRECT& rect) const;
    void ExpandNumberRegion(tagRECT& region) const;
    static void MergeCCN(std::vector<tagRECT>& rects);
    int RTCheckCharSlant(CRawImage image);

    static bool compareRecgLeft(const OCR_RESULT& a, const OCR_RESULT& b);
    static bool sort_x(const tagRECT& a, const tagRECT& b);
    static bool sort_right(const tagRECT& a, const tagRECT& b);

    CRawImage* m_pImage;
    int m_nRotation;
    std::vector<tagPOINT> m_vecPoints;
    int m_nType;
    std::unique_ptr<tagRECT> m_pCardRect;
    std::unique_ptr<tagRECT> m_pNumberRegion;
    std::vector<tagRECT> m_vecComponents;
    std::vector<OCR_RESULT> m_vecResults;
    std::unique_ptr<CIPRecog> m_pRecog;
};
