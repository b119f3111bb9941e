/*
 * Extends std::basic_string with int-based positions and in-place editing calls, adding no data
 * member, so the base class holds the whole state. Positions are checked or clamped as int before
 * they become size_type, and ToInt turns npos back into -1. Null pointers given to constructors or
 * assignment read as an empty string through one static terminator. Mid, Left, Right and operator+
 * build new strings, while the trimming, case and replace calls change the object itself. GetBuf
 * and RelBuf belong together: the first exposes the storage, the second restores a true length
 * after writing.
 */
#pragma once
// Our own wide/narrow string class: a std::basic_string with the MFC-style
// members the library's code calls. Indexes are clamped to the string,
// searches return -1 when nothing is found, and nothing throws on a bad index.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <cctype>
#include <string>
#include <vector>

namespace pxstr_detail {
// Null counts as length 0, so a caller such as Replace can reject null and empty text with one
// test.
inline int Len(const char* s) { return s ? static_cast<int>(std::strlen(s)) : 0; }
inline int Len(const wchar_t* s) { return s ? static_cast<int>(std::wcslen(s)) : 0; }
// The cast to unsigned char is needed because std::toupper is undefined for negative values other
// than EOF, and bytes from 0x80 up are negative where char is signed.
inline char ToUpper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
inline char ToLower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
inline wchar_t ToUpper(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }
inline wchar_t ToLower(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }
inline bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline bool IsSpace(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }
}  // namespace pxstr_detail

template <typename T>
class CStdStr : public std::basic_string<T> {
public:
    typedef std::basic_string<T> MYBASE;
    typedef typename MYBASE::size_type size_type;

    CStdStr() {}
    CStdStr(const CStdStr& s) : MYBASE(s) {}
    CStdStr(const MYBASE& s) : MYBASE(s) {}
    CStdStr(MYBASE&& s) : MYBASE(std::move(s)) {}
    CStdStr(const T* s) : MYBASE(s ? s : Nul()) {}
    // Takes n characters without looking for a terminator, so s must have that many readable. Null
    // s or n of 0 or less gives an empty string.
    CStdStr(const T* s, int n) : MYBASE(s ? s : Nul(), s && n > 0 ? static_cast<size_type>(n) : 0) {}
    CStdStr(int n, T ch) : MYBASE(n > 0 ? static_cast<size_type>(n) : 0, ch) {}

    CStdStr& operator=(const CStdStr& s) { MYBASE::assign(s); return *this; }
    CStdStr& operator=(const MYBASE& s) { MYBASE::assign(s); return *this; }
    CStdStr& operator=(const T* s) { MYBASE::assign(s ? s : Nul()); return *this; }
    CStdStr& operator=(T ch) { MYBASE::assign(1, ch); return *this; }

    CStdStr& operator+=(const CStdStr& s) { MYBASE::append(s); return *this; }
    CStdStr& operator+=(const MYBASE& s) { MYBASE::append(s); return *this; }
    // Appending null leaves the string as it was.
    CStdStr& operator+=(const T* s) { if (s) MYBASE::append(s); return *this; }
    CStdStr& operator+=(T ch) { MYBASE::push_back(ch); return *this; }

    // The pointer refers to the string's own storage and goes stale once the string is changed or
    // destroyed.
    operator const T*() const { return MYBASE::c_str(); }

    int GetLength() const { return static_cast<int>(MYBASE::size()); }
    bool IsEmpty() const { return MYBASE::empty(); }
    void Empty() { MYBASE::clear(); }

    // Reading at the length or beyond, or at a negative index, answers the zero character.
    T GetAt(int i) const { return i >= 0 && i < GetLength() ? MYBASE::operator[](static_cast<size_type>(i)) : T(0); }
    void SetAt(int i, T ch) { if (i >= 0 && i < GetLength()) MYBASE::operator[](static_cast<size_type>(i)) = ch; }

    // A first beyond the end makes the count negative, which the two-argument form turns into 0.
    CStdStr Mid(int first) const { return Mid(first, GetLength() - (first < 0 ? 0 : first)); }
    CStdStr Mid(int first, int count) const {
        const int len = GetLength();
        // Moving a negative start to 0 does not shorten count: Mid(-2, 3) of "abcdef" is "abc".
        if (first < 0) first = 0;
        if (count < 0) count = 0;
        // substr throws when the position lies past the end, so such a start is answered here.
        if (first >= len) return CStdStr();
        // Comparing with len - first avoids the overflow that first + count could cause for a huge
        // count.
        if (count > len - first) count = len - first;
        return CStdStr(MYBASE::substr(static_cast<size_type>(first), static_cast<size_type>(count)));
    }
    CStdStr Left(int count) const { return Mid(0, count); }
    CStdStr Right(int count) const {
        const int len = GetLength();
        if (count < 0) count = 0;
        // Capping first keeps len - count from going negative: Right(10) of "abc" becomes Mid(0,
        // 3).
        if (count > len) count = len;
        return Mid(len - count, count);
    }

