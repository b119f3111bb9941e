#include "support/TemplateWriter.h"

#include "support/TestSupport.h"

namespace pxtest {

namespace {

void Append(const XmlElement& e, std::string& out, int depth) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += '<';
    out += e.name;
    for (const auto& a : e.attributes) {
        out += ' ';
        out += a.first;
        out += "=\"";
        out += XmlEscape(a.second);
        out += '"';
    }
    if (e.children.empty() && e.text.empty()) {
        out += "/>\n";
        return;
    }
    out += '>';
    out += XmlEscape(e.text);
    if (!e.children.empty()) {
        out += '\n';
        for (const XmlElement& c : e.children) Append(c, out, depth + 1);
        out.append(static_cast<size_t>(depth) * 2, ' ');
    }
    out += "</";
    out += e.name;
    out += ">\n";
}

}  // namespace

std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string ToXml(const XmlElement& root, const std::string& encoding) {
    std::string out;
    if (!encoding.empty()) out += "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n";
    Append(root, out, 0);
    return out;
}

XmlElement XmlList(const std::string& listName, const std::vector<XmlElement>& items) {
    XmlElement list(listName);
    for (const XmlElement& item : items) list.Child(item);
    return list;
}

XmlElement XmlLightTypes(const std::vector<int>& types) {
    XmlElement list("vecImageLightType");
    for (int t : types) list.Child(XmlElement("LIGHTTYPE").Text(std::to_string(t)));
    return list;
}

XmlElement XmlRect(int left, int top, int right, int bottom) {
    return XmlElement("RECT").Attr("Left", left).Attr("Top", top).Attr("Right", right).Attr("Bottom", bottom);
}

std::string WriteXmlFile(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    return WriteFileBytes(path, bytes) ? path : std::string();
}

}  // namespace pxtest
