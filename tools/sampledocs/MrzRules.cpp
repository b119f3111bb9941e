/*
 * Turns plain field strings into the fixed-width lines of a machine-readable zone. Each field is
 * cut or filled to its width first, and check digits are then taken over the fitted text. A
 * composite digit over the digit-bearing stretches and the optional data closes the second line of
 * both layouts.
 */
#include "sampledocs/MrzRules.h"

namespace pxsample {

char MrzCheckDigit(const std::string& stretch) {
    static const int kWeights[3] = {7, 3, 1};
    int sum = 0;
    for (size_t i = 0; i < stretch.size(); ++i) {
        const char c = stretch[i];
        const int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'Z') ? c - 'A' + 10 : 0;
        // Reducing at each step keeps the sum small. "900101" gives 63 + 0 + 0 + 7 + 0 + 1 = 71,
        // so '1'.
        sum = (sum + v * kWeights[i % 3]) % 10;
    }
    return static_cast<char>('0' + sum);
}

std::string MrzFit(std::string s, size_t n) {
    s.resize(n, '<');
    return s;
}

namespace {
std::string WithDigit(const std::string& s, size_t n) {
    const std::string f = MrzFit(s, n);
    return f + MrzCheckDigit(f);
}
}  // namespace

std::string Td3Line2(const std::string& number, const std::string& nationality, const std::string& birth,
                     char sex, const std::string& expiry, const std::string& optional) {
    const std::string n = WithDigit(number, 9), b = WithDigit(birth, 6), e = WithDigit(expiry, 6),
                      o = WithDigit(optional, 14);
    // The composite leaves out nationality and sex; its weights run on unbroken across the 39
    // joined characters.
    return n + MrzFit(nationality, 3) + b + sex + e + o + MrzCheckDigit(n + b + e + o);
}

std::string Td3Line1(const std::string& code, const std::string& state, const std::string& names) {
    return MrzFit(MrzFit(code, 2) + MrzFit(state, 3) + names, 44);
}

std::string Td1Lines12(const std::string& code, const std::string& state, const std::string& number,
                       const std::string& optional1, const std::string& birth, char sex,
                       const std::string& expiry, const std::string& nationality, const std::string& optional2) {
    // Optional data 1 has no digit of its own; only the composite covers it.
    const std::string tail1 = WithDigit(number, 9) + MrzFit(optional1, 15);
    const std::string b = WithDigit(birth, 6), e = WithDigit(expiry, 6), o2 = MrzFit(optional2, 11);
    return MrzFit(code, 2) + MrzFit(state, 3) + tail1 + b + sex + e + MrzFit(nationality, 3) + o2 +
           MrzCheckDigit(tail1 + b + e + o2);
}

}  // namespace pxsample
