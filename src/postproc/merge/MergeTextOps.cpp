// Merge operations on plain texts: copy, insert, cut, case, trim, filter and
// the choice of the closest candidate.
#include <stdint.h>

#include <algorithm>

#include "postproc/DateProcess.h"
#include "postproc/merge/OutputOptimization.h"
#include "util/Match.h"

namespace libPelvarodinex {

namespace {

// Carries out the string edits that template rules ask for, changing texts of the card in place
// through the pointers held in a Ref. An operation first resolves its texts and then reads the
// rule in its own way: nProcessPos is a position in one, a percentage to exceed in another and a
// mode code in a third. Source and destination may be the same text, which is why some operations
// copy before they write and why Synchronous excludes that case. The operations that choose a
// candidate score them all and keep the first of equal scores. Since results stay in the card, a
// later rule sees what an earlier one left.
typedef CStdStr<wchar_t> Text;

// Mean of the two coverage percentages of an alignment, in integers.
int64_t CoverageRate(const Text& a, const Text& b) {
    CTextMatch match;
    const int64_t la = a.GetLength();
    const int64_t lb = b.GetLength();
    // Lengths 4 and 5 with a match score of 400 give 9 * 400 / 40 = 90, the mean of 400/4 and
    // 400/5. The lower bound of 1 avoids a division by zero when a text is empty.
    const int64_t denom = std::max<int64_t>(2 * la * lb, 1);
    return (la + lb) * match.MatchTString(a, b) / denom;
}

// Pieces of a '$'-separated list; a list beginning with '$' is the one
// empty candidate, a text without '$' has none.
std::vector<Text> SplitCandidates(const Text& list) {
    std::vector<Text> out;
    if (list.Find(L'$') < 0) return out;
    if (list.GetAt(0) == L'$') {
        out.push_back(Text());
        return out;
    }
    int start = 0;
    for (int at = list.Find(L'$'); at >= 0; at = list.Find(L'$', start)) {
        out.push_back(list.Mid(start, at - start));
        start = at + 1;
    }
    // The rest after the last '$' is kept even when empty, so "A$" gives "A" and an empty
    // candidate. This matters to callers that take the last candidate as the default.
    out.push_back(list.Mid(start));
    return out;
}

// A position equal to the length is refused too; appending is asked for with -1 by the callers.
bool Insertable(int pos, const Text& t) { return pos >= 0 && pos < t.GetLength(); }

// A count worked out in 64 bits (positions come from template files), then
// held within what the text's cuts accept.
int CutCount(int64_t count, const Text& t) {
    // For a text of 5 characters, 9 becomes 6 and -7 becomes -1. The result fits an int, so the
    // cast loses nothing.
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(count, -1), t.GetLength() + 1));
}

}  // namespace

int COutputOptimizationProcess::ReplaceUnit(const CMergeUnit& rule) {
    // Only here may the source be of kind 5, which Src does not allow.
    const Ref src = FindRef(rule.nSrcUnitType, rule.nSrcUnitIndex, true);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    *dst.text = Text(*src.text);
    // A unit's rectangle is that of the field standing at the unit's
    // position among all units, when there is one.
    auto fieldOf = [this](const Ref& r) -> COutPutResult* {
        if (r.field) return r.field;
        std::vector<COutPutResult>& fields = m_pTemplate->vecOutPutResult;
        if (r.unitPos >= 0 && r.unitPos < static_cast<int>(fields.size())) return &fields[static_cast<size_t>(r.unitPos)];
        return nullptr;
    };
    COutPutResult* from = fieldOf(src);
    COutPutResult* to = fieldOf(dst);
    // The rectangle moves with the text, so that the destination's position shows where its new
    // content was read. It stays as it was when either side has no field.
    if (from && to) to->rcPosition = from->rcPosition;
    return 1;
}

int COutputOptimizationProcess::InsertUnit(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    // Copied first because source and destination may be one text, which would otherwise be
    // inserted into itself while it changes.
    const Text s = *src.text;
    if (rule.nProcessPos == -1)
        *dst.text += s;
    else if (Insertable(rule.nProcessPos, *dst.text))
        dst.text->Insert(rule.nProcessPos, s);
    return 1;
}

