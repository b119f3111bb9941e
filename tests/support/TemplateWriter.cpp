/*
 * Builds XML trees out of nested XmlElement values and turns a finished tree into text in one
 * recursive pass. Builders return elements by value and Child copies what it is given, so one
 * subtree can be placed under several parents, and a later change to it does not reach the copies
 * already placed. Texts are kept raw in the tree and escaped while the text is produced. A caller
 * builds a tree, passes the root to ToXml and gives the bytes to WriteXmlFile, which stores them
 * unchanged. No state is kept between calls.
 */
#include "support/TemplateWriter.h"

#include <cstdio>

namespace pxtest {

namespace {

// Calls itself for the children, with two more spaces of indent per level. Element and attribute
// names go out as they are, so they must already be valid XML names; attribute values and texts
// are escaped. An element with both text and children keeps its text directly behind the start
// tag, so a parser that keeps whitespace sees the line break and indent as part of its content.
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
    // Attributes play no part in this choice: an element that has attributes but no text or
    // children also takes the short form.
    if (e.children.empty() && e.text.empty()) {
        out += "/>\n";
        return;
    }
    out += '>';
    out += XmlEscape(e.text);
    // An element with text alone is closed on the same line, because a line break or indent before
    // the end tag would become part of the text. A light type thus reads back as "1", not as "1"
    // plus whitespace.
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

// Goes through the input once, so the '&' of an entity just written is not escaped again. Input
// that already holds entities is escaped a second time: "&lt;" becomes "&amp;lt;". Working byte by
// byte is fine for UTF-8, since each byte of a multi-byte character is 0x80 or higher and cannot
// match one of the five cases.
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

// The encoding is named in the declaration but nothing is converted: the bytes stay as they were
// put into the tree. A caller who names something other than UTF-8 has to supply or convert the
// bytes to match.
std::string ToXml(const XmlElement& root, const std::string& encoding) {
    std::string out;
    if (!encoding.empty()) out += "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n";
    Append(root, out, 0);
    return out;
}

// The list name is used exactly as passed, with no prefix added. An empty item list still gives an
// element, written in the short form, which differs from having no list at all.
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

// The int arguments select the numeric overload of Attr and are written in decimal. The edges are
// not ordered or checked, so a test can also build an empty or reversed rectangle.
XmlElement XmlRect(int left, int top, int right, int bottom) {
    return XmlElement("RECT").Attr("Left", left).Attr("Top", top).Attr("Right", right).Attr("Bottom", bottom);
}

// Binary mode keeps line ends and encoded text byte for byte. The folder must exist, and a file of
// the same name is overwritten.
std::string WriteXmlFile(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::string();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed after a short write too, and because buffered
    // bytes may fail to reach the disk until then. On failure a partial file can stay behind
    // although the returned path is empty.
    return std::fclose(f) == 0 && written ? path : std::string();
}

// The shared records are built once and copied into each place that needs them, so changing one
// changes all its uses. The tree holds regions * linesPerRegion * unitsPerLine units; a count of 0
// leaves the list at that level empty but present.
XmlElement SampleRegionList(int regions, int linesPerRegion, int unitsPerLine) {
    const XmlElement step = XmlElement("CProcessImage").Attr("processType", 4).Attr("nEnable", "1");
    const XmlElement kernels = XmlList(
        "vecKernal", {XmlElement("CKernalInfo")
                          .Attr("kernalMainType", 1)
                          .Attr("nKernalSubType", 3)
                          .Attr("strFilterPlus", "0123456789X")
                          .Child(XmlList("vecCharRatio", {XmlElement("CCharRatio").Attr("charType", 2).Attr("nWHRatio", 60)
                                                              .Attr("strChars", "0123456789")})),
                      XmlElement("CKernalInfo").Attr("kernalMainType", 4).Attr("nRecogImgeType", 1)});
    // Goes into both the recognition record and the line search of a region, so both carry the
    // same limits. The bare kernel element at its end covers a record without attributes.
    const XmlElement locate = XmlElement("CLocateInfo")
                                  .Attr("nMinWidth", 120)
                                  .Attr("nMaxWidth", 900)
                                  .Attr("nMinHeight", 300)
                                  .Attr("nMaxHeight", 1200)
                                  .Attr("nMinSpace", 10)
                                  .Attr("nMaxSpace", 400)
                                  .Attr("bSplit", "1")
                                  .Attr("nSmooth", 2)
                                  .Child(XmlLightTypes({1}))
                                  .Child(XmlList("vecCLocateMethod", {XmlElement("CLocateMethod")
                                                                          .Attr("nLocateMethod", 2)
                                                                          .Child(XmlList("vecProcessImage", {step}))
                                                                          .Child(XmlElement("CKernalInfo"))}));
    // This list element carries an attribute of its own, which XmlList cannot set through its
    // arguments, so it is put together by hand.
    const XmlElement regionRecog =
        XmlElement("vecRegionRecogInfo")
            .Attr("nProcessOrder", 1)
            .Child(XmlElement("CRegionRecogInfo")
                       .Attr("nKernelType", 5)
                       .Attr("nMaxElementNum", 18)
                       .Child(XmlLightTypes({1, 2}))
                       .Child(XmlList("vecRegionKernal",
                                      {XmlElement("CRegionKernalInfo")
                                           .Attr("kernalMainType", 5)
                                           .Attr("nMainID", 3)
                                           .Child(XmlList("vecDLKernalInfo",
                                                          {XmlElement("CDLKernalInfo")
                                                               .Attr("nType", 1)
                                                               .Attr("nID", 2)
                                                               .Attr("strModel", "DLKernel/line.bin")}))})));
    // Used by each line and again by each unit below it. The region recognition list comes before
    // the single recognition record.
    const XmlElement recog = XmlElement("vecRecogInfo")
                                 .Child(regionRecog)
                                 .Child(XmlElement("CRecogInfo")
                                            .Attr("bMatchRegExp", "1")
                                            .Attr("charOrder", "\\D{17}[\\DX]")
                                            .Attr("nKernelType", 1)
                                            .Attr("nProcessOrder", 0)
                                            .Child(XmlLightTypes({1}))
                                            .Child(locate)
                                            .Child(kernels));
    const XmlElement relations = XmlList(
        "vecAnchorLocateInfo", {XmlElement("CAnchorLocateInfo").Attr("nAnchorIndex", 0).Attr("nDisToAnchor", -150).Attr("anchorType", 3),
                                XmlElement("CAnchorLocateInfo").Attr("nAnchorIndex", 1).Attr("nDisToAnchor", 40).Attr("anchorType", 1)});
    const XmlElement anchors =
        XmlList("vecCLocateAnchor", {XmlElement("CLocateAnchor").Attr("nDisToAnchor", 20).Attr("nAnchorIndex", 2).Attr("anchorType", 4)});
    XmlElement list("vecRegion");
    for (int r = 0; r < regions; ++r) {
        XmlElement lines("vecLine");
        for (int l = 0; l < linesPerRegion; ++l) {
            XmlElement units("vecRecogUnit");
            for (int u = 0; u < unitsPerLine; ++u)
                units.Child(XmlElement("CRecogUnit")
                                .Attr("nIndex", (r * linesPerRegion + l) * unitsPerLine + u)
                                .Attr("bLocate", "1")
                                .Attr("bRecog", "1")
                                .Child(XmlElement("CLocateRecogUnit").Attr("bStart", "1").Attr("nStartIndexInChar", u).Child(relations))
                                .Child(recog)
                                .Child(XmlList("vecCInsertChar", {XmlElement("CInsertChar").Attr("nMinSpace", 30).Attr("strInsert", "-")})));
            lines.Child(XmlElement("CLine")
                            .Attr("nIndex", l)
                            .Attr("bExist", "1")
                            .Attr("bNeedRecog", "1")
                            .Attr("nCheckKeyWord", 1)
                            .Child(XmlRect(100, 200 + 900 * l, 9800, 1000 + 900 * l))
                            .Child(XmlElement("CReconvertInfo").Attr("nPosX", 50).Attr("strContent", "\xE5\xA7\x93\xE5\x90\x8D"))
                            .Child(recog)
                            .Child(units)
                            .Child(XmlList("vecLineKeyWord", {XmlElement("CKeyWord").Attr("content", "\xE5\xA7\x93\xE5\x90\x8D").Attr("nWidth", 35).Child(anchors)}))
                            .Child(anchors));
        }
        // The process order runs against the index: three regions get 3, 2, 1. A reader that mixes
        // up list position and process order therefore shows a difference.
        list.Child(XmlElement("CRegion")
                       .Attr("nIndex", r)
                       .Attr("nRegionType", 1)
                       .Attr("nProcessOrder", regions - r)
                       .Child(XmlList("vecProcessImage", {step}))
                       .Child(XmlLightTypes({1, 2}))
                       .Child(XmlElement("CLocateRegion")
                                  .Attr("bAccurateLocate", "1")
                                  .Child(XmlLightTypes({1}))
                                  .Child(XmlList("vecProcessImage", {step}))
                                  .Child(XmlRect(0, 0, 10000, 10000))
                                  .Child(relations)
                                  .Child(anchors))
                       .Child(XmlElement("CLocateLine")
                                  .Child(XmlRect(0, 0, 100, 100))
                                  .Child(XmlRect(0, 0, 100, 100))
                                  .Child(locate)
                                  .Child(XmlElement("positionPlus").Attr("nLeftPlus", 10).Attr("nTopPlus", 20)))
                       .Child(lines));
    }
    return list;
}

namespace {

// Null must be caught here, because building a std::string from a null pointer is undefined. An
// empty text is not null and still writes the attribute, with an empty value.
void OptionalAttr(XmlElement& e, const char* key, const char* value) {
    if (value) e.Attr(key, value);
}

// Leaves the step list out entirely when there are no steps. When present it is the first child,
// ahead of whatever the callers add.
XmlElement Root(const std::vector<XmlElement>& globalSteps) {
    XmlElement root("IDCARD");
    if (!globalSteps.empty()) root.Child(XmlList("vecProcessImage", globalSteps));
    return root;
}

}  // namespace

XmlElement XmlCardTemplate(int mainId, const char* chName, const char* engName, const char* variableName,
                           int sizeType) {
    XmlElement e("CIDCardTemplate");
    e.Attr("nMainDocumentID", mainId);
    OptionalAttr(e, "chDocumentName", chName);
    OptionalAttr(e, "engDocumentName", engName);
    OptionalAttr(e, "bVariableName", variableName);
    e.Attr("imageSizeType", sizeType);
    return e;
}

XmlElement XmlSubTemplate(int subId, const char* chName, const char* engName, const char* variableName) {
    XmlElement e("CSubTemplate");
    e.Attr("nSubID", subId);
    OptionalAttr(e, "chDocumentName", chName);
    OptionalAttr(e, "engDocumentName", engName);
    OptionalAttr(e, "bVariableName", variableName);
    return e;
}

// The order is passed as text so that a missing attribute and an explicit "0" can be told apart.
XmlElement XmlTemplateRegion(int index, int regionType, const char* processOrder) {
    XmlElement e("CRegion");
    e.Attr("nIndex", index).Attr("nRegionType", regionType);
    OptionalAttr(e, "nProcessOrder", processOrder);
    return e;
}

// The English name is derived from the cell name, "Name" giving "Name-en", so that a reader taking
// the wrong one of the two is noticed.
XmlElement XmlOutputField(int index, const std::string& cellName, int recogType) {
    return XmlElement("COutPutResult")
        .Attr("nIndex", index)
        .Attr("cellRecogType", recogType)
        .Attr("cellName", cellName)
        .Attr("cellNameEng", cellName + "-en")
        .Attr("nOutputThreshold", 0)
        .Attr("nOutputNumber", 0)
        .Attr("bMainField", 0)
        .Attr("bFormatResult", 0)
        .Attr("bRecogOand0", 0)
        .Attr("bCheckMRZ", "1")
        .Attr("nRejectThresh", 30)
        .Attr("bCountryCode", "0")
        .Attr("nContentType", 1);
}

XmlElement XmlTemplateFile(const std::vector<XmlElement>& globalSteps, const std::vector<XmlElement>& templates) {
    XmlElement root = Root(globalSteps);
    for (const XmlElement& t : templates) root.Child(t);
    return root;
}

XmlElement XmlTemplateListFile(const std::vector<XmlElement>& globalSteps, const std::vector<std::string>& names) {
    XmlElement root = Root(globalSteps);
    for (const std::string& n : names) root.Child(XmlElement("TemplatePath").Text(n));
    return root;
}

// Brace-initialised rows follow the struct, with the three texts before the three numbers, not the
// attribute order written here.
XmlElement XmlCardInfoFile(const std::vector<CardInfoRow>& rows) {
    XmlElement root("IDCARD");
    for (const CardInfoRow& r : rows)
        root.Child(XmlElement("CardInfo")
                       .Attr("chnName", r.chnName)
                       .Attr("engName", r.engName)
                       .Attr("mainId", r.mainId)
                       .Attr("autoClass", r.autoClass)
                       .Attr("regionCode", r.regionCode)
                       .Attr("sizeType", r.sizeType));
    return root;
}

XmlElement XmlRegionInfoFile(const std::vector<RegionInfoRow>& rows) {
    XmlElement root("IDCARD");
    for (const RegionInfoRow& r : rows)
        root.Child(XmlElement("RegionInfo").Attr("chnName", r.chnName).Attr("engName", r.engName).Attr("code", r.code));
    return root;
}

}  // namespace pxtest
