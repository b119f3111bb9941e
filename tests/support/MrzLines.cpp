/*
 * Builds machine-readable-zone lines from field values and turns text into recognised-character
 * lines for tests. The TD3 and TD1 builders pass their fields straight to pxsample, while the visa
 * and permit lines are assembled here from the same padding and check-digit helpers. CharLine and
 * BestText convert between strings and character results.
 */
#include "support/MrzLines.h"

#include <utility>

#include "sampledocs/MrzRules.h"

namespace pxtest {

char MrzCheckDigit(const std::string& stretch) { return pxsample::MrzCheckDigit(stretch); }

namespace {
std::string Fit(std::string s, size_t n) { return pxsample::MrzFit(std::move(s), n); }
}  // namespace

std::string Td3Line2(const Td3Fields& f) {
    return pxsample::Td3Line2(f.number, f.nationality, f.birth, f.sex, f.expiry, f.optional);
}

std::string Td3Line1(const std::string& code, const std::string& state, const std::string& names) {
    return pxsample::Td3Line1(code, state, names);
}

std::string Td1Lines(const Td1Fields& f) {
    return pxsample::Td1Lines12(f.code, f.state, f.number, f.optional1, f.birth, f.sex, f.expiry, f.nationality,
                                f.optional2);
}

std::string VisaLine2(const VisaFields& f) {
    // The check digit is taken over the fitted field, filler included. The pieces add up to 10 + 3
    // + 7 + 1 + 7 + 8 = 36 characters.
    const std::string number = Fit(f.number, 9) + MrzCheckDigit(Fit(f.number, 9));
    const std::string birth = Fit(f.birth, 6) + MrzCheckDigit(Fit(f.birth, 6));
    const std::string expiry = Fit(f.expiry, 6) + MrzCheckDigit(Fit(f.expiry, 6));
    const std::string optional = Fit(f.optional, 7) + MrzCheckDigit(Fit(f.optional, 7));
    return number + Fit(f.nationality, 3) + birth + f.sex + expiry + optional;
}

std::string PermitLine(int layout, const std::string& body) {
    struct Field {
        int first, last, check;
    };
    // Positions count from 0 and last is inclusive, so {15, 25, 26} sums 11 characters and writes
    // at 26. No check position falls inside another field, so the order of the three does not
    // matter.
    static const Field kLayout1[3] = {{15, 25, 26}, {0, 5, 6}, {8, 13, 14}};
    static const Field kLayout2[3] = {{2, 10, 11}, {23, 28, 29}, {15, 20, 21}};
    std::string line = Fit(body, 30);
    // A layout value other than 1 selects the second table.
    const Field* fields = layout == 1 ? kLayout1 : kLayout2;
    for (int k = 0; k < 3; ++k) {
        const Field& f = fields[k];
        line[static_cast<size_t>(f.check)] =
            MrzCheckDigit(line.substr(static_cast<size_t>(f.first), static_cast<size_t>(f.last - f.first + 1)));
    }
    return line;
}

std::string SpoilDigit(std::string line, int position) {
    // at() throws for a position outside the line.
    char& c = line.at(static_cast<size_t>(position));
    // The result differs from the input for any digit: '4' becomes '5' and '9' wraps to '0'. A
    // non-digit becomes '3'.
    c = c == '9' ? '0' : (c >= '0' && c <= '8') ? static_cast<char>(c + 1) : '3';
    return line;
}

std::vector<OCR_RESULT> CharLine(const std::wstring& text, int width, int gap) {
    std::vector<OCR_RESULT> line;
    int x = 5;
    for (wchar_t c : text) {
        OCR_RESULT r{};
        r.rc = {x, 10, x + width, 30};
        r.wCode[0] = static_cast<uint16_t>(c);
        r.wCode[1] = ' ';
        r.wScore[0] = 100;
        r.wScore[1] = 400;
        line.push_back(r);
        // With width 10 and gap 4 the boxes start at 5, 19, 33.
        x += width + gap;
    }
    return line;
}

std::vector<OCR_RESULT> CharLine(const std::string& text, int width, int gap) {
    return CharLine(std::wstring(text.begin(), text.end()), width, gap);
}

std::string BestText(const std::vector<OCR_RESULT>& line) {
    std::string s;
    for (const OCR_RESULT& r : line) s += static_cast<char>(r.wCode[0]);
    return s;
}

}  // namespace pxtest