int COutputOptimizationProcess::InsertString(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!dst.text) return 1;
    // The position is tested against each text separately, so it can apply to one and be ignored
    // in the other when their lengths differ.
    auto insert = [&rule](Text& t) {
        if (rule.nProcessPos == -1)
            t += rule.strSrc;
        else if (Insertable(rule.nProcessPos, t))
            t.Insert(rule.nProcessPos, rule.strSrc);
    };
    insert(*dst.text);
    if (Synchronous(rule, src, dst)) insert(*src.text);
    return 1;
}

int COutputOptimizationProcess::ConditionReplace(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    const bool found = src.text->Find(rule.strSrc) >= 0;
    // bMeet chooses the case that triggers the replacement: 1 when the marker is present, 0 when
    // it is absent. Other values change nothing.
    if ((found && rule.bMeet == 1) || (!found && rule.bMeet == 0)) {
        *dst.text = rule.strDest;
        if (Synchronous(rule, src, dst)) *src.text = rule.strDest;
    }
    return 1;
}

int COutputOptimizationProcess::ConditonMatchReplace(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    const Text s = *src.text;
    const std::vector<Text> candidates = SplitCandidates(rule.strDest);
    int best = -1;
    bool aligned = false;
    // An empty marker means that the source itself is compared with the candidates. With a marker,
    // its presence in the source is only the condition, and the destination is what gets compared.
    if (rule.strSrc.IsEmpty()) {
        int64_t bestRate = 0;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const int64_t rate = CoverageRate(s, candidates[i]);
            if (rate > bestRate) {
                bestRate = rate;
                best = static_cast<int>(i);
            }
        }
        aligned = best >= 0;
        // The best candidate must exceed the percentage in nProcessPos; an equal rate is not
        // enough.
        if (aligned && rule.nProcessPos < bestRate) {
            Text chosen = candidates[static_cast<size_t>(best)];
            int start = rule.nSrcUintStart;
            int end = rule.nSrcUintEnd;
            // Start and end count from 1, and negative values count from the end, so -1 is the
            // last character. In a text of 10, start 3 and end 5 keep Left(2) and Right(5) and put
            // the candidate between them. When start is not below end, the candidate stands alone.
            if (start < 0) start += s.GetLength() + 1;
            if (end < 0) end += s.GetLength() + 1;
            if (0 < start && start < end) chosen = s.Left(start - 1) + chosen + s.Right(s.GetLength() - end);
            *dst.text = chosen;
        } else if (aligned || rule.nProcessPos >= 0) {
            // For a match that is too weak, bMeet 1 keeps the destination; otherwise the last
            // candidate serves as the default.
            if (rule.bMeet == 1) return 1;
            if (!candidates.empty()) *dst.text = candidates.back();
        }
    } else if (s.Find(rule.strSrc) >= 0) {
        CTextMatch match;
        int bestScore = 0;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const int score = match.MatchTString(*dst.text, candidates[i]) / 100;
            if (score > bestScore) {
                bestScore = score;
                best = static_cast<int>(i);
            }
        }
        aligned = best >= 0;
        *dst.text = aligned ? candidates[static_cast<size_t>(best)] : Text();
    } else {
        return 1;
    }
    // A negative nProcessPos asks for the last candidate when none matched at all. In the marker
    // case it replaces the empty text written just above.
    if (!aligned && rule.nProcessPos < 0 && !candidates.empty()) *dst.text = candidates.back();
    return 1;
}

int COutputOptimizationProcess::ConditionReplaceString(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    int e = src.text->Find(rule.strSrc);
    if (e < 0) return 0;
    const int srcLen = rule.strSrc.GetLength();
    const bool sync = Synchronous(rule, src, dst);
    if (rule.nProcessPos == -1) {
        // When S is D an edit can re-create the marker ahead of the search;
        // no rule that ends needs more than len(S) + 1 edits.
        const int cap = src.text->GetLength() + 1;
        for (int edits = 0; e >= 0 && edits < cap; ++edits) {
            dst.text->Delete(e, srcLen);
            dst.text->Insert(e, rule.strDest);
            e = src.text->Find(rule.strSrc, e + 1);
        }
        // The source is changed only after the loop, because the loop still searches it.
        if (sync) src.text->Replace(rule.strSrc, rule.strDest);
    } else if (rule.nProcessPos >= 0 && e < rule.nProcessPos) {
        // Only the first marker is replaced here, and only if it begins before nProcessPos. With
        // nProcessPos 3, a marker at 2 is replaced and one at 3 is left.
        dst.text->Delete(e, srcLen);
        dst.text->Insert(e, rule.strDest);
        if (sync) {
            src.text->Delete(e, srcLen);
            src.text->Insert(e, rule.strDest);
        }
    }
    return 1;
}

