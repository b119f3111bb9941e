// Random identities and their machine-readable-zone lines.
#include "sampledocs/MrzRules.h"
#include "sampledocs/SampleDocs.h"
#include "sampledocs/SampleRandom.h"

namespace pxsample {

namespace {

// Names here use only A to Z and spaces, since ZoneName turns everything else into filler.
// Changing a list's length or order changes the identities that seeds produce.
const char* const kSurnames[] = {"ERIKSSON", "MUSTERMANN", "OKONKWO", "TANAKA", "DUBOIS", "KOWALSKA",
                                 "FERREIRA", "NGUYEN", "HAMILTON", "LINDQVIST", "ABDULLAH", "PETROV",
                                 "ROSSI", "VAN DER BERG", "OCONNOR", "SILVA", "JOHANSSON", "KIM",
                                 "MARTINEZ LOPEZ", "WEISS", "BAKER", "QUINTERO", "ZHANG", "YILMAZ"};
const char* const kGivenNames[] = {"ANNA MARIA", "ERIKA", "CHIDI", "HANAKO", "JEAN PIERRE", "ZOFIA",
                                   "JOAO", "MINH", "OLIVIA", "LARS", "FATIMA", "IVAN", "GIULIA",
                                   "PIETER", "SEAN", "BEATRIZ", "KARL JOHAN", "JI WOO", "LUCIA",
                                   "MAX", "THOMAS", "VALENTINA", "WEI", "EMRE", "SOPHIE ANNE"};
const char* const kStates[] = {"UTO", "FRA", "DEU", "ITA", "ESP", "NLD", "SWE", "POL", "PRT",
                               "IRL", "GBR", "CAN", "AUS", "JPN", "KOR", "BRA", "MEX", "NGA"};

// Taking the array by reference lets the compiler deduce N, so a list can grow without a count to
// update.
template <size_t N>
const char* Pick(Rng& rng, const char* const (&list)[N]) {
    return list[rng.Below(static_cast<uint32_t>(N))];
}

std::string Digits(Rng& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng.Below(10));
    return s;
}

std::string Letters(Rng& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('A' + rng.Below(26));
    return s;
}

// Meant for 0 to 99; 7 gives "07".
std::string TwoDigits(int v) {
    return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

// YYMMDD of a real calendar date with the year from lo to hi.
std::string RandomDate(Rng& rng, int lo, int hi) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = rng.Range(lo, hi);
    const int month = rng.Range(1, 12);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The day is drawn last because its limit depends on year and month: February 2028 allows 29,
    // February 2027 only 28.
    const int day = rng.Range(1, kDays[month - 1] + (month == 2 && leap ? 1 : 0));
    return TwoDigits(year % 100) + TwoDigits(month) + TwoDigits(day);
}

// Spaces and hyphens of a printed name become the zone's filler.
std::string ZoneName(const std::string& s) {
    std::string z;
    // Replaces one for one, so length is kept: "VAN DER BERG" becomes "VAN<DER<BERG".
    for (char c : s) z += (c >= 'A' && c <= 'Z') ? c : '<';
    return z;
}

}  // namespace

// The draws share one generator, so adding, removing or moving one alters the fields drawn after
// it.
Identity RandomIdentity(DocKind kind, uint32_t seed) {
    Rng rng(MixSeed(seed, kind == DocKind::Passport ? 1 : 2));
    Identity id;
    id.documentCode = kind == DocKind::Passport ? "P" : "I";
    id.issuingState = Pick(rng, kStates);
    id.nationality = rng.Chance(0.85) ? id.issuingState : Pick(rng, kStates);
    id.surname = Pick(rng, kSurnames);
    id.givenNames = Pick(rng, kGivenNames);
    // Both forms are nine characters long.
    id.documentNumber = rng.Chance(0.5) ? Letters(rng, 2) + Digits(rng, 7) : Letters(rng, 1) + Digits(rng, 8);
    // These years suit PrintedDate, which reads 50 to 99 as 19xx and 00 to 08 as 20xx. A birth
    // year before 1927 would print in the wrong century.
    id.birthDate = RandomDate(rng, 1950, 2008);
    const uint32_t sex = rng.Below(20);
    // Of the 20 values, 0 to 8 give M, 9 to 17 give F, and 18 and 19 leave the sex unspecified.
    id.sex = sex < 9 ? "M" : sex < 18 ? "F" : "<";
    id.expiryDate = RandomDate(rng, 2027, 2036);
    if (rng.Chance(0.5)) id.optionalData = Digits(rng, kind == DocKind::Passport ? rng.Range(6, 14) : rng.Range(6, 15));
    return id;
}

std::vector<std::string> MrzLines(DocKind kind, const Identity& id) {
    // The double filler marks where the surname ends, as single ones also stand for spaces within
    // a name: "VAN<DER<BERG<<PIETER".
    const std::string names = ZoneName(id.surname) + "<<" + ZoneName(id.givenNames);
    const char sex = id.sex.empty() ? '<' : id.sex[0];
    if (kind == DocKind::Passport) {
        return {Td3Line1(id.documentCode, id.issuingState, names),
                Td3Line2(id.documentNumber, id.nationality, id.birthDate, sex, id.expiryDate, id.optionalData)};
    }
    const std::string lines12 = Td1Lines12(id.documentCode, id.issuingState, id.documentNumber, id.optionalData,
                                           id.birthDate, sex, id.expiryDate, id.nationality, "");
    // The first two lines arrive joined in one string and are cut at 30. substr throws if that
    // string is shorter than 30, so Td1Lines12 has to return full lines.
    return {lines12.substr(0, 30), lines12.substr(30, 30), MrzFit(names, 30)};
}

}  // namespace pxsample
