/*
 * Reads classifier templates from XML into objects, each template owning a list of features that
 * parse their own part. Everything shares the one cursor inside CMarkup, so each step into an
 * element must be matched by a step out, or the caller's next search starts at the wrong level.
 * Attribute numbers go through a short parser that hands unusual text to Wtoi.
 */
#include "engine/classify/ClassTemplate.h"

#include <stdint.h>

#include "util/Commanfunc.h"

namespace libPelvarodinex {

// Skips leading blanks, takes one optional sign and stops at the first non-digit, so " -12x" gives
// -12 and text without digits gives 0.
int ClassifierNumber(const std::wstring& text) {
    // Classifier files hold thousands of small numbers; Wtoi converts each
    // whole text to UTF-8 first.
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    int value = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Nine digits always fit an int; a tenth, leading zeros included, sends the whole text to
        // Wtoi.
        if (++digits > 9) return CCommanfuncIDCard::Wtoi(text.c_str());
        value = value * 10 + static_cast<int>(text[i] - L'0');
    }
    // Wtoi keeps the low 16 bits of each element, so an element beyond
    // ASCII where parsing stopped may still read as a digit there.
    if (i < text.size() && static_cast<uint32_t>(text[i]) >= 0x80) return CCommanfuncIDCard::Wtoi(text.c_str());
    return negative ? -value : value;
}

int ClassifierInt(const CMarkup& xml, const wchar_t* name) { return ClassifierNumber(xml.GetAttrib(name)); }

namespace {

std::vector<std::wstring> ReadTextLines(CMarkup& xml) {
    std::vector<std::wstring> lines;
    xml.IntoElem();
    while (xml.FindElem(L"TextLine")) lines.push_back(xml.GetData());
    // Back on the TextInfo element, so that the caller's loop can find the next one.
    xml.OutOfElem();
    return lines;
}

}  // namespace

int CTextInfoFeature::ReadXml(CMarkup& xml) {
    if (!xml.FindElem(L"ClassInfo")) return -1;
    TextType = ClassifierInt(xml, L"Type");
    xml.IntoElem();
    while (xml.FindElem(L"TextInfo")) vecTextInfo.push_back(ReadTextLines(xml));
    xml.OutOfElem();
    return 0;
}

// A missing SVMFilter is no error: classfierID just keeps its value.
int CMLInfoFeature::ReadXml(CMarkup& xml) {
    if (xml.FindElem(L"SVMFilter")) classfierID = ClassifierInt(xml, L"classfierID");
    return 0;
}

int CSizeInfoFeature::ReadXml(CMarkup& xml) {
    if (!xml.FindElem(L"SizeInfo")) return -1;
    SizeType = ClassifierInt(xml, L"Type");
    return 0;
}

CIDClassTemplate::~CIDClassTemplate() { FreeFeatures(); }

// Returns 0, or -1 without a Template element, -2 for a feature type other than 2 or 3, and -3
// when a feature fails to read.
int CIDClassTemplate::ReadXml(CMarkup& xml) {
    if (!xml.FindElem(L"Template")) return -1;
    MainID = ClassifierInt(xml, L"MainID");
    SubID = ClassifierInt(xml, L"SubID");
    Name = xml.GetAttrib(L"Name");
    IsBase = ClassifierFlag(xml.GetAttrib(L"IsBase"));
    Enable = ClassifierFlag(xml.GetAttrib(L"Enable"));
    SizeType = ClassifierInt(xml, L"SizeType");
    xml.IntoElem();
    int result = 0;
    if (xml.FindElem(L"FilterInfoList")) {
        xml.IntoElem();
        while (result == 0 && xml.FindElem(L"FilterInfo")) {
            const int index = ClassifierInt(xml, L"Index");
            const int type = ClassifierInt(xml, L"Type");
            CClassFeatureBase* feature = nullptr;
            if (type == 2)
                feature = new CTextInfoFeature();
            else if (type == 3)
                feature = new CMLInfoFeature();
            if (!feature) {
                result = -2;
                break;
            }
            feature->Index = index;
            feature->Type = type;
            xml.IntoElem();
            const int read = feature->ReadXml(xml);
            // Stepping out before the result is checked keeps the cursor level right on failure
            // too.
            xml.OutOfElem();
            if (read != 0) {
                // Not in the list yet, so FreeFeatures would miss it.
                delete feature;
                result = -3;
                break;
            }
            AddClassFeature(feature);
        }
        xml.OutOfElem();
    }
    xml.OutOfElem();
    // A failed read drops the features already added, but the template's own attributes stay set.
    if (result != 0) FreeFeatures();
    return result;
}

// With duplicate indexes the first one added wins.
CClassFeatureBase* CIDClassTemplate::GetClassFeature(int index) const {
    for (CClassFeatureBase* feature : vecFeatures)
        if (feature->Index == index) return feature;
    return nullptr;
}

CClassFeatureBase* CIDClassTemplate::GetClassFeature() const {
    return vecFeatures.empty() ? nullptr : vecFeatures.front();
}

// The template takes ownership: the feature must come from new and be added only once.
void CIDClassTemplate::AddClassFeature(CClassFeatureBase* feature) {
    if (feature) vecFeatures.push_back(feature);
}

void CIDClassTemplate::FreeFeatures() {
    for (CClassFeatureBase* feature : vecFeatures) delete feature;
    // Clearing the list keeps a later call, such as the destructor's, from deleting the features
    // twice.
    vecFeatures.clear();
}

}  // namespace libPelvarodinex