int COutputOptimizationProcess::UpperUniTString(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!dst.text) return 1;
    dst.text->MakeUpper();
    if (Synchronous(rule, src, dst)) src.text->MakeUpper();
    return 1;
}

// Searches for the marker in the source and cuts the destination at the offset found there. The
// mode in nProcessPos tells what goes: -1 the text before the marker, 0 the marker, 1 what follows
// it, 10 everything from the marker on.
int COutputOptimizationProcess::ConditonMatchDelete(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    if (!src.text) return 0;
    Text& s = *src.text;
    const int pos = rule.nProcessPos;
    const int g = s.Find(rule.strSrc);
    if (g < 0) {
        if (pos == -1 || pos == 0 || pos == 1) return 0;
        // Without the marker, a value above 1 is a count of characters to drop from the end: 2
        // turns "ABCDE" into "ABC". The start is held at 0 for texts shorter than the count.
        if (pos > 0) s.Delete(std::max(s.GetLength() - pos, 0), pos);
        return 1;
    }
    const Ref dst = Dest(rule);
    if (!dst.text) return 0;
    Text& d = *dst.text;
    // The offset comes from the source, so it may lie beyond a shorter destination, which then
    // stays unchanged.
    if (g >= d.GetLength()) return 1;
    const int srcLen = rule.strSrc.GetLength();
    const bool sync = Synchronous(rule, src, dst);
    if (pos == -1) {
        d.Delete(0, g);
        if (sync) s.Delete(0, g);
    } else if (pos == 0) {
        d.Delete(g, srcLen);
        if (sync) s.Delete(g, srcLen);
    } else if (pos == 1) {
        // One character after the marker is kept as well, such as a colon: with marker "NO",
        // "NO:123456" has keep = 3 and becomes "NO:".
        const int keep = g + srcLen + 1;
        const int count = d.GetLength() - keep;
        d.Delete(keep, count);
        if (sync) s.Delete(keep, count);
    } else if (pos == 10) {
        d = d.Left(g);
    }
    return 1;
}

int COutputOptimizationProcess::ConditonMatchDeleteSpecifiedChar(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    if (!src.text) return 0;
    const int e = src.text->Find(rule.strSrc);
    if (e < 0) return 0;
    const Ref dst = Dest(rule);
    if (!dst.text) return 0;
    if (e >= dst.text->GetLength()) return 1;
    const int srcLen = rule.strSrc.GetLength();
    // An empty character kind removes nothing.
    auto edit = [&](Text& t) {
        if (rule.nProcessPos == 0) {
            t.Delete(e, srcLen);
            return;
        }
        if (rule.strDest.IsEmpty()) return;
        // Only the first character of strDest counts. With marker ":" and a blank as the kind, "A
        // B:C D" becomes "AB:C D" in mode -1 and "A B:CD" in mode 1, where the character right
        // after the marker is out of reach.
        const wchar_t kind = rule.strDest.GetAt(0);
        if (rule.nProcessPos == -1) {
            Text head = t.Left(e);
            head.Remove(kind);
            t = head + t.Mid(e);
        } else if (rule.nProcessPos == 1) {
            const int keep = e + srcLen + 1;
            Text tail = t.Mid(keep);
            tail.Remove(kind);
            t = t.Left(keep) + tail;
        }
    };
    edit(*dst.text);
    if (Synchronous(rule, src, dst)) edit(*src.text);
    return 1;
}

int COutputOptimizationProcess::ConditionMatchUpperUnit(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    CTextMatch match;
    // The score is related to the shorter text, so a short text contained in a long one can still
    // reach a high rate. At least 1 is used, since either text may be empty.
    const int shorter = std::max(std::min(src.text->GetLength(), dst.text->GetLength()), 1);
    const int rate = static_cast<int>(static_cast<float>(match.MatchTString(*src.text, *dst.text)) /
                                      static_cast<float>(shorter));
    if (rule.nProcessPos < rate) dst.text->MakeUpper();
    if (Synchronous(rule, src, dst)) src.text->MakeUpper();
    return 1;
}

