/*
 * Keeps the dark runs of a band in a pool of nodes addressed by index and answers which runs touch
 * across neighbouring scan lines. Initialize sizes the column table; AddNewCol then copies a
 * column's runs out of the free list and links them with the columns beside it. Two kinds of query
 * work on those links: sweeps that move strictly one way between two runs, and depth-first walks
 * that gather whole components. The owner has to set the direction before Initialize, and queries
 * know only the columns added so far.
 */
#include "lines/ruling/ConnTree.h"

#include <algorithm>
#include <new>

namespace {

// Growth step of the node pool. Growing can move the node array, which is why links are indexes
// and why a reference to a node must not be held across AllocNewNodes.
const int kNodeGrowth = 5000;
const int kComponentGrowth = 1000;

}  // namespace

// Direction -1 makes Initialize refuse until the owner picks 0 or 1. m_nLeftMost starts at the
// largest coordinate the 29-bit mask can hold, so std::min in AddNewCol takes over the first
// column that has runs.
CConnTree::CConnTree()
    : m_nDirection(-1), m_nLeft(0), m_nTop(0), m_nRight(-1), m_nBottom(-1), m_nCols(0), m_nFreeHead(-1),
      m_nCapacity(0), m_nUsed(0), m_nLeftMost(0x1fffffff), m_nFirstCoord(0), m_nComps(0) {}

CConnTree::~CConnTree() { FreeMem(); }

int CConnTree::FreeMem() {
    // Swapping with an empty vector gives the memory back, which clear() would not do. The
    // direction is left alone because Initialize calls this first and reads the direction
    // afterwards.
    std::vector<ConnTreeNode>().swap(m_Nodes);
    std::vector<int32_t>().swap(m_Heads);
    std::vector<unsigned char>().swap(m_Visited);
    std::vector<int32_t>().swap(m_Stack);
    std::vector<ConnComponentStruct>().swap(m_Comps);
    m_nCapacity = 0;
    m_nUsed = 0;
    m_nCols = 0;
    m_nComps = 0;
    m_nFreeHead = -1;
    return 0;
}

