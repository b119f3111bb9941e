#pragma once
// The machine-readable-zone rules in one place: the check digit and the
// field layout of passport lines (TD3) and three-line cards (TD1). The test
// helpers build their lines with these too.
#include <string>

namespace pxsample {

// Check digit of a stretch of digits, capitals and '<': weights 7, 3, 1,
// '0'-'9' count 0-9, 'A'-'Z' 10-35, anything else 0.
char MrzCheckDigit(const std::string& stretch);

// s cut or filled with '<' to n characters.
std::string MrzFit(std::string s, size_t n);

// TD3 line 2 (44): number + digit, nationality, birth + digit, sex, expiry +
// digit, optional data (14) + digit, composite digit.
std::string Td3Line2(const std::string& number, const std::string& nationality, const std::string& birth,
                     char sex, const std::string& expiry, const std::string& optional);
// TD3 line 1 (44): code, state, name field.
std::string Td3Line1(const std::string& code, const std::string& state, const std::string& names);

// TD1 lines 1 and 2 joined (60): code, state, number + digit, optional data
// 1 (15); birth + digit, sex, expiry + digit, nationality, optional data 2
// (11), composite digit.
std::string Td1Lines12(const std::string& code, const std::string& state, const std::string& number,
                       const std::string& optional1, const std::string& birth, char sex,
                       const std::string& expiry, const std::string& nationality, const std::string& optional2);

}  // namespace pxsample