int COutputOptimizationProcess::TrimUnitLeft(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!dst.text) return 0;
    dst.text->TrimLeft();
    if (Synchronous(rule, src, dst)) src.text->TrimLeft();
    return 1;
}

int COutputOptimizationProcess::TrimUnitRight(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!dst.text) return 0;
    dst.text->TrimRight();
    if (Synchronous(rule, src, dst)) src.text->TrimRight();
    return 1;
}

int COutputOptimizationProcess::VerifyUnitByStrMatch(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    // Overlaying a text on itself could change nothing.
    if (src.text == dst.text) return 1;
    Text& s = *src.text;
    Text& d = *dst.text;
    int count = 0;
    const int offset = GetMaxMatchPos(s, d, count);
    if (offset < 0) return 1;
    const int shorter = std::max(std::min(s.GetLength(), d.GetLength()), 1);
    const float share = static_cast<float>(count * 100) / static_cast<float>(shorter);
    // The share may equal the threshold here, and the source must fit into the destination from
    // the offset on. That also rejects a longer source, for which the offset would point into the
    // source instead.
    if (static_cast<float>(rule.nProcessPos) <= share && s.GetLength() <= d.GetLength() - offset) {
        if (rule.strSrc.IsEmpty()) {
            d = d.Left(offset) + s + d.Mid(offset + s.GetLength());
        } else {
            // With "8B12" over "AB8812XY" the offset is 2 and three of four characters agree, a
            // share of 75. An empty strSrc gives "AB8B12XY". If strSrc lists only digits, the B is
            // not copied and the 8 stays.
            for (int k = 0; k < s.GetLength(); ++k)
                if (rule.strSrc.Find(s[static_cast<size_t>(k)]) >= 0) d.SetAt(offset + k, s[static_cast<size_t>(k)]);
        }
    }
    return 1;
}

int COutputOptimizationProcess::ConditionUpperUnit(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!dst.text || rule.strSrc.IsEmpty()) return 0;
    int in = 0;
    int out = 0;
    for (wchar_t c : *dst.text) (rule.strSrc.Find(c) >= 0 ? in : out) += 1;
    // For "ab1c" and the set "abc" the share is 3 * 100 / 4 = 75, so a threshold of 74 changes the
    // text and 75 does not. An empty text has share 0.
    const float share = static_cast<float>(in * 100) / static_cast<float>(std::max(in + out, 1));
    if (static_cast<float>(rule.nProcessPos) < share) {
        dst.text->MakeUpper();
        if (Synchronous(rule, src, dst)) src.text->MakeUpper();
    }
    return 1;
}

int COutputOptimizationProcess::InsertFromStartPos(const CMergeUnit& rule) {
    const Ref dst = Dest(rule);
    const Text t = dst.text ? *dst.text : Text();
    const int pos = rule.nProcessPos;
    // Here -1 empties the destination, whereas in InsertUnit it appends. Otherwise "ABCDE" with
    // position 2 and "-" gives "AB-CDE".
    const Text result = pos == -1 ? Text()
                                  : t.Left(CutCount(pos, t)) + rule.strSrc +
                                        t.Right(CutCount(int64_t(t.GetLength()) - pos, t));
    if (dst.text) *dst.text = result;
    return 1;
}

int COutputOptimizationProcess::InsertFromEndPos(const CMergeUnit& rule) {
    const Ref dst = Dest(rule);
    const Text t = dst.text ? *dst.text : Text();
    const int pos = rule.nProcessPos;
    // The same edit counted from the end: "ABCDE" with 2 and "-" gives "ABC-DE", and 0 appends.
    const Text result = pos == -1 ? Text()
                                  : t.Left(CutCount(int64_t(t.GetLength()) - pos, t)) + rule.strSrc +
                                        t.Right(CutCount(pos, t));
    if (dst.text) *dst.text = result;
    return 1;
}