int CConnTree::Initialize(tagRECT band) {
    FreeMem();
    if (band.right < band.left || band.bottom < band.top) return 0;
    if (m_nDirection != 0 && m_nDirection != 1) return 0;
    m_nLeft = band.left;
    m_nTop = band.top;
    m_nRight = band.right;
    m_nBottom = band.bottom;
    // The 64-bit difference cannot overflow for extreme band limits. With direction 1 and a band
    // from left 100 to right 299 there are 200 columns, and coordinate 100 becomes column 0.
    const int64_t cols = m_nDirection == 1 ? int64_t(band.right) - band.left + 1 : int64_t(band.bottom) - band.top + 1;
    m_nFirstCoord = m_nDirection == 1 ? band.left : band.top;
    m_nLeftMost = 0x1fffffff;
    try {
        // Head -2 means the column was not built yet, -1 that it was added without runs. MakeConn
        // reports the first case as -2 and simply finds nothing to link in the second.
        m_Heads.assign(static_cast<size_t>(cols), -2);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_nCols = static_cast<int>(cols);
    return AllocNewNodes();
}

int CConnTree::AllocNewNodes() {
    const int first = m_nCapacity;
    try {
        m_Nodes.resize(static_cast<size_t>(first) + kNodeGrowth);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Strings the new nodes together in index order and ends the list at the last one. The
    // nPrevFree of the block's first node is provisional; it is set below, depending on whether
    // free nodes were left.
    for (int i = first; i < first + kNodeGrowth; ++i) {
        ConnTreeNode& n = m_Nodes[static_cast<size_t>(i)];
        n = ConnTreeNode();
        n.nLeftFirst = n.nRightFirst = -1;
        n.nNext = i + 1 < first + kNodeGrowth ? i + 1 : -1;
        n.nPrevFree = i - 1;
    }
    m_nCapacity = first + kNodeGrowth;
    // The calls inside this class come with an empty free list, so the new block becomes the whole
    // list. A direct call while nodes are still free appends the block at the tail instead.
    if (m_nFreeHead < 0) {
        m_nFreeHead = first;
        m_Nodes[static_cast<size_t>(first)].nPrevFree = -1;
    } else {
        int tail = m_nFreeHead;
        while (m_Nodes[static_cast<size_t>(tail)].nNext >= 0) tail = m_Nodes[static_cast<size_t>(tail)].nNext;
        m_Nodes[static_cast<size_t>(tail)].nNext = first;
        m_Nodes[static_cast<size_t>(first)].nPrevFree = tail;
    }
    return 1;
}

// The runs must be disjoint and in ascending order, because MakeConn sweeps two columns side by
// side and never steps back. An empty column needs no linking when columns arrive in rising order:
// the counts of the previous column towards it are already 0.
int CConnTree::AddNewCol(LineValleyStruct* runs, int count, int coordinate) {
    const int column = coordinate - m_nFirstCoord;
    if (column < 0 || column >= m_nCols || count < 0) return -1;
    if (count == 0) {
        m_Heads[static_cast<size_t>(column)] = -1;
        return 0;
    }
    if (m_nFreeHead < 0 && !AllocNewNodes()) return -1;
    // CopyValley takes nodes from the front of the free list, so the head noted here is the node
    // of the first run. It is stored only after the copy succeeded; on failure the column stays
    // marked as not built.
    const int head = m_nFreeHead;
    if (CopyValley(runs, count) != 0) return -1;
    m_Heads[static_cast<size_t>(column)] = head;
    m_nLeftMost = std::min(m_nLeftMost, coordinate);
    // An overlap is stored on both of its sides, so the new column and its neighbours each need a
    // pass. With rising coordinates column + 1 is not built yet, and the last call returns -2;
    // those links are made when that column arrives.
    MakeLeftConn(column);
    MakeRightConn(column - 1);
    MakeRightConn(column);
    MakeLeftConn(column + 1);
    return 0;
}

int CConnTree::CopyValley(LineValleyStruct* runs, int count) {
    if (count < 1 || !runs) return -1;
    int last = -1;
    for (int k = 0; k < count; ++k) {
        if (m_nFreeHead < 0 && !AllocNewNodes()) {
            if (last >= 0) m_Nodes[static_cast<size_t>(last)].nNext = -1;
            return -1;
        }
        const int i = m_nFreeHead;
        ConnTreeNode& n = m_Nodes[static_cast<size_t>(i)];
        // nNext serves the free list as well as the column list, so the next free node has to be
        // read before the field is reset below.
        m_nFreeHead = n.nNext;
        if (m_nFreeHead >= 0) m_Nodes[static_cast<size_t>(m_nFreeHead)].nPrevFree = -1;
        const LineValleyStruct& r = runs[k];
        n.nLeftCount = n.nRightCount = 0;
        n.nLeftFirst = n.nRightFirst = -1;
        n.nNext = -1;
        n.nPrevFree = -1;
        n.nCoordWord = static_cast<uint32_t>(r.nCoord) & kConnCoordMask;
        n.nOuterStart = r.nOuterStart;
        n.nOuterEnd = r.nOuterEnd;
        n.nCoreStart = r.nCoreStart;
        n.nCoreEnd = r.nCoreEnd;
        n.nMaxLevel = r.nMaxLevel;
        n.nMinLevel = r.nMinLevel;
        if (last >= 0) m_Nodes[static_cast<size_t>(last)].nNext = i;
        last = i;
        // The highest index taken plus one. Nodes return to the free list only through FreeMem, so
        // indexes 0 to m_nUsed - 1 all hold runs, which ValidNode and the visited arrays rely on.
        m_nUsed = std::max(m_nUsed, i + 1);
    }
    return 0;
}

int CConnTree::MakeLeftConn(int column) { return MakeConn(column, true); }
int CConnTree::MakeRightConn(int column) { return MakeConn(column, false); }

int CConnTree::MakeConn(int column, bool left) {
    if (column < 0 || column >= m_nCols) return -1;
    int r = m_Heads[static_cast<size_t>(column)];
    if (r == -2) return -2;
    const int other = left ? column - 1 : column + 1;
    int q = other >= 0 && other < m_nCols ? m_Heads[static_cast<size_t>(other)] : -1;
    if (q < 0) q = -1;
    // Both lists ascend, so one pass over each is enough. For a run 10..20 against neighbours
    // 5..8, 12..14 and 18..25, the first is skipped, the pair becomes count 2 starting at 12..14,
    // and q stays on 18..25, where a next run 22..28 begins its own count.
    for (; r >= 0; r = m_Nodes[static_cast<size_t>(r)].nNext) {
        ConnTreeNode& run = m_Nodes[static_cast<size_t>(r)];
        // Neighbours that end before this run starts cannot reach later runs either.
        while (q >= 0 && m_Nodes[static_cast<size_t>(q)].nCoreEnd < run.nCoreStart) q = m_Nodes[static_cast<size_t>(q)].nNext;
        int first = -1, count = 0;
        // Runs are neighbours when their core extents share at least one position. Cores 4..9 and
        // 10..20 touch only diagonally and are not linked.
        while (q >= 0 && m_Nodes[static_cast<size_t>(q)].nCoreStart <= run.nCoreEnd) {
            if (first < 0) first = q;
            ++count;
            // This neighbour may also reach the next run: resume there.
            if (m_Nodes[static_cast<size_t>(q)].nCoreEnd >= run.nCoreEnd) break;
            q = m_Nodes[static_cast<size_t>(q)].nNext;
        }
        if (left) {
            run.nLeftCount = count;
            run.nLeftFirst = first;
        } else {
            run.nRightCount = count;
            run.nRightFirst = first;
        }
    }
    return 0;
}

void CConnTree::Advance(const std::vector<int32_t>& frontier, bool right, std::vector<int32_t>& next) const {
    next.clear();
    // The frontier ascends and each node's neighbours are consecutive, so a run reached from two
    // frontier members can only repeat as the last entry. Comparing with back() therefore removes
    // all duplicates and keeps the result ascending.
    for (int32_t f : frontier) {
        const ConnTreeNode& n = m_Nodes[static_cast<size_t>(f)];
        int q = right ? n.nRightFirst : n.nLeftFirst;
        const int count = right ? n.nRightCount : n.nLeftCount;
        for (int k = 0; k < count && q >= 0; ++k, q = m_Nodes[static_cast<size_t>(q)].nNext)
            if (next.empty() || next.back() != q) next.push_back(q);
    }
}

bool CConnTree::InFrontier(const std::vector<int32_t>& frontier, int node) const {
    return std::find(frontier.begin(), frontier.end(), node) != frontier.end();
}

void CConnTree::FrontierExtent(const std::vector<int32_t>& frontier, int32_t& minStart, int32_t& maxEnd) const {
    for (int32_t f : frontier) {
        minStart = std::min(minStart, m_Nodes[static_cast<size_t>(f)].nOuterStart);
        maxEnd = std::max(maxEnd, m_Nodes[static_cast<size_t>(f)].nOuterEnd);
    }
}

// A path counts only if it moves one column further at each step. Two runs joined solely by a path
// that turns back, as around a U shape, give 0 here although they belong to the same component.
int CConnTree::IsConnected(int a, int b) {
    if (!ValidNode(a) || !ValidNode(b)) return 0;
    const int ca = Node(a).Coord(), cb = Node(b).Coord();
    if (ca == cb) return 0;
    const int l = ca < cb ? a : b, r = ca < cb ? b : a;
    return IsRightConnected(l, r) || IsLeftConnected(r, l) ? 1 : 0;
}

int CConnTree::IsRightConnected(int from, int to) {
    int extent, gap;
    if (!ValidNode(from) || !ValidNode(to) || Node(to).Coord() <= Node(from).Coord()) return 0;
    return Connected2(from, to, true, extent, gap) == 1 ? 1 : 0;
}

int CConnTree::IsLeftConnected(int from, int to) {
    int extent, gap;
    if (!ValidNode(from) || !ValidNode(to) || Node(to).Coord() >= Node(from).Coord()) return 0;
    return Connected2(from, to, false, extent, gap) == 1 ? 1 : 0;
}

int CConnTree::IsConnected2(int a, int b, int& extent, int& gap) {
    if (!ValidNode(a) || !ValidNode(b)) {
        extent = 1;
        gap = 0;
        return 0;
    }
    const int ca = Node(a).Coord(), cb = Node(b).Coord();
    if (ca < cb) return IsRightConnected2(a, b, extent, gap);
    if (ca > cb) return IsLeftConnected2(a, b, extent, gap);
    extent = 1;
    gap = 0;
    return 0;
}

int CConnTree::IsRightConnected2(int from, int to, int& extent, int& gap) {
    if (!ValidNode(from) || !ValidNode(to) || Node(to).Coord() <= Node(from).Coord()) {
        gap = 0;
        extent = 1;
        return 0;
    }
    return Connected2(from, to, true, extent, gap);
}

int CConnTree::IsLeftConnected2(int from, int to, int& extent, int& gap) {
    if (!ValidNode(from) || !ValidNode(to) || Node(to).Coord() >= Node(from).Coord()) {
        gap = 0;
        extent = 1;
        return 0;
    }
    return Connected2(from, to, false, extent, gap);
}

// Forward sweep from `from` towards `to` (right: over next-column
// neighbours), then, when it did not arrive, a backward sweep from `to` over
// at most the remaining gap. The two frontiers belong to the search and grow
// as needed, so any number of runs in one column is safe.
int CConnTree::Connected2(int from, int to, bool right, int& extent, int& gap) {
    const int target = Node(to).Coord();
    const int sign = right ? 1 : -1;
    extent = 1;
    // The distance left to the target column. It shrinks as the sweep advances and is 0 when the
    // sweep reaches that column, even if it arrives at other runs than the wanted one.
    gap = sign * (target - Node(from).Coord());
    std::vector<int32_t> cur(1, from), next;
    for (;;) {
        const int c = Node(cur[0]).Coord();
        gap = std::min(gap, sign * (target - c));
        if (c == target) {
            if (InFrontier(cur, to)) return 1;
            break;
        }
        Advance(cur, right, next);
        if (next.empty()) break;
        int32_t minStart = INT32_MAX, maxEnd = right ? 0 : INT32_MIN;
        FrontierExtent(cur, minStart, maxEnd);
        // Only frontiers that lead on to another column are measured. The span includes white
        // between the members: outer extents 10..12 and 40..42 give 33.
        if (right ? maxEnd > 0 : !cur.empty()) extent = std::max(extent, maxEnd - minStart + 1);
        cur.swap(next);
    }
    // The backward sweep is limited to the columns the forward one left over. From column 10 to 20
    // with the forward sweep ending at 14, g is 6; if the backward sweep gets from 20 down to 17,
    // gap falls to 2, the columns 15 and 16.
    const int g = gap;
    cur.assign(1, to);
    for (int k = 0; k < g && !cur.empty(); ++k) {
        const int c = Node(cur[0]).Coord();
        gap = std::min(gap, sign * (c - target) + g - 1);
        Advance(cur, !right, next);
        if (!next.empty()) {
            int32_t minStart = INT32_MAX, maxEnd = right ? 0 : INT32_MIN;
            FrontierExtent(cur, minStart, maxEnd);
            if (right ? maxEnd > 0 : !cur.empty()) extent = std::max(extent, maxEnd - minStart + 1);
        }
        cur.swap(next);
    }
    return 0;
}

// Sharing one visited array among all seeds gives each run to exactly one component, whose seed is
// its lowest node index. m_nComps is set last, so after a failure ComponentCount() stays 0.
int CConnTree::GetAllConnComps() {
    std::vector<ConnComponentStruct>().swap(m_Comps);
    m_nComps = 0;
    if (m_nUsed <= 0) return -1;
    try {
        m_Visited.assign(static_cast<size_t>(m_nUsed), 0);
        m_Comps.reserve(kComponentGrowth);
        for (int i = 0; i < m_nUsed; ++i) {
            if (m_Visited[static_cast<size_t>(i)]) continue;
            ConnComponentStruct c;
            if (GetConnComp(c, i, m_Visited.data()) != 0) return -2;
            if (m_Comps.size() == m_Comps.capacity()) m_Comps.reserve(m_Comps.size() + kComponentGrowth);
            m_Comps.push_back(c);
        }
        m_Comps.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        m_Comps.clear();
        return -1;
    }
    m_nComps = static_cast<int>(m_Comps.size());
    return 0;
}

// The visited array needs m_nUsed entries, and its marks stay set for the caller. The walk is
// depth-first with its own stack, so long components do not use up the call stack.
int CConnTree::GetConnComp(ConnComponentStruct& component, int seed, unsigned char* visited) {
    if (!ValidNode(seed) || !visited) return -1;
    // Each stack entry keeps how far its neighbour lists have been tried:
    // runs only ever become visited, so the first unvisited neighbour
    // never lies before that point.
    try {
        // A run is pushed at most once, when it is marked, so m_nUsed pairs of node and position
        // suffice. No resizing happens during the walk, which keeps the reference `tried` valid.
        m_Stack.resize(2 * static_cast<size_t>(m_nUsed));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const ConnTreeNode& s = Node(seed);
    component.nSeed = seed;
    component.nTotal = 0;
    component.nMinCoord = component.nMaxCoord = s.Coord();
    component.nMinCoreStart = s.nCoreStart;
    component.nMaxCoreEnd = s.nCoreEnd;
    visited[seed] = 1;
    size_t top = 0;
    m_Stack[0] = seed;
    m_Stack[1] = 0;
    for (;;) {
        const ConnTreeNode& n = Node(m_Stack[2 * top]);
        int32_t& tried = m_Stack[2 * top + 1];
        int found = -1;
        while (found < 0 && tried < n.nLeftCount + n.nRightCount) {
            const bool leftSide = tried < n.nLeftCount;
            // Positions count through the left neighbours first, then the right ones. As
            // neighbours are consecutive in their column, the k-th is k steps along nNext from the
            // first.
            const int k = leftSide ? tried : tried - n.nLeftCount;
            int q = leftSide ? n.nLeftFirst : n.nRightFirst;
            for (int step = 0; step < k; ++step) q = Node(q).nNext;
            if (!visited[q]) found = q;
            else ++tried;
        }
        if (found < 0) {
            if (top == 0) break;
            --top;
            continue;
        }
        visited[found] = 1;
        const ConnTreeNode& f = Node(found);
        component.nMinCoord = std::min(component.nMinCoord, f.Coord());
        component.nMaxCoord = std::max(component.nMaxCoord, f.Coord());
        component.nMinCoreStart = std::min(component.nMinCoreStart, f.nCoreStart);
        component.nMaxCoreEnd = std::max(component.nMaxCoreEnd, f.nCoreEnd);
        component.nTotal += f.nOuterEnd - f.nOuterStart + 1;
        ++top;
        m_Stack[2 * top] = found;
        m_Stack[2 * top + 1] = 0;
    }
    return 0;
}

// Starts from an empty visited array, so the result does not depend on earlier walks. At least one
// entry is allocated to keep data() non-null; with no nodes the seed check then rejects the call.
int CConnTree::GetConnComp(ConnComponentStruct& component, int seed) {
    std::vector<unsigned char> visited;
    try {
        visited.assign(static_cast<size_t>(std::max(m_nUsed, 1)), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return GetConnComp(component, seed, visited.data());
}

int* CConnTree::GetConnComp(ConnComponentStruct& component, int* count) {
    if (count) *count = 0;
    const int seed = component.nSeed;
    if (!ValidNode(seed)) return nullptr;
    int* out = nullptr;
    try {
        std::vector<unsigned char> visited(static_cast<size_t>(m_nUsed), 0);
        std::vector<int32_t> members, stack(1, seed);
        visited[static_cast<size_t>(seed)] = 1;
        members.push_back(seed);
        // The same walk as above, recording each run as it is reached.
        while (!stack.empty()) {
            // Unlike the walk above, the neighbour lists are searched from their start again each
            // time a run returns to the top of the stack. The result is the same, at the price of
            // repeated steps on runs with many neighbours.
            const ConnTreeNode& n = Node(stack.back());
            int found = -1;
            for (int side = 0; side < 2 && found < 0; ++side) {
                int q = side == 0 ? n.nLeftFirst : n.nRightFirst;
                const int c = side == 0 ? n.nLeftCount : n.nRightCount;
                for (int k = 0; k < c && q >= 0 && found < 0; ++k, q = Node(q).nNext)
                    if (!visited[static_cast<size_t>(q)]) found = q;
            }
            if (found < 0) {
                stack.pop_back();
                continue;
            }
            visited[static_cast<size_t>(found)] = 1;
            members.push_back(found);
            stack.push_back(found);
        }
        out = new int[members.size()];
        std::copy(members.begin(), members.end(), out);
        if (count) *count = static_cast<int>(members.size());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return out;
}
