#include "engine/classify/ClassTemplate.h"

#include "util/Commanfunc.h"

namespace libPelvarodinex {

int ClassifierInt(const CMarkup& xml, const wchar_t* name) {
    return CCommanfuncIDCard::Wtoi(xml.GetAttrib(name).c_str());
}

namespace {

std::vector<std::wstring> ReadTextLines(CMarkup& xml) {
    std::vector<std::wstring> lines;
    xml.IntoElem();
    while (xml.FindElem(L"TextLine")) lines.push_back(xml.GetData());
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
            xml.OutOfElem();
            if (read != 0) {
                delete feature;
                result = -3;
                break;
            }
            AddClassFeature(feature);
        }
        xml.OutOfElem();
    }
    xml.OutOfElem();
    if (result != 0) FreeFeatures();
    return result;
}

CClassFeatureBase* CIDClassTemplate::GetClassFeature(int index) const {
    for (CClassFeatureBase* feature : vecFeatures)
        if (feature->Index == index) return feature;
    return nullptr;
}

CClassFeatureBase* CIDClassTemplate::GetClassFeature() const {
    return vecFeatures.empty() ? nullptr : vecFeatures.front();
}

void CIDClassTemplate::AddClassFeature(CClassFeatureBase* feature) {
    if (feature) vecFeatures.push_back(feature);
}

void CIDClassTemplate::FreeFeatures() {
    for (CClassFeatureBase* feature : vecFeatures) delete feature;
    vecFeatures.clear();
}

}  // namespace libPelvarodinex
