/*
 * Assembles the element tree of a classifier file in memory. Filters, model lists, templates and
 * filter infos are made as separate elements, the caller nests them, and XmlClassifierFile puts
 * the finished filters and templates under one root.
 */
#include "support/ClassifierXml.h"

namespace pxtest {

XmlElement XmlClassifierFile(int bMRZ, int nPlatform, const std::vector<XmlElement>& filters, bool templateList,
                             const std::vector<XmlElement>& templates) {
    XmlElement root("Classifier");
    root.Attr("bMRZ", bMRZ).Attr("nPlatform", nPlatform);
    XmlElement list("FilterList");
    for (const XmlElement& f : filters) list.Child(f);
    root.Child(list);
    // When false the element is left out altogether, which differs from an empty list, and
    // `templates` is ignored.
    if (templateList) {
        XmlElement t("TemplateList");
        for (const XmlElement& e : templates) t.Child(e);
        root.Child(t);
    }
    return root;
}

XmlElement XmlClassifierFilter(int index, int type, int validThresh) {
    XmlElement f("Filter");
    f.Attr("Index", index).Attr("Type", type).Attr("ValidThresh", validThresh);
    return f;
}

XmlElement XmlSvmList(const std::vector<int>& svmIds, const std::string& configPath) {
    XmlElement list("vecSVMClassfier");
    // ID 7 gives the data path model7.dat and the name model7; the entries share one configPath.
    for (int id : svmIds)
        list.Child(XmlElement("SVMClassfier")
                       .Attr("SVMID", id)
                       .Attr("dataPath", "model" + std::to_string(id) + ".dat")
                       .Attr("configPath", configPath)
                       .Attr("name", "model" + std::to_string(id)));
    return list;
}

XmlElement XmlClassTemplate(int mainId, int subId, const std::string& name, bool isBase, bool enable, int sizeType) {
    XmlElement t("Template");
    t.Attr("MainID", mainId).Attr("SubID", subId).Attr("Name", name);
    t.Attr("IsBase", isBase ? "1" : "0").Attr("Enable", enable ? "1" : "0").Attr("SizeType", sizeType);
    return t;
}

XmlElement XmlFilterInfo(int index, int type, int svmId) {
    XmlElement f("FilterInfo");
    f.Attr("Index", index).Attr("Type", type);
    // svmId counts only for type 3; other types get no child here.
    if (type == 3) f.Child(XmlElement("SVMFilter").Attr("classfierID", svmId));
    return f;
}

}  // namespace pxtest