    int Find(T ch, int start = 0) const {
        if (start < 0) start = 0;
        if (start > GetLength()) return -1;
        return ToInt(MYBASE::find(ch, static_cast<size_type>(start)));
    }
    int Find(const T* s, int start = 0) const {
        if (!s) return -1;
        if (start < 0) start = 0;
        // A start equal to the length is allowed, and an empty s matches there: Find("", 3) on
        // "abc" answers 3.
        if (start > GetLength()) return -1;
        return ToInt(MYBASE::find(s, static_cast<size_type>(start)));
    }
    // Passing c_str() means the searched text ends at its first zero character.
    int Find(const MYBASE& s, int start = 0) const { return Find(s.c_str(), start); }
    int ReverseFind(T ch) const { return ToInt(MYBASE::rfind(ch)); }
    int FindOneOf(const T* set) const { return set ? ToInt(MYBASE::find_first_of(set)) : -1; }

    // Insert and Delete answer the new length.
    int Insert(int index, T ch) {
        MYBASE::insert(static_cast<size_type>(Clamp(index)), 1, ch);
        return GetLength();
    }
    int Insert(int index, const T* s) {
        if (s) MYBASE::insert(static_cast<size_type>(Clamp(index)), s);
        return GetLength();
    }
    int Insert(int index, const MYBASE& s) { return Insert(index, s.c_str()); }
    int Delete(int index, int count = 1) {
        if (index < 0) index = 0;
        // erase throws for an index past the end, hence the test; it shortens an oversized count
        // by itself.
        if (count > 0 && index < GetLength())
            MYBASE::erase(static_cast<size_type>(index), static_cast<size_type>(count));
        return GetLength();
    }

    // Remove and Replace answer how many were removed or replaced.
    int Remove(T ch) {
        int n = 0;
        // Kept characters are packed towards the front. out never passes i, so no unread character
        // is overwritten: removing 'a' from "banana" leaves "bnn" and answers 3.
        size_type out = 0;
        for (size_type i = 0; i < MYBASE::size(); ++i) {
            if (MYBASE::operator[](i) == ch) { ++n; continue; }
            MYBASE::operator[](out++) = MYBASE::operator[](i);
        }
        MYBASE::resize(out);
        return n;
    }
    int Replace(T from, T to) {
        int n = 0;
        if (from == to) return 0;
        for (size_type i = 0; i < MYBASE::size(); ++i)
            if (MYBASE::operator[](i) == from) { MYBASE::operator[](i) = to; ++n; }
        return n;
    }
    int Replace(const T* from, const T* to) {
        const int fl = pxstr_detail::Len(from);
        // An empty pattern would match at each position and the loop below would not end.
        if (fl == 0) return 0;
        // A null replacement counts as empty, so the matches are simply deleted.
        const MYBASE repl(to ? to : Nul());
        int n = 0;
        size_type pos = 0;
        while ((pos = MYBASE::find(from, pos, static_cast<size_type>(fl))) != MYBASE::npos) {
            MYBASE::replace(pos, static_cast<size_type>(fl), repl);
            // Skips the inserted text, so replacing "a" by "aa" ends: "aba" becomes "aabaa" and
            // the answer is 2.
            pos += repl.size();
            ++n;
        }
        return n;
    }
    int Replace(const MYBASE& from, const MYBASE& to) { return Replace(from.c_str(), to.c_str()); }

    CStdStr& MakeUpper() { for (auto& c : *this) c = pxstr_detail::ToUpper(c); return *this; }
    CStdStr& MakeLower() { for (auto& c : *this) c = pxstr_detail::ToLower(c); return *this; }
    CStdStr& MakeReverse() { std::reverse(MYBASE::begin(), MYBASE::end()); return *this; }

