#pragma once
// Class templates of a classifier file: one document kind with the features
// its filters score it by.
#include <string>
#include <vector>

#include "markup/Markup.h"

namespace libPelvarodinex {

class CClassFeatureBase {
public:
    virtual ~CClassFeatureBase() {}
    // Reads the feature from the cursor inside its "FilterInfo"; 0 or < 0.
    virtual int ReadXml(CMarkup& xml) = 0;

    // The filter this feature serves, and its kind (2 text, 3 model).
    int Index = 0;
    int Type = 0;
};

class CTextInfoFeature : public CClassFeatureBase {
public:
    // One "ClassInfo": -1 when absent.
    int ReadXml(CMarkup& xml) override;

    int TextType = 0;
    // "TextInfo" groups, each a list of pattern lines.
    std::vector<std::vector<std::wstring>> vecTextInfo;
};

class CMLInfoFeature : public CClassFeatureBase {
public:
    // An optional "SVMFilter"; 0.
    int ReadXml(CMarkup& xml) override;

    int classfierID = -1;
};

class CSizeInfoFeature : public CClassFeatureBase {
public:
    // A "SizeInfo": -1 when absent.
    int ReadXml(CMarkup& xml) override;

    int SizeType = 0;
};

class CIDClassTemplate {
public:
    CIDClassTemplate() = default;
    ~CIDClassTemplate();
    CIDClassTemplate(const CIDClassTemplate&) = delete;
    CIDClassTemplate& operator=(const CIDClassTemplate&) = delete;

    // The next "Template": 0; -1 none left, -2 a "FilterInfo" of a type other
    // than 2 or 3, -3 a feature that failed to read. On failure no feature
    // stays.
    int ReadXml(CMarkup& xml);
    bool IsHit(int index) const { return GetClassFeature(index) != nullptr; }
    CClassFeatureBase* GetClassFeature(int index) const;
    CClassFeatureBase* GetClassFeature() const;
    // Takes ownership.
    void AddClassFeature(CClassFeatureBase* feature);
    void FreeFeatures();

    std::vector<CClassFeatureBase*> vecFeatures;
    int MainID = 0;
    int SubID = 0;
    std::wstring Name;
    // Set by the text filter.
    int nConfidence = 0;
    int SizeType = 0;
    bool IsBase = false;
    bool Enable = false;
};

// A verdict; -1 while unset.
class CardID {
public:
    int nMainID = -1;
    int nSubID = -1;
};

// Flags of classifier files are true only for the text "1".
inline bool ClassifierFlag(const CStdStringW& text) { return text == L"1"; }
int ClassifierInt(const CMarkup& xml, const wchar_t* name);
// CCommanfuncIDCard::Wtoi of the text; short ASCII numbers are parsed in
// place, everything else goes through Wtoi.
int ClassifierNumber(const std::wstring& text);

}  // namespace libPelvarodinex
