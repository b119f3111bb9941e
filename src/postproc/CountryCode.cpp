/*
 * Loads country names from a text file into three parallel lists and answers lookups by a linear
 * search on the code. ReadDicFile has to succeed before GetCountryName can find anything; once
 * loaded, further reads return at once until Free is called.
 */
#include "postproc/Utf16Lines.h"
#include "postproc/WordListMatchers.h"

namespace libPelvarodinex {

int CCountryCodeProcessor::ReadDicFile(const CStdStr<wchar_t>& directory) {
    if (m_bLoaded) return 1;
    CStdStr<wchar_t> path = directory;
    path += L"country_names.txt";
    WordList lines;
    if (!ReadUtf16Lines(path, Utf16LineOptions(), lines)) return 0;
    m_vecCode.clear();
    m_vecSecond.clear();
    m_vecThird.clear();
    for (const std::vector<wchar_t>& line : lines) {
        const CStdStr<wchar_t> text(line.data(), static_cast<int>(line.size()));
        const int bar = text.Find(L'|');
        // Without a code the line stores nothing, so the three lists stay
        // in step.
        if (bar < 0 || bar > 3) continue;
        // "CHN|a|b" gives second name a and third name b. With one bar, "CHN|b" gives an empty
        // second name and third name b.
        const int bar2 = text.Find(L'|', bar + 1);
        m_vecCode.push_back(text.Left(bar));
        if (bar2 >= 0) {
            m_vecSecond.push_back(text.Mid(bar + 1, bar2 - bar - 1));
            m_vecThird.push_back(text.Mid(bar2 + 1));
        } else {
            m_vecSecond.push_back(CStdStr<wchar_t>());
            m_vecThird.push_back(text.Mid(bar + 1));
        }
    }
    m_bLoaded = true;
    return 1;
}

// Returns 0 when found, 1 when nothing is loaded and 2 for an unknown code; name changes only on
// 0.
int CCountryCodeProcessor::GetCountryName(const CStdStr<wchar_t>& code, bool second, CStdStr<wchar_t>& name) {
    if (!m_bLoaded) return 1;
    for (size_t i = 0; i < m_vecCode.size(); ++i) {
        if (m_vecCode[i] != code) continue;
        name = second ? m_vecSecond[i] : m_vecThird[i];
        return 0;
    }
    return 2;
}

void CCountryCodeProcessor::Free() {
    m_vecCode.clear();
    m_vecSecond.clear();
    m_vecThird.clear();
    m_bLoaded = false;
}

}  // namespace libPelvarodinex
