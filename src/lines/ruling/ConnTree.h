#pragma once
// The dark runs of one band of an image, scan line by scan line, with the
// overlaps between the runs of neighbouring scan lines. The ruling-line
// detector (CDirLine) builds one tree per band and walks it to form chains.
//
// Direction 1 takes one scan line per image column (runs are vertical
// stretches, neighbours are the columns left and right); direction 0 one per
// image row. "Column" below means a scan line in either direction,
// "coordinate" its index, and start / end positions across it.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "util/Types.h"

// One run as a scanner delivers it. For 1-bit images outer and core extents
// are equal and the levels 255 and 0.
struct LineValleyStruct {
    int32_t nCoord;
    int32_t nOuterStart;
    int32_t nOuterEnd;
    int32_t nCoreStart;
    int32_t nCoreEnd;
    uint8_t nMaxLevel;
    uint8_t nMinLevel;
};

// The coordinate word of a node: the coordinate in the low 29 bits and two
// marks that the chain statistics set.
const uint32_t kConnCoordMask = 0x1fffffffu;
const uint32_t kConnEndRunMark = 1u << 30;    // first or last run of a chain
const uint32_t kConnIrregularMark = 1u << 31;  // an inner run much thicker than the chain
const uint32_t kConnMarks = kConnEndRunMark | kConnIrregularMark;

// One stored run. Its neighbours in the previous and the next column are
// consecutive in that column's list, so a (count, first) pair names them.
struct ConnTreeNode {
    int32_t nLeftCount;
    int32_t nLeftFirst;
    int32_t nRightCount;
    int32_t nRightFirst;
    int32_t nNext;      // next run of the same column, or next free node; -1 ends
    int32_t nPrevFree;  // previous free node
    uint32_t nCoordWord;
    int32_t nOuterStart;
    int32_t nOuterEnd;
    int32_t nCoreStart;
    int32_t nCoreEnd;
    uint8_t nMaxLevel;
    uint8_t nMinLevel;

    int32_t Coord() const { return static_cast<int32_t>(nCoordWord & kConnCoordMask); }
    bool Marked() const { return (nCoordWord & kConnMarks) != 0; }
};

// One connected component. The total sums the outer run lengths of all
// member runs except the seed.
struct ConnComponentStruct {
    int32_t nSeed;
    int32_t nTotal;
    int32_t nMinCoord;
    int32_t nMinCoreStart;
    int32_t nMaxCoord;
    int32_t nMaxCoreEnd;
};

class CConnTree {
public:
    CConnTree();
    ~CConnTree();
    CConnTree(const CConnTree&) = delete;
    CConnTree& operator=(const CConnTree&) = delete;

    int FreeMem();
    // 1 on success; 0 for a reversed band, a direction other than 0 and 1,
    // or when memory runs out.
    int Initialize(tagRECT band);
    int AllocNewNodes();
    // Columns are added in increasing coordinate order. -1 for a coordinate
    // outside the band; 0 otherwise.
    int AddNewCol(LineValleyStruct* runs, int count, int coordinate);
    int CopyValley(LineValleyStruct* runs, int count);
    // Columns relative to the band: -1 outside it, -2 not built yet, else 0.
    int MakeLeftConn(int column);
    int MakeRightConn(int column);
    int GetLeftMostX() const { return m_nLeftMost; }

    // Node indexes. Runs of one column are never connected.
    int IsConnected(int a, int b);
    int IsRightConnected(int from, int to);
    int IsLeftConnected(int from, int to);
    // Also reports the thickest stretch seen (extent) and, when not
    // connected, the number of columns that neither sweep reached (gap).
    int IsConnected2(int a, int b, int& extent, int& gap);
    int IsRightConnected2(int from, int to, int& extent, int& gap);
    int IsLeftConnected2(int from, int to, int& extent, int& gap);

    // 0; -1 without nodes or memory; -2 when a component walk fails.
    int GetAllConnComps();
    int GetConnComp(ConnComponentStruct& component, int seed, unsigned char* visited);
    int GetConnComp(ConnComponentStruct& component, int seed);
    // The node indexes of the component of component.nSeed, seed first, in
    // a new[] array (the caller deletes it) of *count entries; null when
    // memory runs out or the seed is no node.
    int* GetConnComp(ConnComponentStruct& component, int* count);

    // Readers for the detector that owns the tree.
    int Direction() const { return m_nDirection; }
    int UsedNodes() const { return m_nUsed; }
    int Columns() const { return m_nCols; }
    int FirstCoord() const { return m_nFirstCoord; }
    // Head of the column at coordinate: -2 not built or outside, -1 empty.
    int Head(int coordinate) const {
        const int c = coordinate - m_nFirstCoord;
        return c >= 0 && c < m_nCols ? m_Heads[static_cast<size_t>(c)] : -2;
    }
    bool ValidNode(int i) const { return i >= 0 && i < m_nUsed; }
    ConnTreeNode& Node(int i) { return m_Nodes[static_cast<size_t>(i)]; }
    const ConnTreeNode& Node(int i) const { return m_Nodes[static_cast<size_t>(i)]; }
    const ConnComponentStruct* Components() const { return m_Comps.data(); }
    int ComponentCount() const { return m_nComps; }

    int m_nDirection;  // 1 columns, 0 rows; -1 until the owner sets it
    int m_nLeft;
    int m_nTop;
    int m_nRight;
    int m_nBottom;

private:
    // Neighbours of every run of the frontier in the next (right) or the
    // previous column, a neighbour equal to the last one added dropped.
    void Advance(const std::vector<int32_t>& frontier, bool right, std::vector<int32_t>& next) const;
    bool InFrontier(const std::vector<int32_t>& frontier, int node) const;
    // Largest outer end - smallest outer start + 1 over the frontier.
    void FrontierExtent(const std::vector<int32_t>& frontier, int32_t& minStart, int32_t& maxEnd) const;
    int Connected2(int from, int to, bool right, int& extent, int& gap);
    int MakeConn(int column, bool left);

    int m_nCols;
    std::vector<int32_t> m_Heads;
    int m_nFreeHead;
    int m_nCapacity;
    int m_nUsed;  // nodes 0 .. m_nUsed - 1 hold runs
    int m_nLeftMost;
    int m_nFirstCoord;
    std::vector<ConnTreeNode> m_Nodes;
    std::vector<unsigned char> m_Visited;
    std::vector<int32_t> m_Stack;
    std::vector<ConnComponentStruct> m_Comps;
    int m_nComps;
};
