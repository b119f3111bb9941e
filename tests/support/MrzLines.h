#pragma once
// Machine-readable-zone lines for tests: built from field values with their
// ICAO 9303 check digits (7-3-1 weights, '0'-'9' 0-9, 'A'-'Z' 10-35, '<' 0),
// a way to spoil one digit, and recognised-character lines made from text.
#include <string>
#include <vector>

#include "util/Types.h"

namespace pxtest {

// Check digit of a stretch of digits, capitals and '<'.
char MrzCheckDigit(const std::string& stretch);

// Passport (TD3) line 2, 44 characters: number, digit, nationality, birth,
// digit, sex, expiry, digit, optional data (14), digit, composite digit.
struct Td3Fields {
    std::string number = "L898902C3";
    std::string nationality = "UTO";
    std::string birth = "740812";
    char sex = 'F';
    std::string expiry = "120415";
    std::string optional = "ZE184226B<<<<<";
};
std::string Td3Line2(const Td3Fields& f = Td3Fields());
// Line 1: code, state and name field, filled with '<' to 44.
std::string Td3Line1(const std::string& code = "P<", const std::string& state = "UTO",
                     const std::string& names = "ERIKSSON<<ANNA<MARIA");

// Three-line card (TD1): lines 1 and 2 joined (60 characters).
struct Td1Fields {
    std::string code = "I<";
    std::string state = "UTO";
    std::string number = "D23145890";
    std::string optional1 = "<<<<<<<<<<<<<<<";
    std::string birth = "740812";
    char sex = 'F';
    std::string expiry = "120415";
    std::string nationality = "UTO";
    std::string optional2 = "<<<<<<<<<<<";
};
std::string Td1Lines(const Td1Fields& f = Td1Fields());

// Visa line 2 of 36 characters: as TD3 up to position 27, then optional
// data at 28-34 and its digit at 35.
struct VisaFields {
    std::string number = "L8988901C";
    std::string nationality = "XXX";
    std::string birth = "400907";
    char sex = 'F';
    std::string expiry = "961210";
    std::string optional = "<<<<<<<";
};
std::string VisaLine2(const VisaFields& f = VisaFields());

// Permit line of 30 characters: `body` (padded or cut to 30) with the digits
// of its three fields written in. Layout 1 (Hong Kong and Macao): fields
// 15-25, 0-5, 8-13, digits at 26, 6, 14. Layout 2 (also Taiwan): fields
// 2-10, 23-28, 15-20, digits at 11, 29, 21.
std::string PermitLine(int layout, const std::string& body);

// The line with the digit at `position` replaced by another digit.
std::string SpoilDigit(std::string line, int position);

// One character per letter, boxes left to right (width w, gap g, height
// 20 at top 10); second candidate a blank with a larger distance.
std::vector<OCR_RESULT> CharLine(const std::string& text, int width = 10, int gap = 4);
std::vector<OCR_RESULT> CharLine(const std::wstring& text, int width = 10, int gap = 4);
std::string BestText(const std::vector<OCR_RESULT>& line);

}  // namespace pxtest