int COutputOptimizationProcess::ReplacePartialStringByMeetMatchRate(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    // strSrc holds the two texts that enclose the part to correct, as left$right; without '$' the
    // rule does not apply.
    const int dollar = rule.strSrc.Find(L'$');
    if (dollar < 0) return 0;
    const Text left = rule.strSrc.Left(dollar);
    const Text right = rule.strSrc.Mid(dollar + 1);
    const Text s = *src.text;
    if (s.IsEmpty()) return 0;
    const int i = s.Find(left);
    const int j = s.Find(right);
    if (i < 0 || j < 0) return 0;
    // Leaves out one character for the left marker and one separator before the right marker. In
    // "X/CHINA CHN" with "/" and "CHN", i = 1 and j = 8, so five characters from 2 give "CHINA".
    Text seg = s.Mid(i + 1, j - i - 2);
    // Empty pieces (repeated '$') do not count.
    std::vector<Text> candidates;
    int start = 0;
    const int len = rule.strDest.GetLength();
    while (start <= len) {
        int at = rule.strDest.Find(L'$', start);
        if (at < 0) at = len;
        if (at > start) {
            Text piece = rule.strDest.Mid(start, at - start);
            candidates.push_back(piece.Trim());
        }
        start = at + 1;
    }
    int best = -1;
    // Starting just above zero keeps a candidate with no similarity at all from being chosen.
    double bestSimilarity = 1e-10;
    for (size_t k = 0; k < candidates.size(); ++k) {
        const double similarity = CalSimilarityOnTwoString(seg, candidates[k]);
        if (similarity > bestSimilarity) {
            bestSimilarity = similarity;
            best = static_cast<int>(k);
        }
    }
    if (best >= 0 && rule.nProcessPos >= 0 && bestSimilarity > rule.nProcessPos / 100.0) {
        Text chosen = candidates[static_cast<size_t>(best)];
        // In this operation bSynchronous widens the replaced part to take in the right marker and
        // writes it in lower case: "CHINA CHN" gives way to "china chn". The segment grows only
        // after it was scored, so the marker does not affect the choice.
        if (rule.bSynchronous == 1) {
            seg += L" ";
            seg += right;
            Text lowRight = right;
            chosen.MakeLower();
            chosen += L" ";
            chosen += lowRight.MakeLower();
        }
        src.text->Replace(seg, chosen);
        // Skipped for a shared text, where a second pass could replace inside what the first one
        // wrote.
        if (dst.text != src.text) dst.text->Replace(seg, chosen);
    }
    return 1;
}

int COutputOptimizationProcess::DeriveBothSideResultInText(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    // bMeet and bSynchronous are character counts here, for the left and the right end. "ABCDEFGH"
    // with 3 and 2 gives "ABCGH".
    if (src.text->IsEmpty() || rule.bMeet < 0 || rule.bSynchronous < 0) return 0;
    // Trimming comes before the cuts so that outer blanks are not counted as characters.
    src.text->Trim();
    Text t = src.text->Left(rule.bMeet) + src.text->Right(rule.bSynchronous);
    if (rule.nProcessPos == 1 && rule.nSrcUnitIndex == rule.nDestUnitIndex) {
        // A unit has no field type of its own.
        const RECOGTYPE srcType = src.field ? src.field->cellRecogType : 20;
        const RECOGTYPE dstType = dst.field ? dst.field->cellRecogType : 20;
        CDateProcess date;
        // The value 20 used for a unit is neither 4 nor 5, so only a field can start the date
        // step. If the two fields have one type each, the pass for 5 works on the output of the
        // pass for 4.
        for (RECOGTYPE type : {4, 5}) {
            if (srcType != type && dstType != type) continue;
            const Text in = t;
            date.ProcessDateInfo(rule.strSrc, in, rule.strDest, t, type);
        }
    }
    *src.text = t;
    *dst.text = t;
    return 1;
}

