#pragma once
// Template XML built from code: elements with their attributes and children
// in the order given, texts escaped, written into a test folder.
#include <string>
#include <utility>
#include <vector>

namespace pxtest {

struct XmlElement {
    explicit XmlElement(std::string elementName) : name(std::move(elementName)) {}
    // UTF-8 values; chainable.
    XmlElement& Attr(const std::string& key, const std::string& value) {
        attributes.emplace_back(key, value);
        return *this;
    }
    XmlElement& Attr(const std::string& key, long long value) { return Attr(key, std::to_string(value)); }
    XmlElement& Child(const XmlElement& child) {
        children.push_back(child);
        return *this;
    }
    XmlElement& Text(const std::string& value) {
        text = value;
        return *this;
    }

    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;
    std::string text;
};

// '&', '<', '>', '"' and '\'' as entity references.
std::string XmlEscape(const std::string& text);
// The element as UTF-8 XML; with a declaration naming `encoding` when that
// is not empty.
std::string ToXml(const XmlElement& root, const std::string& encoding = "UTF-8");
// A list element: "vec" + the name of each item given, or `listName`.
XmlElement XmlList(const std::string& listName, const std::vector<XmlElement>& items);
// "vecImageLightType" with one "LIGHTTYPE" per number.
XmlElement XmlLightTypes(const std::vector<int>& types);
XmlElement XmlRect(int left, int top, int right, int bottom);

// A region list with every kind of record below it (placements, line
// searches, lines, units, recognition and kernel records, anchors).
XmlElement SampleRegionList(int regions, int linesPerRegion, int unitsPerLine);

// Template files. Every attribute a reader takes unconditionally is
// written (a missing one would read 0, not the record's initial value);
// a null text leaves the attribute out.
// "CIDCardTemplate"; the caller adds the lists in reading order.
XmlElement XmlCardTemplate(int mainId, const char* chName, const char* engName, const char* variableName,
                           int sizeType);
// "CSubTemplate"; the caller adds its lists (regions, derived units,
// anchors, merge units, output fields).
XmlElement XmlSubTemplate(int subId, const char* chName, const char* engName, const char* variableName);
// A bare "CRegion"; a null order leaves "nProcessOrder" out.
XmlElement XmlTemplateRegion(int index, int regionType, const char* processOrder);
// "COutPutResult" with all its attributes and no format children.
XmlElement XmlOutputField(int index, const std::string& cellName, int recogType);
// Root "IDCARD" with the global steps (when any) and the templates.
XmlElement XmlTemplateFile(const std::vector<XmlElement>& globalSteps, const std::vector<XmlElement>& templates);
// Root "IDCARD" with the global steps (when any) and one "TemplatePath"
// per name.
XmlElement XmlTemplateListFile(const std::vector<XmlElement>& globalSteps, const std::vector<std::string>& names);
struct CardInfoRow {
    std::string chnName, engName, autoClass;
    int mainId, regionCode, sizeType;
};
// CARDINFO.xml.
XmlElement XmlCardInfoFile(const std::vector<CardInfoRow>& rows);
struct RegionInfoRow {
    std::string chnName, engName;
    int code;
};
// COUNTRY_REGION_INFO.xml.
XmlElement XmlRegionInfoFile(const std::vector<RegionInfoRow>& rows);

// Writes `bytes` as `name` into `folder`; the path, empty on failure.
std::string WriteXmlFile(const std::string& folder, const std::string& name, const std::string& bytes);

}  // namespace pxtest