    CStdStr& TrimLeft() {
        size_type i = 0;
        while (i < MYBASE::size() && pxstr_detail::IsSpace(MYBASE::operator[](i))) ++i;
        MYBASE::erase(0, i);
        return *this;
    }
    CStdStr& TrimLeft(T ch) {
        size_type i = 0;
        while (i < MYBASE::size() && MYBASE::operator[](i) == ch) ++i;
        MYBASE::erase(0, i);
        return *this;
    }
    CStdStr& TrimLeft(const T* set) {
        if (!set) return *this;
        // When all characters belong to set the search gives npos, which min turns into the full
        // size, leaving an empty string.
        MYBASE::erase(0, std::min(MYBASE::find_first_not_of(set), MYBASE::size()));
        return *this;
    }
    CStdStr& TrimRight() {
        size_type n = MYBASE::size();
        while (n > 0 && pxstr_detail::IsSpace(MYBASE::operator[](n - 1))) --n;
        MYBASE::resize(n);
        return *this;
    }
    CStdStr& TrimRight(T ch) {
        size_type n = MYBASE::size();
        while (n > 0 && MYBASE::operator[](n - 1) == ch) --n;
        MYBASE::resize(n);
        return *this;
    }
    CStdStr& TrimRight(const T* set) {
        if (!set) return *this;
        const size_type p = MYBASE::find_last_not_of(set);
        // p is the last character to keep: "abc--" trimmed of "-" has p = 2 and keeps 3
        // characters. npos means nothing is kept.
        MYBASE::resize(p == MYBASE::npos ? 0 : p + 1);
        return *this;
    }
    // Trimming the right end first leaves fewer characters to shift when the front is erased.
    CStdStr& Trim() { TrimRight(); return TrimLeft(); }

    // Writable buffer of at least minLen characters; RelBuf(n) sets the length
    // (n < 0: up to the first terminator).
    T* GetBuf(int minLen = -1) {
        // resize fills with zero characters and raises the length, so GetLength counts the padding
        // until RelBuf runs. After GetBuf(260) and writing "abc", RelBuf() brings the length back
        // to 3.
        if (minLen > GetLength()) MYBASE::resize(static_cast<size_type>(minLen));
        return &MYBASE::operator[](0);
    }
    void RelBuf(int newLen = -1) {
        if (newLen < 0) newLen = pxstr_detail::Len(MYBASE::c_str());
        // The cap means RelBuf can shorten the string but not extend it.
        if (newLen > GetLength()) newLen = GetLength();
        MYBASE::resize(static_cast<size_type>(newLen));
    }

    // printf-style formatting (narrow strings).
    void Fmt(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        FormatV(fmt, ap);
        va_end(ap);
    }
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        FormatV(fmt, ap);
        va_end(ap);
    }

private:
    static const T* Nul() { static const T z[1] = {0}; return z; }
    static int ToInt(size_type p) { return p == MYBASE::npos ? -1 : static_cast<int>(p); }
    // The length itself is a valid result, since inserting there appends.
    int Clamp(int i) const { return i < 0 ? 0 : (i > GetLength() ? GetLength() : i); }
    void FormatV(const char* fmt, va_list ap);
};

template <>
inline void CStdStr<char>::FormatV(const char* fmt, va_list ap) {
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and ap stays fresh for
    // the second pass.
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt ? fmt : "", copy);
    va_end(copy);
    // A negative result is a formatting error and leaves the string empty.
    if (n < 0) { clear(); return; }
    // One extra place holds the terminator: "%d-%d" with 10 and 20 measures 5 and needs 6. Since
    // the text is built here before assign, an argument may point into this string's old content.
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt ? fmt : "", ap);
    assign(buf.data(), static_cast<size_type>(n));
}

template <typename T>
inline CStdStr<T> operator+(const CStdStr<T>& a, const CStdStr<T>& b) { CStdStr<T> r(a); r += b; return r; }
template <typename T>
inline CStdStr<T> operator+(const CStdStr<T>& a, const T* b) { CStdStr<T> r(a); r += b; return r; }
template <typename T>
inline CStdStr<T> operator+(const T* a, const CStdStr<T>& b) { CStdStr<T> r(a); r += b; return r; }
template <typename T>
inline CStdStr<T> operator+(const CStdStr<T>& a, T b) { CStdStr<T> r(a); r += b; return r; }
template <typename T>
inline CStdStr<T> operator+(T a, const CStdStr<T>& b) { CStdStr<T> r(1, a); r += b; return r; }

typedef CStdStr<wchar_t> CStdStringW;
typedef CStdStr<char> CStdStringA;