int COutputOptimizationProcess::CheckCHNPassportAddress(const CMergeUnit& rule, CStdStr<wchar_t>& dataDirectory) {
    if (!ReadDictionaryFile(dataDirectory + L"IssueAndBirth.txt", m_vecDictLines)) return 0;
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    // Both texts are scored together against whole dictionary lines, which hold both parts around
    // a slash.
    Text q = *src.text + *dst.text;
    q.MakeUpper();
    int best = -1;
    int64_t bestRate = 0;
    for (size_t i = 0; i < m_vecDictLines.size(); ++i) {
        const int64_t rate = CoverageRate(q, m_vecDictLines[i]);
        if (rate > bestRate) {
            bestRate = rate;
            best = static_cast<int>(i);
        }
    }
    if (best < 0) return 1;
    const Text line = m_vecDictLines[static_cast<size_t>(best)];
    CTextMatch match;
    // A line is accepted for its total rate or for a high score of the source alone, so a badly
    // read destination need not prevent the correction.
    if (rule.nProcessPos < bestRate || match.MatchTString(*src.text, line) > 199) {
        const int slash = line.Find(L'/');
        // Returning before the first write means that a line without a slash leaves both texts as
        // they were.
        if (slash < 0) return 0;
        *src.text = line.Left(slash);
        *dst.text = line.Mid(slash + 1);
    }
    return 1;
}

int COutputOptimizationProcess::filterByCharset(const CMergeUnit& rule) {
    const Ref dst = Dest(rule);
    // An empty set would delete the whole text, so it counts as not applicable.
    if (!dst.text || rule.strDest.IsEmpty()) return 0;
    Text kept;
    for (wchar_t c : *dst.text)
        if (rule.strDest.Find(c) >= 0) kept += c;
    *dst.text = kept;
    return 1;
}

int COutputOptimizationProcess::ReplaceString(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    Text& d = *dst.text;
    const int p = rule.nProcessPos;
    if (p < -1 || p >= d.GetLength()) return 1;
    // From position 1 on, the single character there is replaced without looking at the marker.
    // Only 0 and -1 go on to the marker loop.
    if (p >= 1) {
        d.Delete(p, 1);
        d.Insert(p, rule.strDest);
        return 1;
    }
    // A replacement that begins with the marker would re-create it for ever;
    // no rule that ends needs more repetitions than this.
    const int cap = d.GetLength() + rule.strSrc.GetLength() + 1;
    // Reversing lets the loop below work at the end of the text: "ABOO" with marker "O" and an
    // empty replacement becomes "OOBA", then "BA", and finally "AB". Marker and replacement are
    // therefore applied in reversed reading order.
    if (p == -1) d.MakeReverse();
    for (int n = 0; n < cap && !d.IsEmpty() && d.Find(rule.strSrc) == 0; ++n) {
        d.Delete(0, 1);
        d.Insert(0, rule.strDest);
    }
    if (p == -1) d.MakeReverse();
    return 1;
}

int COutputOptimizationProcess::ConditionUnemptyReplace(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    // An empty source never erases a destination that already has content.
    if (!src.text->IsEmpty()) *dst.text = Text(*src.text);
    return 1;
}

int COutputOptimizationProcess::delete_content_before_detiction(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    const int e = src.text->Find(rule.strSrc);
    if (e >= 0 && rule.bMeet == 1 && e < dst.text->GetLength()) {
        // The marker itself stays: cutting "XX:12" at ":" leaves ":12", and strDest goes in front
        // of it.
        dst.text->Delete(0, e);
        dst.text->Insert(0, rule.strDest);
    }
    return 1;
}

int COutputOptimizationProcess::delete_content_after_detiction(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    const int e = src.text->Find(rule.strSrc);
    if (e >= 0 && rule.bMeet == 1 && e < dst.text->GetLength()) {
        *dst.text = dst.text->Left(e + 1);
        dst.text->Insert(0, rule.strDest);
    }
    return 1;
}

int COutputOptimizationProcess::DeleteFromEndPos(const CMergeUnit& rule) {
    const Ref dst = Dest(rule);
    Text t = dst.text ? *dst.text : Text();
    const int pos = rule.nProcessPos;
    if (pos != -1 && pos < t.GetLength()) {
        // Position 0 is the last character, so "ABCDE" with 1 gives 3 and becomes "ABCE". Values
        // below -1 land past the end and are stopped by the next test; 64 bits keep the
        // subtraction from overflowing.
        const int64_t at = int64_t(t.GetLength()) - pos - 1;
        if (at < t.GetLength()) t.Delete(static_cast<int>(at), 1);
    } else {
        t.Empty();
    }
    if (dst.text) *dst.text = t;
    return 1;
}

}  // namespace libPelvarodinex
