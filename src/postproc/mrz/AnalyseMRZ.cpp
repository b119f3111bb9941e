/*
 * Cuts a joined text into fixed stretches and keeps the cleaned pieces for later queries. The text
 * length picks the layout, and for 90 characters the two IDs pick a row of a position table. Each
 * piece passes through a small cleaner and then Add, which appends the value and both its names
 * together, so one index addresses all three lists. The language has to be set before the
 * analysis, because the sex value is converted there, while the language of the names is chosen at
 * query time.
 */
#include "postproc/mrz/AnalyseMRZ.h"

#include "postproc/DateProcess.h"
#include "postproc/NameCH.h"

namespace libPelvarodinex {

namespace {

// Both name tables share one order, and the field number given to Add indexes both, so a new field
// has to take the same place in each.
const wchar_t* const kNamesCH[CAnalyse_MRZ::kFieldCount] = {
    L"证件类型", L"证件号码", L"英文姓名", L"出生日期", L"有效期至", L"性别",
    L"签发国籍代码", L"持证人国籍代码", L"中文姓名", L"身份证件号码", L"身份号码(扩展)", L"换证次数"};
const wchar_t* const kNamesEN[CAnalyse_MRZ::kFieldCount] = {
    L"Identification type", L"ID Number", L"English name", L"Date of birth", L"Date of expiry", L"Sex",
    L"Issuing country code", L"Nationality code", L"Chinese name", L"ID card number", L"ID Number(Expanded)",
    L"Renewal times"};

typedef CStdStr<wchar_t> Text;

// A stretch first..last (inclusive); first < 0 is an empty stretch.
struct Span {
    int first;
    int last;
};
const Span kNone = {-1, -1};

// Both ends are included, so {45, 55} takes 55 - 45 + 1 = 11 characters.
Text Cut(const Text& text, Span s) { return s.first < 0 ? Text() : text.Mid(s.first, s.last - s.first + 1); }

Text Plain(Text t) {
    t.Remove(L'<');
    t.Remove(L' ');
    return t;
}

Text Fillers(Text t) {
    t.Remove(L'<');
    return t;
}

Text Name(Text t) {
    t.Replace(L'<', L' ');
    // Cuts after the last capital letter, which removes the trailing fillers but keeps the gaps
    // inside: "LI<<MING<<<" becomes "LI  MING". Without a capital past index 0 the text keeps its
    // full length.
    for (int i = t.GetLength() - 1; i >= 1; --i)
        if (t[static_cast<size_t>(i)] >= L'A' && t[static_cast<size_t>(i)] <= L'Z') return t.Left(i + 1);
    return t;
}

Text Date(const Text& t, RECOGTYPE type) {
    Text out;
    CDateProcess().ProcessDateInfo(L"YYMMDD", t, L"YYYY-MM-DD", out, type);
    return out;
}

Text ChineseName(const Text& t, const wchar_t* format) {
    Text out;
    CNameCH().ProcessNameInfo(format, t, L"S", out, 0);
    return out;
}

// The 90-character stretches of one group of documents.
struct Group90 {
    Span type, number, name, birth, expiry, sex, issuer, nationality, chinese;
    const wchar_t* chineseFormat;
    Span idCard, renewals;
};

// Positions count from 0 over the joined text, and the row order has to match the numbers
// Group90Index returns.
const Group90 kGroups90[7] = {
    {{0, 1}, {45, 55}, {60, 89}, {30, 35}, {38, 43}, {37, 37}, {2, 4}, kNone, {5, 24}, L"DDDD", kNone, kNone},
    {{0, 1}, {2, 10}, {60, 89}, {23, 28}, {15, 20}, {22, 22}, kNone, kNone, {30, 45}, L"CCCC", {49, 56}, {12, 13}},
    {{0, 1}, {5, 13}, {60, 89}, {21, 26}, {13, 18}, {60, 60}, kNone, kNone, kNone, L"CCCC", kNone, kNone},
    {{0, 1}, {5, 13}, {60, 89}, {30, 35}, {38, 43}, {37, 37}, {2, 4}, {45, 47}, kNone, L"CCCC", kNone, kNone},
    {{0, 1}, {2, 10}, {42, 59}, {21, 26}, {13, 18}, {60, 60}, kNone, kNone, {30, 41}, L"CCCC", kNone, kNone},
    {{0, 1}, {2, 9}, {60, 85}, {23, 28}, {15, 20}, {22, 22}, kNone, kNone, {30, 45}, L"CCCC", {49, 58}, {12, 13}},
    {kNone, {5, 13}, {60, 85}, {21, 26}, {13, 18}, {60, 60}, kNone, kNone, kNone, L"CCCC", kNone, kNone},
};

// The sub ID matters only for 14 and 15; an unlisted main ID falls to row 6, so the result is a
// valid row for any input.
int Group90Index(int mainID, int subID) {
    if (mainID == 14 || mainID == 15) return subID == 1 ? 0 : subID == 2 ? 1 : 2;
    if (mainID == 2009) return 3;
    if (mainID == 22 || mainID == 29) return 4;
    if (mainID == 25 || mainID == 26) return 5;
    return 6;
}

Span Expanded2009(int subID) {
    switch (subID) {
    case 1: return {16, 25};
    case 2: return {15, 29};
    case 3: return {21, 29};
    default: return kNone;
    }
}

int Query(const std::vector<Text>& list, int index, wchar_t* buffer, int& length) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return 3;
    const Text& text = list[static_cast<size_t>(index)];
    const int capacity = length;
    // Length is replaced before the capacity test, so a call with a null buffer still learns the
    // size it needs.
    length = text.GetLength();
    if (capacity < length || buffer == nullptr) return 1;
    for (int i = 0; i < length; ++i) buffer[i] = text[static_cast<size_t>(i)];
    buffer[length] = 0;
    return 0;
}

}  // namespace

