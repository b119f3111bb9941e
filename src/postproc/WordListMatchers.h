#pragma once
// Field checkers that rewrite a recognised field with the best entry of a
// word list: issuing authorities, birth and issue places, vehicle brands and
// models, ethnic groups, and the country-code table of document names.
// Lists live in class-wide tables read on first use until freed.
#include <vector>

#include "stdstr/StdStr.h"
#include "template/records/OutPutResult.h"
#include "template/records/RecogInfo.h"
#include "util/Match.h"
#include "util/Types.h"

namespace libPelvarodinex {

using WordList = std::vector<std::vector<wchar_t>>;

class CIssueAuthority {
public:
    // 0 when the list is missing or a unit has no characters, else 1.
    int CheckIssueAuthority(COutPutResult& field, CStdStr<wchar_t> file);
    int GetMaxMatchAuthority4ITS(COutPutResult& field, CStdStr<wchar_t> file);
    static void Free();
    static void Free4ITS();

    // 1 when the list is available, 0 when the file cannot be opened.
    static int LoadIssueAuthorityFile(const CStdStr<wchar_t>& file);
    // Either ITS file fills the one shared list until Free4ITS.
    static int LoadCondidateAuthority4ITS(const CStdStr<wchar_t>& file);
    // Ranks the list against the best codes; candidates get the indexes of
    // the best entries. Answers the alignment score of the last one taken.
    int FindMaxMatchIssueAuthority(const std::vector<OCR_RESULT>& chars, const WordList& list,
                                   std::vector<int>& candidates);
    void MatchIssueAuthority(std::vector<OCR_RESULT>& chars, const WordList& list);

    static WordList m_vecIssueAuthority;
    static bool bLoadIssueAuthorityFile;
    static WordList vecCondidates4ITS;
    static bool bIsdAuthority4ITS;
};

class CBirthIssuePlace {
public:
    int CheckPlace(COutPutResult& field, CStdStr<wchar_t> file);
    static void Free();

    static int LoadPlaceFile(const CStdStr<wchar_t>& file);
    int FindMaxMatchPlace(const std::vector<OCR_RESULT>& chars, const WordList& list, std::vector<int>& candidates);
    void MatchPlace(std::vector<OCR_RESULT>& chars, const WordList& list);

    static WordList m_vecPlace;
    static bool bLoadPlaceFile;
};

class CBrandModel {
public:
    // Always 0.
    int CheckModel(COutPutResult& field, CStdStr<wchar_t> file);
    static void Free();

    static int LoadModelFile(const CStdStr<wchar_t>& file);
    void ReplaceOutPutResultChar(COutPutResult& field);
    void CheckCharLinker(COutPutResult& field);
    void MatchMaxModel(COutPutResult& field, const CStdStr<wchar_t>& file);
    // chosen gets entry indexes; answers the aligned count or the longest
    // full-match length, 0 when nothing was chosen.
    int FindMaxMatchModel(const std::vector<OCR_RESULT>& chars, const WordList& list, std::vector<int>& chosen);
    void MatchModel(std::vector<OCR_RESULT>& chars);
    void ReSplit(COutPutResult& field);
    int NeedSplit(CRecogInfo& record, int index, std::vector<tagRECT>& pieces);
    void SplitCcW(CRawImage& image, std::vector<tagRECT>& rects, int index);

    static WordList m_vecBrandModel;
    static bool bLoadModelFile;

    std::vector<CMatch> m_vecMatch;
    int m_nModelLength = 0;
    int m_nShift = 0;

private:
    std::vector<int> m_vecChosen;
};

class CNation {
public:
    // 0 when a name was matched, 1 when the default was written (or there
    // are no units). The file is only remembered.
    int CheckNation(CStdStr<wchar_t> file, COutPutResult& field);

    void InitData();
    bool MatchNation(std::vector<OCR_RESULT>& chars);
    int FindMaxMatchNation(const std::vector<wchar_t>& text, std::vector<int>& best,
                           std::vector<std::vector<CMatch>>& alignments);

    WordList m_vecNation;
    bool m_bInit = false;
    CStdStr<wchar_t> m_strFile;
};

class CCountryCodeProcessor {
public:
    // 1 available, 0 file missing.
    int ReadDicFile(const CStdStr<wchar_t>& directory);
    // 0 found, 1 not loaded, 2 code not listed.
    int GetCountryName(const CStdStr<wchar_t>& code, bool second, CStdStr<wchar_t>& name);
    void Free();

    std::vector<CStdStr<wchar_t>> m_vecCode;
    std::vector<CStdStr<wchar_t>> m_vecSecond;
    std::vector<CStdStr<wchar_t>> m_vecThird;
    bool m_bLoaded = false;
};

}  // namespace libPelvarodinex
