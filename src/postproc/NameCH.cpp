/*
 * Turns runs of four-character codes into the Chinese characters they stand for. ProcessNameInfo
 * picks letter or digit codes by the input format. Both ways share DecodeGroups, which measures
 * the leading run of valid characters, cuts it into fours and hands each group to CharsToGbk or
 * Gb2312ToGbk. Those work out a GBK number, map it to Unicode and append it to a small buffer,
 * whose content is then added to the output.
 */
#include "postproc/NameCH.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "util/GBCode.h"

namespace libPelvarodinex {

namespace {

void Append(wchar_t* dst, int code) {
    const size_t n = std::wcslen(dst);
    dst[n] = static_cast<wchar_t>(code);
    dst[n + 1] = 0;
}

// The groups of four of the longest prefix whose characters pass `member`;
// 0 when that prefix is not a whole number of groups.
template <typename Member, typename Decode>
int DecodeGroups(const CStdStr<wchar_t>& text, CStdStr<wchar_t>& out, Member member, Decode decode) {
    if (text.IsEmpty()) return 0;
    // Cleared only after the test for an empty text, so an empty text leaves the caller's output
    // as it was.
    out.Empty();
    int length = 0;
    while (length < text.GetLength() && member(text[static_cast<size_t>(length)])) ++length;
    // Characters behind the prefix are ignored: with letter codes, "ABCD-" gives length 4 and one
    // group, while "ABCDE" gives 5 and is refused. A text whose first character fails gives length
    // 0, which passes here and returns 1 with an empty output.
    if (length % 4 != 0) return 0;
    for (int i = 0; i < length; i += 4) {
        wchar_t group[5] = {text[static_cast<size_t>(i)], text[static_cast<size_t>(i) + 1],
                            text[static_cast<size_t>(i) + 2], text[static_cast<size_t>(i) + 3], 0};
        // Starts as an empty string because the decoders append to it. A group they cannot convert
        // leaves it empty and adds nothing, while the groups after it are still decoded.
        wchar_t decoded[2] = {};
        decode(group, decoded);
        out += decoded;
    }
    return 1;
}

}  // namespace

int CNameCH::ProcessNameInfo(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text,
                             const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out, RECOGTYPE type) {
    if (inFormat == L"CCCC") return ProcessNameInfoCCCC(text, outFormat, out, type);
    return ProcessNameInfoDDDD(text, outFormat, out, type);
}

int CNameCH::ProcessNameInfoCCCC(const CStdStr<wchar_t>& text, const CStdStr<wchar_t>&, CStdStr<wchar_t>& out,
                                 RECOGTYPE) {
    return DecodeGroups(
        text, out, [](wchar_t c) { return c >= L'A' && c <= L'P'; },
        [this](const wchar_t* group, wchar_t* dst) { CharsToGbk(group, dst); });
}

int CNameCH::ProcessNameInfoDDDD(const CStdStr<wchar_t>& text, const CStdStr<wchar_t>&, CStdStr<wchar_t>& out,
                                 RECOGTYPE) {
    return DecodeGroups(
        text, out, [](wchar_t c) { return c >= L'0' && c <= L'9'; },
        [this](const wchar_t* group, wchar_t* dst) { Gb2312ToGbk(group, dst); });
}

int CNameCH::CharsToGbk(const wchar_t* group, wchar_t* dst) {
    if (!group || !dst) return 0;
    const int gbk = HK_MAC_TWAIN_CODE_TO_GBK::transToGbk(group);
    if (gbk < 0) return 0;
    const int code = CGb2unicode::gbk2unicode(gbk);
    if (code == 0) return 0;
    Append(dst, code);
    return 1;
}

int CNameCH::Gb2312ToGbk(const wchar_t* group, wchar_t* dst) {
    if (!group || !dst || std::wcslen(group) != 4) return 0;
    // Only digit groups reach here from the decoder; other characters count
    // by their distance from '0' like digits (modulo 2^32, as on every target).
    auto digit = [group](int i) { return static_cast<uint32_t>(group[i]) - 48u; };
    const uint32_t row = digit(0) * 10u + digit(1);
    const uint32_t cell = digit(2) * 10u + digit(3);
    char hex[48] = {};
    // Adding 160 to each half gives the two bytes: "1601" is row 16, cell 1, so 176 and 161,
    // written as "b0a1" and read back as 0xB0A1.
    std::snprintf(hex, sizeof(hex), "%x%x", static_cast<unsigned>(row + 160u), static_cast<unsigned>(cell + 160u));
    const int gbk = str16ToNum10(hex) & 0xFFFF;
    const int code = CGb2unicode::gbk2unicode(gbk);
    if (code != 0) Append(dst, code);
    return 1;
}

int CNameCH::str16ToNum10(char* text) {
    if (!text) return 0;
    const size_t n = std::strlen(text);
    uint32_t value = 0;
    for (size_t k = 0; k < n; ++k) {
        const char c = text[n - 1 - k];
        const uint32_t digit = (c >= '0' && c <= '9') ? static_cast<uint32_t>(c - '0')
                               : (c >= 'a' && c <= 'f') ? static_cast<uint32_t>(c - 'a' + 10) : 0u;
        value += digit * static_cast<uint32_t>(Power16(static_cast<int>(k)));
    }
    return static_cast<int>(value);
}

int CNameCH::Power16(int n) {
    uint32_t value = 1;
    // Eight factors are enough, since 16 to the power 8 already wraps to 0 in 32 bits.
    for (int i = 0; i < n && i < 8; ++i) value *= 16u;
    return static_cast<int>(value);
}

}  // namespace libPelvarodinex
