#pragma once
// Text-line finder of the card-finding and crop layers: character-sized
// components of a 1-bit image become blocks, blocks linked to their nearest
// neighbours are chained into horizontal and vertical lines, and the lines
// are left in m_vecTextLines. A plain value used by one caller at a time.
#include <stdint.h>

#include <vector>

#include "cardfind/LayoutTypes.h"
#include "util/Types.h"

class CRawImage;

namespace libIPLayout {

class CAutoLayout {
public:
    CAutoLayout();
    ~CAutoLayout();
    CAutoLayout(const CAutoLayout&) = delete;
    CAutoLayout& operator=(const CAutoLayout&) = delete;

    void SetLayoutAtttib(bool buildHorizontal, bool buildVertical);
    // The image must be 1-bit; rect is the analysed area (right and bottom
    // exclusive). 0 done (also with no line), 1 no memory for the chunk map,
    // 4 a later step ran out of memory.
    int Analyze(CRawImage& image, tagRECT rect, int dpi);
    int AnalyzeTextLine(unsigned char** rows, int width, int height, tagRECT rect, int dpi);

    // Attribute of a line of extent a along its direction and b across it;
    // code 4 horizontal, 5 vertical.
    int LineAttribute(int a, int b, int code) const;

    std::vector<TextLineInfo> m_vecTextLines;
    CSimpleArrayZM<CBlock> m_arrBlocks;
    CSimpleArrayZM<CLine> m_arrLines;
    CSimpleArrayZM<CBlock> m_arrReverseBlocks;
    CSimpleArrayZM<CBlock> m_arrChunks;
    unsigned char** m_ppRows;
    int32_t m_nMinCharSize;
    int32_t m_nMaxCharSize;
    int32_t m_nCharSize;
    int32_t* m_pSizePeaks;
    int32_t m_nSizePeakCount;
    int32_t m_nReverseOption;
    unsigned char* m_pTagImage;
    int32_t m_nTagWidth;
    int32_t m_nTagHeight;
    int32_t m_nSizeLow;
    int32_t m_nSizeHigh;
    int32_t m_nChunkLabel[3000];
    int32_t m_nMaxChunkLabel;
    int32_t m_nContentKind;  // 0 none, 1 rows of dots, 2 columns of dots
    unsigned char* m_pInHorLine;
    unsigned char* m_pInVerLine;
    bool m_bBuildVerLines;
    bool m_bBuildHorLines;
    CSimpleArrayZM<CCandLine> m_arrHorCandLines;
    CSimpleArrayZM<CCandLine> m_arrVerCandLines;
    float m_fSkewAngle;  // radians
    int32_t m_nWidth;
    int32_t m_nHeight;
    std::vector<TextLineInfo> m_vecRowLines;
    std::vector<CTextRowInfo> m_vecRows;
    std::vector<int> m_vecRowIndex;
    bool m_bEraseSmall;
    int32_t m_nEraseMaxWidth;
    int32_t m_nEraseMaxHeight;

    // ---- Components and blocks ----

    int GetAllBlock3(tagRECT rc, bool forTable);
    int CalcConnectComponent1(tagRECT rc, CSimpleArrayZM<CBlock>& blocks);
    // The same labelling keeping every component of at least 16 pixels'
    // box area.
    int CalcConnectComponent(tagRECT rc, CSimpleArrayZM<CBlock>& blocks);
    // Size statistics of the blocks; 0 when the peak list cannot be had.
    int PeakValue();
    void SetAttribute(CBlock& block) const;
    void SetAttribute2(CBlock& block) const;
    float CalcRectConf(const tagRECT& rc) const;
    void CalcBlockConf();
    int MergeBlock();
    int MergeBlock1();
    int MergeBlock2();
    // Drops the blocks of the given class, keeping the order.
    void RemoveBlocks(uint8_t cls);

    // ---- Neighbours ----

    int CalcAllNeighbor(int mode);
    void RemoveSepLine();
    void MergeSepLine(int index);
    void TryMergeHorz(int count, int dir, const int* list, int b);
    void TryMergeVert(int count, int dir, const int* list, int b);
    int CheckContent();
    bool CheckContent(int dir);
    bool CheckBlackDot(const CBlock& block) const;
    void CalculateNNCS();

    // ---- Lines ----