int CAnalyse_MRZ::setLanguage(int language) {
    m_nLanguage = language;
    return 0;
}

void CAnalyse_MRZ::Add(int field, const CStdStr<wchar_t>& value) {
    m_vecValues.push_back(value);
    m_vecNamesCH.push_back(kNamesCH[field]);
    m_vecNamesEN.push_back(kNamesEN[field]);
}

int CAnalyse_MRZ::Analyse_MRZ(const wchar_t* text, int mainID, int subID) {
    // The lists are emptied before the length test, so a rejected text leaves no fields of the
    // previous one. A null text counts as length 0 and is rejected.
    m_vecValues.clear();
    m_vecNamesCH.clear();
    m_vecNamesEN.clear();
    const Text mrz = text ? Text(text) : Text();
    const int length = mrz.GetLength();
    if (length != 72 && length != 88 && length != 90) return 1;

    auto sex = [&](Span s) {
        Text t = Cut(mrz, s);
        SexProcess(t);
        return t;
    };
    if (length == 72) {
        Add(0, Plain(Cut(mrz, {0, 1})));
        Add(1, Plain(Cut(mrz, {36, 43})));
        Add(2, Name(Cut(mrz, {5, 32})));
        Add(3, Date(Cut(mrz, {49, 54}), 3));
        Add(4, Date(Cut(mrz, {57, 62}), 5));
        Add(5, sex({56, 56}));
        Add(6, Plain(Cut(mrz, {2, 4})));
        Add(7, Plain(Cut(mrz, {46, 48})));
    } else if (length == 88) {
        Add(0, Fillers(Cut(mrz, {0, 1})));
        Add(1, Plain(Cut(mrz, {44, 52})));
        Add(2, Name(Cut(mrz, {5, 42})));
        Add(3, Date(Cut(mrz, {57, 62}), 3));
        Add(4, Date(Cut(mrz, {65, 70}), 5));
        Add(5, sex({64, 64}));
        Add(6, Plain(Cut(mrz, {2, 4})));
        Add(7, Plain(Cut(mrz, {54, 56})));
        // Field 8 is added even when the IDs do not select the stretch; its value is then cut from
        // nothing, and the layout keeps nine fields.
        const bool permit = mainID == 13 && (subID == 260 || subID == 272 || subID == 273);
        Add(8, ChineseName(Cut(mrz, permit ? Span{72, 83} : kNone), L"CCCC"));
    } else {
        // All twelve fields are added for every row, so here the query index equals the field
        // number whichever group applies.
        const Group90& g = kGroups90[Group90Index(mainID, subID)];
        Add(0, Plain(Cut(mrz, g.type)));
        Add(1, Plain(Cut(mrz, g.number)));
        Add(2, Name(Cut(mrz, g.name)));
        Add(3, Date(Cut(mrz, g.birth), 3));
        Add(4, Date(Cut(mrz, g.expiry), 5));
        Add(5, sex(g.sex));
        Add(6, Plain(Cut(mrz, g.issuer)));
        Add(7, Plain(Cut(mrz, g.nationality)));
        Add(8, ChineseName(Cut(mrz, g.chinese), g.chineseFormat));
        // Fields 9 to 11 are taken as they stand, with fillers and spaces kept.
        Add(9, Cut(mrz, g.idCard));
        Add(10, Cut(mrz, mainID == 2009 ? Expanded2009(subID) : kNone));
        Add(11, Cut(mrz, g.renewals));
    }
    return 0;
}

int CAnalyse_MRZ::GetAnalyseMRZFieldName(int index, wchar_t* buffer, int& length) {
    return Query(m_nLanguage == 1 ? m_vecNamesEN : m_vecNamesCH, index, buffer, length);
}

int CAnalyse_MRZ::GetAnalyseMRZResult(int index, wchar_t* buffer, int& length) {
    return Query(m_vecValues, index, buffer, length);
}

int CAnalyse_MRZ::SexProcess(CStdStr<wchar_t>& sex) {
    static const wchar_t kSexes[] = L"男女";
    if (sex.IsEmpty() || m_nLanguage == 1) return 0;
    // Only the first character decides, and the whole text becomes one character. Anything but M
    // or F, such as a filler, stays unchanged.
    if (sex.GetAt(0) == L'M') sex = Text(1, kSexes[0]);
    else if (sex.GetAt(0) == L'F') sex = Text(1, kSexes[1]);
    return 0;
}

}  // namespace libPelvarodinex
