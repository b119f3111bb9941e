#include "postproc/MRZ.h"

#include <cwchar>
#include <utility>

namespace libPelvarodinex {

namespace {

// The commas keep a group of three capitals from matching across two neighbouring codes, so a
// plain substring search is enough. Keep the separator and the three-letter width when adding a
// code.
const wchar_t kCountryCodes[] =
    L"AFG,ALA,ALB,DZA,ASM,AND,AGO,AIA,ATA,ATG,ARG,ARM,ABW,AUS,AUT,AZE,"
    L"BHS,BHR,BGD,BRB,BLR,BEL,BLZ,BEN,BMU,BTN,BOL,BES,BIH,BWA,BVT,BRA,"
    L"IOT,BRN,BGR,BFA,BDI,KHM,CMR,CAN,CPV,CYM,CAF,TCD,CHL,CHN,HKG,MAC,"
    L"TWN,CXR,CCK,COL,COM,COG,COD,COK,CRI,CIV,HRV,CUB,CUW,CYP,CZE,DNK,"
    L"DJI,DMA,DOM,TMP,EAC,ECU,EGY,SLV,GNQ,GDQ,ERI,EST,ETH,FLK,FRO,FJI,"
    L"FIN,FRA,GUF,PYF,ATF,GAB,GMB,GEO,DEU,GHA,GIB,GRC,GRL,GRD,GLP,GUM,"
    L"GTM,GGY,GIN,GNB,GUY,HTI,HMD,HND,HUN,ISL,IND,IDN,IRN,IRQ,IRL,IMN,"
    L"ISR,ITA,JAM,JPN,JEY,JOR,KAZ,KEN,KIR,PRK,KOR,KWT,KGZ,LAO,LVA,LBN,"
    L"LSO,LBR,LBY,LIE,LTU,LUX,MKD,MDG,MWI,MYS,MDV,MLI,MLT,MHL,MTQ,MRT,"
    L"MUS,MYT,MEX,FSM,MDA,MCO,MNG,MSR,MAR,MOZ,MMR,NAM,NRU,NPL,NLD,ANT,"
    L"NTZ,NCL,NZL,NIC,NER,NGA,NIU,NFK,MNP,NOR,OMN,PAK,PLW,PSE,PAN,PNG,"
    L"PRY,PER,PHL,PCN,POL,PRT,PRI,QAT,REU,ROU,ROM,RUS,RWA,SHN,KNA,LCA,"
    L"SPM,VCT,WSM,SMR,STP,SAU,SEN,SYC,SLE,SGP,SXM,SVK,SVN,SLB,SOM,ZAF,"
    L"SGS,ESP,LKA,SDN,SUR,SJM,SWZ,SWE,CHE,SYR,TJK,TZA,THA,TLS,TGO,TKL,"
    L"TON,TTO,TUN,TUR,TKM,TCA,TUV,UGA,UKR,ARE,GBR,GBD,GBN,GBO,GBP,GBS,"
    L"USA,UMI,URY,UZB,VUT,VAT,VEN,VNM,VGB,VIR,WLF,ESH,YEM,YUG,ZMB,ZWE,"
    L"UNO,UNA,UNK,XXA,XXB,XXC,XXX,USR,SRB,MNE,SSD,PPK,BLM,MAF,UYG,UTO";

// Character values of the check-digit rule. A character outside digits,
// capitals and '<' takes the value of the one read before it (0 first), so
// each operation reads through its own reader.
class ValueReader {
public:
    int Read(wchar_t c) {
        // Digits keep their value and capitals run from 10 for A to 35 for Z. After 'B' a
        // lower-case letter therefore counts as 11 again, and as 0 when nothing was read before
        // it.
        if (c >= L'0' && c <= L'9') m_prev = c - L'0';
        else if (c >= L'A' && c <= L'Z') m_prev = c - L'A' + 10;
        else if (c == L'<') m_prev = 0;
        return m_prev;
    }

private:
    int m_prev = 0;
};

const int kWeights[3] = {7, 3, 1};

// Expects a sum that is not negative, which holds for sums of character values and weights.
wchar_t DigitChar(int sum) { return static_cast<wchar_t>(L'0' + sum % 10); }

// The check-digit character of a whole stretch.
wchar_t CheckDigitOf(const CStdStr<wchar_t>& text, int first, int last) {
    ValueReader values;
    int sum = 0;
    // The weight follows the distance from `first`, so each stretch starts at 7 wherever it lies
    // in the text. "123" gives 1*7 + 2*3 + 3*1 = 16 and so '6'. An empty stretch gives '0'.
    for (int i = first; i <= last; ++i) sum += values.Read(text.GetAt(i)) * kWeights[(i - first) % 3];
    return DigitChar(sum);
}

// The first entry of wCode is the character in force; the further entries are alternatives that
// CheckMRZCHAR can fall back on.
wchar_t Best(const OCR_RESULT& r) { return static_cast<wchar_t>(r.wCode[0]); }
// Overwrites the leading candidate without keeping it elsewhere, so a caller that may want to go
// back must remember the old character, as the trial swaps in ModifyPPMRZ2 do.
void SetBest(OCR_RESULT& r, wchar_t c) { r.wCode[0] = static_cast<uint16_t>(c); }
bool IsCapital(wchar_t c) { return c >= L'A' && c <= L'Z'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Does no bounds check: the line must hold at least first + 3 characters, which the callers make
// sure of by testing the length first.
CStdStr<wchar_t> Group(const std::vector<OCR_RESULT>& line, int first) {
    CStdStr<wchar_t> g;
    for (int i = first; i < first + 3; ++i) g += Best(line[static_cast<size_t>(i)]);
    return g;
}

// Find gives a negative index when nothing matches. A group with a filler such as "D<<" is not
// known, since the list holds no '<'.
bool KnownCode(const CStdStr<wchar_t>& code) { return CMRZ::strCountryCode.Find(code.c_str()) >= 0; }

// The three fields of a permit line with their check characters.
struct PermitField {
    int first;
    int last;
    int check;
};
// The order of the three rows is shared with the code tables in CMRZCheck::HKAndMacao, which are
// indexed in step with them. Change both together.
const PermitField kHKMacaoLayout1[3] = {{15, 25, 26}, {0, 5, 6}, {8, 13, 14}};
const PermitField kLayout2[3] = {{2, 10, 11}, {23, 28, 29}, {15, 20, 21}};

CStdStr<wchar_t> FieldWithCheck(const CStdStr<wchar_t>& text, const PermitField& f) {
    // The check character is appended so that CheckSingleField finds it in last place, even if it
    // did not follow the field in the line.
    return text.Mid(f.first, f.last - f.first + 1) + text.Mid(f.check, 1);
}

int CheckPermit(CMRZ& mrz, const CStdStr<wchar_t>& text, const PermitField* fields) {
    // The highest position used by the layouts is 29, so 30 characters cover each field and its
    // check. The first failing field ends the test.
    if (text.GetLength() < 30) return 0;
    for (int k = 0; k < 3; ++k)
        if (!mrz.CheckSingleField(FieldWithCheck(text, fields[k]))) return 0;
    return 1;
}

// Narrow text widened through the current locale; a byte the locale cannot
// read stands for itself.
CStdStr<wchar_t> Widen(const std::string& text) {
    CStdStr<wchar_t> out;
    std::mbstate_t state{};
    size_t i = 0;
    while (i < text.size()) {
        wchar_t wc = 0;
        const size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            // After a failed conversion the state cannot be relied on, so it is reset before the
            // next byte is tried. An incomplete sequence at the end of the text takes the same
            // path, byte by byte.
            state = std::mbstate_t{};
            out += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
            ++i;
        } else if (n == 0) {
            // mbrtowc reports 0 for a null character, so the index is moved by hand; adding n
            // would loop forever.
            out += L'\0';
            ++i;
        } else {
            out += wc;
            i += n;
        }
    }
    return out;
}

// Narrow substring with clamped bounds.
std::string Cut(const std::string& text, int first, int count) {
    // substr throws when the start lies past the end, hence the test; a count that runs past the
    // end is shortened by substr itself. A field wholly outside the text becomes empty, and
    // CheckSingleField fails an empty field.
    if (first < 0 || count <= 0 || static_cast<size_t>(first) >= text.size()) return std::string();
    return text.substr(static_cast<size_t>(first), static_cast<size_t>(count));
}

std::string CheckField(const std::string& text, int first, int last, int check) {
    return Cut(text, first, last - first + 1) + Cut(text, check, 1);
}

// The character at `check` (right after the stretch) compared as a value:
// '<' passes as 0, a foreign character counts as the one before it.
bool ValueMatches(const std::string& narrow, int first, int last, int check) {
    const CStdStr<wchar_t> text = Widen(Cut(narrow, first, check - first + 1));
    // A short line, or a multi-byte character that widens to a single one, leaves fewer characters
    // than positions. The indexes below would then be off, so the field fails.
    if (text.GetLength() != check - first + 1) return false;
    ValueReader values;
    int sum = 0;
    for (int i = 0; i <= last - first; ++i) sum += values.Read(text.GetAt(i)) * kWeights[i % 3];
    // The same reader goes on to the check character, which lets a foreign one take the value of
    // the last character of the stretch. A capital is worth 10 or more and so cannot match a
    // remainder of 0 to 9.
    return values.Read(text.GetAt(check - first)) == sum % 10;
}

}  // namespace

// Both classes take their text from the one array, so a code added there reaches both.
const CStdStr<wchar_t> CMRZ::strCountryCode = kCountryCodes;
const CStdStr<wchar_t> CMRZCheck::strCountryCode = kCountryCodes;

// ---- CMRZ

int CMRZ::CheckSingleField(CStdStr<wchar_t> field) {
    const int n = field.GetLength();
    if (n == 0) return 0;
    // Compares characters, not values, so a '<' in last place fails here even when the sum ends in
    // 0. A field of one character passes only as '0', because nothing stands before it.
    return field.GetAt(n - 1) == CheckDigitOf(field, 0, n - 2) ? 1 : 0;
}

void CMRZ::OcrResult2Str(const std::vector<OCR_RESULT>& line, CStdStr<wchar_t>& text) {
    // Appends without clearing, so the caller must pass an empty string to get the text of this
    // line alone.
    for (const OCR_RESULT& r : line) text += Best(r);
}

int CMRZ::CheckPPMRZ2(std::vector<OCR_RESULT>& line) {
    CStdStr<wchar_t> text;
    OcrResult2Str(line, text);
    // The values are computed once for the whole line and shared by the head, optional and
    // composite tests, which run in that order. The code returned is thus the first failure, and a
    // later field is reached only once the earlier ones pass.
    const std::vector<int> values = CheckValues(text);
    const int head = CheckTD3Head(text, values);
    if (head != 0) return head;
    const int n = text.GetLength();
    // Position 42 is about to be read, so the length is tested first. A line of exactly 43
    // characters still has its optional data tested and can return 4 before it returns 7.
    if (n <= 42) return 7;
    if (!TD3OptionalPasses(values)) return 4;
    if (n <= 43) return 7;
    const wchar_t composite = TD3CompositeDigit(values);
    if (text.GetAt(43) == composite) return 0;
    const CStdStr<wchar_t> nationality = Group(line, 10);
    // The line changes although 5 is still returned: a second call on the same line then returns
    // 0. Callers that use this as a plain test must expect the edit.
    if (nationality != L"ISR" && nationality != L"IRN") SetBest(line[43], composite);
    return 5;
}

std::vector<int> CMRZ::CheckValues(const CStdStr<wchar_t>& text) {
    ValueReader reader;
    std::vector<int> values(static_cast<size_t>(text.GetLength()));
    // One reader runs over the whole text, so a foreign character at the start of a field takes
    // the value of the character before that field. CheckDigitOf starts from 0 instead.
    for (size_t i = 0; i < values.size(); ++i) values[i] = reader.Read(text[i]);
    return values;
}

int CMRZ::StretchSum(const std::vector<int>& values, int first, int last) {
    int sum = 0;
    // `last` must be a valid index of `values`; no bounds are tested here.
    for (int i = first; i <= last; ++i) sum += values[static_cast<size_t>(i)] * kWeights[(i - first) % 3];
    return sum;
}

int CMRZ::CheckTD3Head(const CStdStr<wchar_t>& text, const std::vector<int>& values) {
    static const struct {
        int first, last, code;
    } kFields[3] = {{0, 8, 1}, {13, 18, 2}, {21, 26, 3}};
    const int n = text.GetLength();
    for (const auto& f : kFields) {
        // The length is tested per field, so a short line whose number is wrong reports 1 rather
        // than 7.
        if (n <= f.last + 1) return 7;
        if (text.GetAt(f.last + 1) != DigitChar(StretchSum(values, f.first, f.last))) return f.code;
    }
    return 0;
}

bool CMRZ::TD3OptionalPasses(const std::vector<int>& values) {
    // Comparing values lets '<' pass as 0. A stretch of fillers alone sums to 0, so both '<' and
    // '0' are accepted after it.
    return values[42] == StretchSum(values, 28, 41) % 10;
}

wchar_t CMRZ::TD3CompositeDigit(const std::vector<int>& values) {
    // The weights run on across the stretches.
    int sum = 0, k = 0;
    // Unlike StretchSum, `k` is not restarted: positions 0-9 use up ten weights, so position 13
    // takes the weight 3 and position 21 the weight 1. The check characters at 9, 19, 27 and 42
    // are included.
    for (const auto& s : {std::make_pair(0, 9), std::make_pair(13, 19), std::make_pair(21, 42)})
        for (int i = s.first; i <= s.second; ++i) sum += values[static_cast<size_t>(i)] * kWeights[k++ % 3];
    return DigitChar(sum);
}

int CMRZ::CheckTD1(std::vector<OCR_RESULT>& line) {
    CStdStr<wchar_t> text;
    OcrResult2Str(line, text);
    if (text.GetLength() < 60) return -1;
    ValueReader values;
    int number = 0, birth = 0, expiry = 0, composite = 0;
    int compositeIndex = 0;
    for (int i = 5; i <= 59; ++i) {
        const wchar_t c = text.GetAt(i);
        // Each character is read, even those outside the sums, because a foreign character takes
        // the value of its predecessor.
        const int v = values.Read(c);
        const bool inComposite = (i <= 36) || (i >= 38 && i <= 44) || (i >= 48 && i <= 58);
        // Done before the branches so that the check characters at 14, 36 and 44 enter the
        // composite as well. Its index counts only the included characters and steps over 37 and
        // 45-47 without a break in the weights.
        if (inComposite) composite += v * kWeights[compositeIndex++ % 3];
        if (i <= 13) {
            number += v * kWeights[(i - 5) % 3];
        } else if (i == 14) {
            // The first mismatch ends the check, so later fields stay untested; the text version
            // in CMRZCheck goes on and lists them.
            if (c != DigitChar(number)) return 1;
        } else if (i >= 30 && i <= 35) {
            birth += v * kWeights[(i - 30) % 3];
        } else if (i == 36) {
            if (c != DigitChar(birth)) return 1;
        } else if (i >= 38 && i <= 43) {
            expiry += v * kWeights[(i - 38) % 3];
        } else if (i == 44) {
            if (c != DigitChar(expiry)) return 2;
        } else if (i == 59) {
            return c == DigitChar(composite) ? 0 : 3;
        }
    }
    return 3;
}

int CMRZ::HKAndMacao(CStdStr<wchar_t> text, int layout) {
    // A layout other than 1 or 2 counts as a failure.
    if (layout == 1) return CheckPermit(*this, text, kHKMacaoLayout1);
    if (layout == 2) return CheckPermit(*this, text, kLayout2);
    return 0;
}

int CMRZ::HKAndMacao(std::vector<OCR_RESULT>& line, int layout) {
    CStdStr<wchar_t> text;
    OcrResult2Str(line, text);
    return HKAndMacao(text, layout);
}

int CMRZ::Taiwan(CStdStr<wchar_t> text) { return CheckPermit(*this, text, kLayout2); }

int CMRZ::Taiwan(std::vector<OCR_RESULT>& line) {
    CStdStr<wchar_t> text;
    OcrResult2Str(line, text);
    return Taiwan(text);
}

void CMRZ::CheckCountryCode(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2) {
    if (line1.size() < 36 || line2.size() < 36) return;
    // Equal codes are left alone even if they are not in the list, since there is nothing to
    // decide between them.
    if (Group(line1, 2) == Group(line2, 10)) return;
    for (int k = 0; k < 3; ++k) {
        // A 6 cannot belong to a code, so it is read as G in both lines before the lookup. This
        // change stays even if neither code turns out to be known.
        if (Best(line1[2 + k]) == L'6') SetBest(line1[2 + k], L'G');
        if (Best(line2[10 + k]) == L'6') SetBest(line2[10 + k], L'G');
    }
    const bool known1 = KnownCode(Group(line1, 2));
    const bool known2 = KnownCode(Group(line2, 10));
    // Only the codes move: the boxes stay where the characters were read.
    if (!known2 && known1) {
        for (int k = 0; k < 3; ++k) SetBest(line2[10 + k], Best(line1[2 + k]));
    } else if (known2 && !known1) {
        for (int k = 0; k < 3; ++k) SetBest(line1[2 + k], Best(line2[10 + k]));
    }
}

void CMRZ::CheckMRZCHAR(std::vector<OCR_RESULT>& line, CCharInfo rule) {
    const int n = static_cast<int>(line.size());
    // A rule that does not fit the line is skipped as a whole, not clipped.
    if (rule.nStart < 0 || rule.nEnd < rule.nStart || rule.nEnd >= n) return;
    for (int i = rule.nStart; i <= rule.nEnd; ++i) {
        OCR_RESULT& r = line[static_cast<size_t>(i)];
        if (rule.nType == 2) {
            SetBest(r, L'<');
            continue;
        }
        // Takes the first candidate of the wanted class, so a best character that already fits
        // stays. Candidates 'O', 'Q', '0' under type 0 give '0'; if none fits, the character is
        // left as it was.
        for (int k = 0; k < 5; ++k) {
            const wchar_t c = static_cast<wchar_t>(r.wCode[k]);
            if ((rule.nType == 1 && IsCapital(c)) || (rule.nType == 0 && IsDigit(c))) {
                SetBest(r, c);
                break;
            }
        }
    }
}

void CMRZ::GetMRZ2NumCharInfo(std::vector<CCharInfo>& rules, CStdStr<wchar_t> country, int mode) {
    // The list is emptied first, so a country without rules gives an empty list and the line stays
    // unchanged.
    rules.clear();
    const bool number = mode == 1 || mode == 3;
    const bool optional = mode == 2 || mode == 3;
    if (number) {
        if (country == L"CHN") {
            rules.push_back({1, 8, 0});
        } else if (country == L"FRA") {
            rules.push_back({0, 1, 0});
            rules.push_back({2, 3, 1});
            rules.push_back({4, 8, 0});
        } else if (country == L"CAN" || country == L"JPN") {
            rules.push_back({2, 7, 0});
            rules.push_back({0, 1, 1});
        } else if (country == L"RUS") {
            rules.push_back({0, 8, 0});
        } else if (country == L"ESP") {
            rules.push_back({2, 6, 0});
        } else if (country == L"THA" || country == L"ISL") {
            rules.push_back({0, 0, 1});
        }
    }
    if (optional && country == L"ESP") rules.push_back({28, 28, 1});
}

void CMRZ::CheckMRZ2CHARNumInfo(std::vector<OCR_RESULT>& line2, CStdStr<wchar_t> country, int mode) {
    // The rules reach position 28, but they are meant for full lines, so shorter ones are left
    // alone.
    if (line2.size() < 44) return;
    std::vector<CCharInfo> rules;
    GetMRZ2NumCharInfo(rules, country, mode);
    for (const CCharInfo& rule : rules) CheckMRZCHAR(line2, rule);
}

int CMRZ::ModifyPPMRZ1(std::vector<OCR_RESULT>& line1, bool stopAt41) {
    if (line1.size() <= 40) return 0;
    if (line1.size() > 44) line1.resize(44);
    // After the cut above the line has at most 44 characters, so 45 means no limit, while 41
    // leaves positions 41-43 as they were read.
    const int limit = stopAt41 ? 41 : 45;
    int n = static_cast<int>(line1.size());
    auto at = [&line1](int i) { return Best(line1[static_cast<size_t>(i)]); };

    // This code takes a gentler path: only single characters between two fillers are removed, and
    // the line is neither padded nor filled after a run.
    if (Group(line1, 2) == L"LBN") {
        for (int i = 12; i <= n - 2; ++i)
            if (at(i) != L'<' && at(i - 1) == L'<' && at(i + 1) == L'<') SetBest(line1[static_cast<size_t>(i)], L'<');
        // The loop needs a right neighbour and so cannot judge the last character; two fillers
        // before it decide here.
        if (n == 44 && at(41) == L'<' && at(42) == L'<' && at(43) != L'<') SetBest(line1[43], L'<');
        return 1;
    }
    int run = -1;
    for (int i = 12; i <= n - 2; ++i) {
        // `run` is the middle of the first three fillers in a row, so run + 1 is a filler too and
        // run + 2 is the first character not yet looked at.
        if (at(i - 1) == L'<' && at(i) == L'<' && at(i + 1) == L'<') {
            run = i;
            break;
        }
    }
    if (run < 0) return 1;
    // A word of two or more capitals right after the run is kept.
    int j = run + 2;
    while (j < n - 1 && IsCapital(at(j)) && IsCapital(at(j + 1))) ++j;
    // `keep` is the last position left untouched. With fillers at 19-21 `run` is 20: if "AB"
    // follows at 22-23, `keep` is 24 and filling starts at 25; if not, `keep` is 21 and filling
    // starts at 22. A word that reaches the end of the line makes `keep` equal to n.
    const int keep = j > run + 2 ? j + 1 : run + 1;
    // Padding goes in at `keep`, not at the end, and copies a whole result so that the new places
    // have a box as well. The test on `keep` avoids reading past the end.
    if (n < 44 && keep < n) {
        const OCR_RESULT copy = line1[static_cast<size_t>(keep)];
        line1.insert(line1.begin() + keep, static_cast<size_t>(44 - n), copy);
        n = 44;
    }
    const int end = n < limit ? n : limit;
    for (int i = keep + 1; i < end; ++i) SetBest(line1[static_cast<size_t>(i)], L'<');
    return 1;
}

int CMRZ::ModifyPPMRZ2(std::vector<OCR_RESULT>& line2, CStdStr<wchar_t> country) {
    if (line2.size() != 44) return 0;
    auto at = [&line2](int i) { return Best(line2[static_cast<size_t>(i)]); };
    // Position 20 lies outside the stretches that the check digits cover, so no sum can show an
    // error there and only the allowed characters are tested.
    if (at(20) != L'M' && at(20) != L'F' && at(20) != L'<') SetBest(line2[20], L'<');
    int fillers = 0;
    for (int i = 28; i <= 41; ++i) fillers += at(i) == L'<';
    // At least 11 fillers among these 14 positions mark the stretch as empty. The sum is then 0,
    // so a check character of '<' or '0' passes and the optional test cannot fail.
    if (fillers > 10) {
        for (int i = 28; i <= 41; ++i) SetBest(line2[static_cast<size_t>(i)], L'<');
        if (at(42) != L'<') SetBest(line2[42], L'0');
    }

    // Indexed by the code from CheckPPMRZ2, with row 0 as a placeholder. Each range includes the
    // check character, which may be misread too.
    static const int kRange[5][2] = {{0, 0}, {0, 9}, {13, 19}, {21, 27}, {28, 42}};
    int r = CheckPPMRZ2(line2);
    // Every round either ends or moves to a later field; the cap is a guard.
    for (int round = 0; round < 64; ++round) {
        if (r == 0) return 1;
        // Here the earlier fields have passed and CheckPPMRZ2 may already have rewritten position
        // 43, so no more repair is tried.
        if (r == 5) return 5;
        if (r < 1 || r > 5) return 0;
        const int first = kRange[r][0];
        const int last = kRange[r][1];
        int current = r;
        // Tries a single swap at a time in a date, 7 to 1 first and then 1 to 7. Birth "140812"
        // with check 2 sums to 80 and gives 0; turning its first 1 into 7 gives 122 and so 2.
        if (r == 2 || r == 3) {
            bool moved = false;
            for (int pass = 0; pass < 2 && !moved; ++pass) {
                const wchar_t from = pass == 0 ? L'7' : L'1';
                const wchar_t to = pass == 0 ? L'1' : L'7';
                for (int i = first; i <= last && !moved; ++i) {
                    if (at(i) != from) continue;
                    SetBest(line2[static_cast<size_t>(i)], to);
                    const int trial = CheckPPMRZ2(line2);
                    // Fields are checked in order and only this one was edited, so another code
                    // means that it now passes. If the code is the same the swap is undone, which
                    // keeps failed trials from piling up.
                    if (trial != r) {
                        current = trial;
                        moved = true;
                    } else {
                        SetBest(line2[static_cast<size_t>(i)], from);
                    }
                }
            }
            if (!moved) return 0;
        }
        if (current == 1 || current == 4) {
            for (int i = first; i <= last; ++i) {
                // Look-alike letters are replaced first. Only if the same field still fails do the
                // country rules choose among the other candidates; these edits are not undone when
                // they do not help.
                if (at(i) == L'O') SetBest(line2[static_cast<size_t>(i)], L'0');
                else if (at(i) == L'I') SetBest(line2[static_cast<size_t>(i)], L'1');
            }
            int again = CheckPPMRZ2(line2);
            if (again == r) {
                if (r == 1) CheckMRZ2CHARNumInfo(line2, country, 1);
                else if (r == 4) CheckMRZ2CHARNumInfo(line2, country, 2);
                again = CheckPPMRZ2(line2);
                if (again == r) return 0;
            }
            r = again;
        } else {
            r = current;
        }
    }
    return 0;
}

int CMRZ::ModifyPPMRZ(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2, bool stopAt41) {
    CheckCountryCode(line1, line2);
    const size_t length1 = line1.size();

    if (line2.size() > 44) {
        // Characters well below the line are noise: trim the end they lie nearer.
        int64_t sum = 0;
        std::vector<int64_t> centres;
        for (const OCR_RESULT& r : line2) {
            centres.push_back((static_cast<int64_t>(r.rc.top) + r.rc.bottom) / 2);
            sum += centres.back();
        }
        // Centres are measured before anything is removed, so `i` keeps its meaning as the
        // original position while line2 shrinks.
        const int64_t mean = sum / static_cast<int64_t>(centres.size());
        const size_t half = line2.size() / 2;
        for (size_t i = 0; i < centres.size() && !line2.empty(); ++i) {
            if (centres[i] - mean <= 20) continue;
            // Drops one character from an end for each outlier, not the outlier itself. With 45
            // characters `half` is 22, so an outlier at 44 removes the last one and an outlier at
            // 3 the first.
            if (i > half) line2.pop_back();
            else line2.erase(line2.begin());
        }
    }
    if (line2.size() == 44) {
        int64_t width = 0;
        for (const OCR_RESULT& r : line2) width += static_cast<int64_t>(r.rc.right) - r.rc.left;
        const int64_t meanWidth = width / 44;
        for (size_t i = 1; i < 44; ++i) {
            // A gap wider than two mean characters means that the line is not one unbroken row. It
            // is emptied, and ModifyPPMRZ2 then returns 0 because of the length; the caller sees
            // an empty line although this method returns 1.
            if (static_cast<int64_t>(line2[i].rc.left) - line2[i - 1].rc.right > 2 * meanWidth) {
                line2.clear();
                break;
            }
        }
    }
    CStdStr<wchar_t> country;
    if (length1 >= 40) country = Group(line1, 2);
    else if (line2.size() == 44) country = Group(line2, 10);
    ModifyPPMRZ1(line1, stopAt41);
    if (!country.IsEmpty()) ModifyPPMRZ2(line2, country);
    return 1;
}

int CMRZ::ModifyVSMRZ(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2, bool) {
    if (line1.size() >= 37 && line1.size() <= 39) line1.resize(36);
    const int n = static_cast<int>(line2.size());
    if (n >= 37 && n <= 39) {
        int64_t sum = 0;
        for (int i = 1; i < n; ++i) sum += static_cast<int64_t>(line2[i].rc.left) - line2[i - 1].rc.right;
        const int64_t meanGap = sum / (n - 1);
        int brk = -1;
        // Keeps the last wide gap, with `brk` as the character before it. For 38 characters a
        // break after 35 drops the two at the end, and a break after 1 drops the two at the front.
        // Without a wide gap the line stays overlong.
        for (int i = 1; i < n; ++i)
            if (static_cast<int64_t>(line2[i].rc.left) - line2[i - 1].rc.right > 2 * meanGap) brk = i - 1;
        if (brk >= 0) {
            if (brk > n / 2) line2.resize(36);
            else line2.erase(line2.begin(), line2.end() - 36);
        }
    }
    return 1;
}

// ---- CMRZCheck

int CMRZCheck::CheckSingleField(std::string field) {
    CStdStr<wchar_t> wide = Widen(field);
    const int n = wide.GetLength();
    if (n == 0) return 0;
    // The filler is turned into '0' because CMRZ's test compares characters. Only the copy
    // changes.
    if (wide.GetAt(n - 1) == L'<') wide.SetAt(n - 1, L'0');
    return CMRZ().CheckSingleField(wide);
}

int CMRZCheck::CheckTD1(std::string lines, std::vector<int>& failures) {
    if (lines.size() < 60) return -1;
    // Each field is tested even after a failure, so `failures` can hold several positions. It is
    // not cleared here, so entries from before the call remain.
    if (!CheckSingleField(CheckField(lines, 5, 13, 14))) failures.push_back(14);
    if (!CheckSingleField(CheckField(lines, 30, 35, 36))) failures.push_back(36);
    if (!CheckSingleField(CheckField(lines, 38, 43, 44))) failures.push_back(44);
    // Joining the stretches lets the weights run on from one to the next, and the character at 59
    // ends up in last place as the check. A return of 0 speaks only of this composite, so the
    // caller must also look at `failures`.
    const std::string composite = Cut(lines, 5, 25) + Cut(lines, 30, 7) + Cut(lines, 38, 7) + Cut(lines, 48, 11) + Cut(lines, 59, 1);
    if (CheckSingleField(composite)) return 0;
    failures.push_back(59);
    return 11;
}

int CMRZCheck::HKAndMacao(std::string line, int layout, std::vector<int>& failures) {
    // The first table holds the check position plus 30, so 26 becomes 56, and the second holds the
    // position itself. The entries follow the row order of the layout tables.
    static const int kCodes1[3] = {56, 36, 44};
    static const int kCodes2[3] = {11, 29, 21};
    const PermitField* fields = layout == 1 ? kHKMacaoLayout1 : layout == 2 ? kLayout2 : nullptr;
    if (!fields) return 1;
    const int* codes = layout == 1 ? kCodes1 : kCodes2;
    for (int k = 0; k < 3; ++k)
        if (!CheckSingleField(CheckField(line, fields[k].first, fields[k].last, fields[k].check))) failures.push_back(codes[k]);
    // Returns 1 in each case, also for an unknown layout, which adds no entry; the outcome is in
    // `failures`.
    return 1;
}

int CMRZCheck::Taiwan(std::string line, std::vector<int>& failures) { return HKAndMacao(line, 2, failures); }

int CMRZCheck::CheckMRZ2(std::string line2, std::vector<int>& failures) {
    if (!CheckSingleField(CheckField(line2, 0, 8, 9))) failures.push_back(9);
    if (!CheckSingleField(CheckField(line2, 13, 18, 19))) failures.push_back(19);
    if (!CheckSingleField(CheckField(line2, 21, 26, 27))) failures.push_back(27);
    if (line2.size() == 44) {
        // The optional check is compared as a value, as in CMRZ, and a failure does not stop the
        // composite test below.
        if (!ValueMatches(line2, 28, 41, 42)) failures.push_back(42);
        const std::string composite = Cut(line2, 0, 10) + Cut(line2, 13, 7) + Cut(line2, 21, 22) + Cut(line2, 43, 1);
        if (CheckSingleField(composite)) return 0;
        failures.push_back(43);
    } else if (line2.size() == 36) {
        // A line of 36 has no composite here, so the method returns 1 even when its fields pass.
        // Other lengths get only the three tests above.
        if (!ValueMatches(line2, 28, 34, 35)) failures.push_back(35);
    }
    return 1;
}

void CMRZCheck::OcrResult2Str(const std::vector<OCR_RESULT>& line, CStdStr<wchar_t>& text) { CMRZ().OcrResult2Str(line, text); }
int CMRZCheck::CheckPPMRZ2(std::vector<OCR_RESULT>& line) { return CMRZ().CheckPPMRZ2(line); }
int CMRZCheck::CheckTD1(std::vector<OCR_RESULT>& line) { return CMRZ().CheckTD1(line); }
int CMRZCheck::HKAndMacao(CStdStr<wchar_t> text, int layout) { return CMRZ().HKAndMacao(text, layout); }
int CMRZCheck::HKAndMacao(std::vector<OCR_RESULT>& line, int layout) { return CMRZ().HKAndMacao(line, layout); }
int CMRZCheck::Taiwan(CStdStr<wchar_t> text) { return CMRZ().Taiwan(text); }
int CMRZCheck::Taiwan(std::vector<OCR_RESULT>& line) { return CMRZ().Taiwan(line); }
void CMRZCheck::CheckCountryCode(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2) {
    CMRZ().CheckCountryCode(line1, line2);
}
void CMRZCheck::CheckMRZCHAR(std::vector<OCR_RESULT>& line, CCharInfoCheck rule) {
    // The two rule types are distinct although their fields are alike, so the values are copied
    // one by one, here and in GetMRZ2NumCharInfo.
    CMRZ().CheckMRZCHAR(line, {rule.nStart, rule.nEnd, rule.nType});
}
void CMRZCheck::GetMRZ2NumCharInfo(std::vector<CCharInfoCheck>& rules, CStdStr<wchar_t> country, int mode) {
    std::vector<CCharInfo> plain;
    CMRZ().GetMRZ2NumCharInfo(plain, country, mode);
    rules.clear();
    for (const CCharInfo& r : plain) rules.push_back({r.nStart, r.nEnd, r.nType});
}
void CMRZCheck::CheckMRZ2CHARNumInfo(std::vector<OCR_RESULT>& line2, CStdStr<wchar_t> country, int mode) {
    CMRZ().CheckMRZ2CHARNumInfo(line2, country, mode);
}
int CMRZCheck::ModifyPPMRZ1(std::vector<OCR_RESULT>& line1, bool stopAt41) { return CMRZ().ModifyPPMRZ1(line1, stopAt41); }
int CMRZCheck::ModifyPPMRZ2(std::vector<OCR_RESULT>& line2, CStdStr<wchar_t> country) { return CMRZ().ModifyPPMRZ2(line2, country); }
int CMRZCheck::ModifyPPMRZ(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2, bool stopAt41) {
    return CMRZ().ModifyPPMRZ(line1, line2, stopAt41);
}
int CMRZCheck::ModifyVSMRZ(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2, bool unused) {
    return CMRZ().ModifyVSMRZ(line1, line2, unused);
}

}  // namespace libPelvarodinex
