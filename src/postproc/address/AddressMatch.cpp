/*
 * Corrects recognized address characters against a tree of place names with four levels: province,
 * city, county and a fourth one. A pass first scores the leading part of the text against
 * provinces and cities, then the rest against counties and fourth-level names, keeping ties at
 * each level. The surviving branches are spelled out as full candidate names. While several
 * remain, alternative recognition codes are tried to raise the score, and each success starts a
 * new pass; otherwise the first candidate may be written back into the characters. Scores are sums
 * over characters, and an average of 100 counts as a full match.
 */
#include "postproc/address/AddressMatch.h"

#include <algorithm>
#include <cwchar>

#include "postproc/CharText.h"
#include "postproc/WordMatch.h"

namespace libPelvarodinex {

namespace {

// Not owned: whoever sets a log must keep it alive until it is replaced or reset to null. Null
// turns logging off.
AddressAlignmentLog* g_alignmentLog = nullptr;

// Every alignment made here goes through this function, so an installed log sees them in call
// order.
int Align(const std::vector<wchar_t>& text, const AddressName& name, std::vector<CMatch>& matches) {
    if (g_alignmentLog) g_alignmentLog->push_back({text, name});
    return MatchChars(text, 0, name, matches);
}

// At least 1, so that averaging over an empty name does not divide by zero.
int NameLength(const AddressName& name) { return std::max(1, static_cast<int>(name.size())); }

}  // namespace

// Leaves the alignment in m_matches, where the next call overwrites it. Code that reads an
// alignment afterwards calls Align with its own vector instead.
int CAddressMatchCore::Score(const std::vector<wchar_t>& text, const AddressName& name) {
    return Align(text, name, m_matches);
}

// Returns a reference to the shared m_joined buffer, which saves an allocation per name but is
// valid only until the next call. Neither argument may be m_joined itself.
const AddressName& CAddressMatchCore::Joined(const AddressName& a, const AddressName& b) {
    m_joined.assign(a.begin(), a.end());
    m_joined.insert(m_joined.end(), b.begin(), b.end());
    return m_joined;
}

void SetAddressAlignmentLog(AddressAlignmentLog* log) { g_alignmentLog = log; }

// Unlike Joined, this returns an independent name, which candidates need because they are stored.
AddressName JoinNames(const AddressName& a, const AddressName& b) {
    AddressName joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

// True when the first and last matched positions are the same in text and name, so a name found
// shifted within the text is refused. Matches in between are not compared.
bool AlignedInPlace(const std::vector<CMatch>& matches) {
    int first = 0, last = 0, firstName = 0, lastName = 0;
    if (FindMatchIndex(first, last, firstName, lastName, matches)) return false;
    return first == firstName && last == lastName;
}

// Narrows the tree to plausible provinces. The pointers refer into m_tree and stay valid only
// while it is unchanged.
void CAddressMatchCore::FindMatchProvince(const std::vector<wchar_t>& text,
                                          std::vector<const CGroupAddress*>& result) {
    result.clear();
    std::vector<wchar_t> cut = text;
    // Text after the first province mark is dropped so that it cannot add to a province's score.
    // The zero test is needed because wcschr also finds the terminator.
    for (size_t i = 0; i < cut.size(); ++i)
        if (cut[i] != 0 && std::wcschr(m_provinceMarks, cut[i]) != nullptr) {
            cut.resize(i + 1);
            break;
        }
    bool prefix = false;
    std::vector<CMatch> matches;
    for (const CGroupAddress& province : m_tree) {
        const int score = Align(cut, province.name, matches);
        const int length = static_cast<int>(province.name.size());
        const int average = score / NameLength(province.name);
        if (average == 100) {
            // A full score may come from characters further on, so the name counts as a prefix
            // only if each of the first length positions matched. The size test comes first and
            // keeps the index within the text.
            bool isPrefix = cut.size() >= province.name.size();
            for (int i = 0; isPrefix && i < length; ++i)
                if (matches[static_cast<size_t>(i)].nScore == 0) isPrefix = false;
            // A prefix hit discards the weaker candidates so far and shuts out later half matches,
            // though later full matches are still added.
            if (isPrefix) {
                result.clear();
                prefix = true;
            }
            // Without a prefix hit, half the full score is enough: 150 for a name of three
            // characters.
            result.push_back(&province);
        } else if (!prefix && score >= 50 * length) {
            result.push_back(&province);
        }
    }
    // With no plausible province all are passed on, leaving the decision to the city scores.
    if (result.empty())
        for (const CGroupAddress& province : m_tree) result.push_back(&province);
}

// Scores province and city as one name and returns the best total, or the province score alone if
// no city qualifies.
int CAddressMatchCore::FindMaxMatchSecond(const std::vector<wchar_t>& text, const CGroupAddress& province,
                                          ProvinceHit& out) {
    out.province = &province;
    out.cities.clear();
    const int base = Score(text, province.name);
    int best = base, bestAverage = -1;
    for (const CSecondAddress& city : province.vecSecond) {
        const int score = Score(text, Joined(province.name, city.name));
        if (score < best || score == 0) continue;
        // The average covers only what the city adds, so a well matched province cannot carry a
        // poor city. If the province scores 300 and the joined name 500, a three-character city
        // gets 200 / 3 = 66 and passes; a gain of 149 gives 49 and fails.
        const int average = (score - base) / NameLength(city.name);
        if (average <= 49) continue;
        // On equal totals the higher average wins: a gain of 200 over two characters (100)
        // replaces the same gain over three (66).
        if (score > best || average > bestAverage) {
            out.cities.clear();
            best = score;
            bestAverage = average;
        }
        if (average == bestAverage) out.cities.push_back(CityHit{&city, {}});
    }
    return best;
}

int CAddressMatchCore::FindMaxMatchMainAddress(const std::vector<wchar_t>& main, std::vector<ProvinceHit>& result) {
    result.clear();
    std::vector<const CGroupAddress*> provinces;
    FindMatchProvince(main, provinces);
    int best = 0;
    bool any = false;
    for (const CGroupAddress* province : provinces) {
        ProvinceHit kept;
        const int score = FindMaxMatchSecond(main, *province, kept);
        // The any flag lets the first province in even when its score is 0.
        if (!any || score > best) {
            result.clear();
            best = score;
            any = true;
        }
        if (score == best) result.push_back(kept);
    }
    return best;
}

int CAddressMatchCore::FindMaxMatchThird(const std::vector<wchar_t>& rest, const CSecondAddress& city,
                                         std::vector<const CThirdAddress*>& out) {
    out.clear();
    int best = 0;
    std::vector<CMatch> matches;
    for (const CThirdAddress& county : city.vecThird) {
        const int score = Align(rest, county.name, matches);
        // Integer division sets the limit: a three-character county passes with 180 (60) but not
        // with 179 (59).
        if (score < best || score / NameLength(county.name) <= 59 || !AlignedInPlace(matches)) continue;
        if (score > best) out.clear();
        best = score;
        out.push_back(&county);
    }
    return best;
}

// Works like FindMaxMatchSecond one level down, but asks for an average of at least 60 and an
// alignment in place.
int CAddressMatchCore::FindMaxMatchFourth(const std::vector<wchar_t>& rest, const CThirdAddress& county,
                                          CountyHit& out) {
    out.county = &county;
    out.fourths.clear();
    const int base = Score(rest, county.name);
    int best = base, bestAverage = -1;
    std::vector<CMatch> matches;
    for (const AddressName& fourth : county.vecFourth) {
        const int score = Align(rest, Joined(county.name, fourth), matches);
        if (score < best || score == 0) continue;
        const int average = (score - base) / NameLength(fourth);
        if (average <= 59 || !AlignedInPlace(matches)) continue;
        if (score > best || average > bestAverage) {
            out.fourths.clear();
            best = score;
            bestAverage = average;
        }
        if (average == bestAverage) out.fourths.push_back(&fourth);
    }
    return best;
}

// Keeps the best cities per province and the best provinces overall, ties included. The result is
// cleared before provinces is read, so the two must be different vectors.
int CAddressMatchCore::FindMaxMatchSpecialAddress(const std::vector<wchar_t>& rest,
                                                  const std::vector<ProvinceHit>& provinces,
                                                  std::vector<ProvinceHit>& result) {
    result.clear();
    int bestProvince = -1;
    for (const ProvinceHit& province : provinces) {
        ProvinceHit keptProvince;
        keptProvince.province = province.province;
        // Starting below zero keeps cities without a matching county, at score 0, until a better
        // one displaces them.
        int bestCity = -1;
        for (const CityHit& city : province.cities) {
            std::vector<const CThirdAddress*> counties;
            FindMaxMatchThird(rest, *city.city, counties);
            CityHit keptCity;
            keptCity.city = city.city;
            int bestCounty = 0;
            bool anyCounty = false;
            for (const CThirdAddress* county : counties) {
                CountyHit keptCounty;
                const int score = FindMaxMatchFourth(rest, *county, keptCounty);
                if (!anyCounty || score > bestCounty) {
                    keptCity.counties.clear();
                    bestCounty = score;
                    anyCounty = true;
                }
                if (score == bestCounty) keptCity.counties.push_back(keptCounty);
            }
            if (bestCounty > bestCity) {
                keptProvince.cities.clear();
                bestCity = bestCounty;
            }
            if (bestCounty == bestCity) keptProvince.cities.push_back(keptCity);
        }
        // A province without cities counts as 0 and so ties with one whose cities found no county.
        const int score = std::max(bestCity, 0);
        if (score > bestProvince) {
            result.clear();
            bestProvince = score;
        }
        if (score == bestProvince) result.push_back(keptProvince);
    }
    return std::max(bestProvince, 0);
}

void CAddressMatchCore::FindSpecialAddress(const std::vector<OCR_RESULT>& chars, size_t mainLength,
                                           std::vector<wchar_t>& rest) {
    rest.clear();
    for (size_t i = mainLength; i < chars.size(); ++i) rest.push_back(static_cast<wchar_t>(chars[i].wCode[0]));
}

// Returns the sum of both partial scores. The result stays empty when there are no characters or
// the leading part scores nothing.
int CAddressMatchCore::FindMaxMatchAddress(std::vector<OCR_RESULT>& chars, std::vector<ProvinceHit>& result) {
    result.clear();
    if (chars.empty()) return 1;
    std::vector<wchar_t> main;
    bool cityMark = false;
    m_finder(chars, main, cityMark);
    std::vector<ProvinceHit> provinces;
    const int s1 = FindMaxMatchMainAddress(main, provinces);
    if (s1 <= 0) return 0;
    // From here on only the length of main matters, as the offset where the rest begins. Without a
    // city mark it is taken from the matched names: a province and one city of three characters
    // each put the rest at index 6.
    if (!cityMark) {
        main = provinces.front().province->name;
        for (const CityHit& city : provinces.front().cities)
            main.insert(main.end(), city.city->name.begin(), city.city->name.end());
    }
    std::vector<wchar_t> rest;
    FindSpecialAddress(chars, main.size(), rest);
    const int s2 = FindMaxMatchSpecialAddress(rest, provinces, result);
    return s1 + s2;
}

namespace {

// Depth first: province + city + county + fourth; a node without children
// ends a candidate there and its later siblings are not spelled.
void SpellCandidates(const std::vector<ProvinceHit>& tree, std::vector<AddressName>& out) {
    for (const ProvinceHit& p : tree) {
        // A province without cities adds its bare name, and the next province is still spelled.
        if (p.cities.empty()) {
            out.push_back(p.province->name);
            continue;
        }
        for (const CityHit& c : p.cities) {
            const AddressName pc = JoinNames(p.province->name, c.city->name);
            if (c.counties.empty()) {
                out.push_back(pc);
                break;
            }
            bool ended = false;
            for (const CountyHit& t : c.counties) {
                const AddressName pct = JoinNames(pc, t.county->name);
                if (t.fourths.empty()) {
                    out.push_back(pct);
                    ended = true;
                    break;
                }
                for (const AddressName* f : t.fourths) out.push_back(JoinNames(pct, *f));
            }
            if (ended) break;
        }
    }
}

}  // namespace

// Returns 0 once a candidate is settled, even if its score is too low to rewrite anything, and 1
// when the passes end without one.
int CAddressMatchCore::MatchAddress(std::vector<OCR_RESULT>& chars) {
    int previous = 0;
    // Each pass rewrites one best code; the bound only stops a cycle of
    // passes whose scores alternate.
    const size_t maxPasses = 4 * chars.size() + 4;
    for (size_t pass = 0; pass < maxPasses; ++pass) {
        std::vector<ProvinceHit> result;
        const int s = FindMaxMatchAddress(chars, result);
        // Since previous starts at 0, a first pass that scores nothing also ends here.
        if (s == previous) return 1;
        previous = s;
        std::vector<AddressName> candidates;
        SpellCandidates(result, candidates);
        if (candidates.empty()) return 1;
        std::vector<wchar_t> text = BestCodeText(chars);
        std::vector<std::vector<CMatch>> alignments(candidates.size());
        for (size_t k = 0; k < candidates.size(); ++k) Align(text, candidates[k], alignments[k]);

        bool improved = false;
        if (candidates.size() >= 2) {
            for (size_t k = 0; k < candidates.size() && !improved; ++k) {
                const size_t limit = std::min(text.size(), candidates[k].size());
                size_t aligned = 0;
                // Only positions the alignment left unmatched are tried, and the scan stops once
                // as many matches as the candidate has characters were seen.
                for (size_t pos = 0; pos < limit && aligned < candidates[k].size() && !improved; ++pos) {
                    if (alignments[k][pos].nScore != 0) {
                        ++aligned;
                        continue;
                    }
                    for (int c = 1; c <= 4; ++c) {
                        std::vector<wchar_t> trial = text;
                        trial[pos] = static_cast<wchar_t>(chars[pos].wCode[c]);
                        // The alternative replaces the best code rather than swapping with it, so
                        // the old code is lost. The tree must then be searched again, as another
                        // branch may now win.
                        if (Score(trial, candidates[k]) > s) {
                            chars[pos].wCode[0] = chars[pos].wCode[c];
                            improved = true;
                            break;
                        }
                    }
                }
            }
        }
        if (improved) continue;

        const AddressName& best = candidates.front();
        const int64_t m = static_cast<int64_t>(best.size());
        // More than half the full score is required: a nine-character candidate needs over 450.
        // The alignment still fits, because chars has not changed since it was made.
        if (static_cast<int64_t>(s) > 50 * m) RewriteMatchedSpan(chars, best, alignments.front());
        return 0;
    }
    return 1;
}

// Repairs marks and hyphens that stand for misread characters, judging by shape and neighbours.
void SpecialCharProcess(std::vector<OCR_RESULT>& chars) {
    static const wchar_t kMarks[] = L",\u3001*.t{}";
    for (size_t i = 0; i < chars.size();) {
        // Width 10 and height 16 give 32 > 30 and become a 1; height 15 gives 30 and stays as it
        // is.
        OCR_RESULT& c = chars[i];
        // height > 1.5 x width, without dividing by a zero width.
        if (c.wCode[0] != 0 && std::wcschr(kMarks, c.wCode[0]) != nullptr &&
            2 * static_cast<int64_t>(RectHeight(c.rc)) > 3 * static_cast<int64_t>(RectWidth(c.rc)))
            c.wCode[0] = L'1';
        if (c.wCode[0] == L'-') {
            // The index does not advance after an erase, so the character that moves into this
            // place is examined too, and a run of leading hyphens disappears. This test also
            // guards the neighbour access below.
            if (i == 0 || i + 1 == chars.size()) {
                chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // A hyphen between two Chinese characters is taken as the character for one, a single
            // horizontal stroke.
            if (IsCJKChar(chars[i - 1]) && IsCJKChar(chars[i + 1])) c.wCode[0] = 0x4E00;
        }
        ++i;
    }
}

}  // namespace libPelvarodinex