    int MergeLineReal();
    int CreateCandLine();
    // 1 done (the list holds the line, maybe fewer than 2 blocks), 0 gather
    // again, -1 no memory.
    int AddAllNeighbors(int seed, CSimpleArrayZM<int>& list, int mode);
    int AddCandLine(CSimpleArrayZM<CCandLine>& lines, const CSimpleArrayZM<int>& list, unsigned char* marks);
    void RemoveCandLine(CSimpleArrayZM<CCandLine>& lines);
    void DelOnEdge();
    void MergeOverlapped();
    // The same without skipping unchanged pairs (kept to check the above).
    void MergeOverlappedPlain();
    // A absorbs B when their rectangles and chunks allow it (round `type`).
    bool MergePair(int type, CCandLine& A, CCandLine& B);
    void MergeAloneChar();
    void CalcConfidence(CCandLine& line, int dir);
    int DealConfusedLine();
    int DealOneConfusedLine(int index, int dir);
    void ResetBlockIndex();
    int EstimateSkewByCandLine();
    int CalculateSkewByWordLines(std::vector<CCN_LINE>& lines, bool horizontal);
    int CandLineToLine();

    // ---- Options and helpers nothing in the library uses ----

    // The character boxes of the rectangle: every block comes out as a line
    // of its own with attribute 6. Results as Analyze.
    int SegmentChars(CRawImage& image, tagRECT rect, int dpi);
    // Size statistics from the histogram of block heights.
    int LineHeightAnalysis();
    void MergeHoriOverlap();

    // After the components, blocks narrower than maxWidth and lower than
    // maxHeight are removed.
    void EnableErasingSmallBlock(int maxWidth, int maxHeight, bool on);
    // Whether the list holds a line.
    static bool Cluster2Line(const std::vector<TextLineInfo>& lines);
    // A tent (1 - |top + bottom - 2y| / height) x 1,000 per row of each line
    // at least 10 pixels high, added into m_vecRowIndex (one entry per row
    // of the image).
    void CalcHoriProj(const std::vector<TextLineInfo>& lines);
    static int MergeContainment() { return 1; }
    // Height at most 15 and width under 16.
    static bool IsDot(const tagRECT& rc);

    // ---- Rows of lines, reverse text and table rules ----

    // Analyze, then the output lines gathered into rows in m_vecRows.
    // 0 done, -1 analysis or splitting failed, -3 clustering failed, -4 a
    // merging step failed.
    int GetTextLine(CRawImage& image, tagRECT rect, int dpi);
    int SplitOverHeightBolck();
    int Cluster2LineBase();
    int MergeRowsInclude();
    int MergeRowInSameHeight();
    void MergeSmallBlocks();
    void MergeInRows();
    // Edge-list neighbour links between the row rectangles.
    void CalcRowNeighbor();
    void MergeAndSplitNeighbor();
    void MergeOverHeightLine();
    int FormatOutput();
    // Union rectangle of each row's lines; every line attribute 4.
    void UpdateEdge();

    // Reverse text (m_nReverseOption bit 0): large mostly black blocks
    // whose white pieces look like characters are replaced by those pieces
    // and inverted in the image. 1 done, 0 no memory.
    int CheckReverse();
    // The white runs of the rectangle labelled as black ones are.
    int CalcConnectComponentForReverse(tagRECT rc, CSimpleArrayZM<CBlock>& blocks);
    // Whether the pieces in m_arrReverseBlocks read as reversed text.
    bool IsReverse() const;
    // The block and the blocks inside it give way to m_arrReverseBlocks.
    // 1 done, 0 no memory.
    int ChangeBlockArray(int index);
    // Each row of rc inverted between its first and last black pixel.
    void ReverseArea(const tagRECT& rc);

    // Table rules: a thin horizontal block is stretched down over the thin
    // vertical blocks hanging from its ends, which are then removed.
    void Process3LineTable();

    // Chunk label at a pixel of the label map (clamped to the image).
    int ChunkLabel(int x, int y) const;
    bool SameChunk(const tagRECT& rc) const;

private:
    int LabelBlocks(tagRECT rc, CSimpleArrayZM<CBlock>& blocks, bool characterSized);
    int SizeStatistics(bool heightsOnly);
    int BeginAnalysis(unsigned char** rows, int width, int height, tagRECT rect, int dpi, tagRECT& rc);
    void FreeWork();
    void FreeCandLines();
    void GroupChunks();
    int BuildTagImage();
    void AssembleOutput();
    // Per-block scratch for membership tests.
    std::vector<uint32_t> m_stamp;
    uint32_t m_nStamp;
    uint32_t NextStamp();
    // Edge lists of the last neighbour pass.
    std::vector<EDGE_EVENT> m_hEvents;
    std::vector<EDGE_EVENT> m_vEvents;
    // Block indices of each candidate line, per direction.
    std::vector<std::vector<int>> m_blockLines[2];
    int WhichCandLine(int block, int dir) const;
    void IndexCandLines(int dir);
    void CollectBroken(bool horizontal);
};

}  // namespace libIPLayout
