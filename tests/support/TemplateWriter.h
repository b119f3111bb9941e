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

// Writes `bytes` as `name` into `folder`; the path, empty on failure.
std::string WriteXmlFile(const std::string& folder, const std::string& name, const std::string& bytes);

}  // namespace pxtest
