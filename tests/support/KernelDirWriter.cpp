/*
 * Builds the contents of a kernel directory as a map from file name to bytes and writes them out
 * on request. KernelSetFiles picks the names that a template set calls for, the constructor fills
 * the map from them, and Write stores whatever entries the map holds at that moment. Changes to
 * the map therefore have to come before Write to show up on disk.
 */
#include "support/KernelDirWriter.h"

#include <string>

namespace pxtest {

// An unknown set gives an empty string, not null; the constructor tests its first character.
const char* KernelSetFiles::ListFile(int s) {
    switch (s) {
        case 1: case 2: return "IDCARDS.xml";
        case 3: case 4: return "IDCARDMS.xml";
        case 5: case 6: return "IDCARDMSVER.xml";
        case 7: case 8: return "IDCARDV.xml";
        default: return "";
    }
}

// Numbers outside 1 to 8 also get the plain name.
std::string KernelSetFiles::GeneralClassifier(int s) {
    return (s >= 3 && s <= 6) ? "QRZClassifier_S.xml" : "QRZClassifier.xml";
}

std::string KernelSetFiles::MrzClassifier(int s) {
    return (s >= 3 && s <= 6) ? "QRZClassifierMRZ_S.xml" : "QRZClassifierMRZ.xml";
}

std::vector<std::string> KernelSetFiles::FixedTemplates(int s) {
    if (s >= 3 && s <= 4)
        return {"IDCMRZ2_S.xml", "IDCMRZ3_S.xml", "Judge2_31.xml", "Judge22_29.xml", "IDCMRZ3_M.xml", "IDCMRZ2_M.xml"};
    if (s >= 5 && s <= 6) return {"IDCMRZ2_S.xml", "IDCMRZ3_S.xml", "Judge2_31.xml", "Judge22_29.xml"};
    if (s >= 1 && s <= 8) return {"IDCMRZ2.xml", "IDCMRZ3.xml", "Judge2_31.xml", "Judge22_29.xml"};
    return {};
}

bool KernelSetFiles::ReadsDescriptions(int s) { return s == 1 || s == 2 || s == 7 || s == 8; }

// The _S files share the ID of their plain namesakes. Each name FixedTemplates returns needs an
// entry here, or its template would be written with main ID 0.
int KernelSetFiles::FixedMainID(const std::string& file) {
    static const std::map<std::string, int> ids = {
        {"IDCMRZ2.xml", 1033},   {"IDCMRZ3.xml", 1034},   {"IDCMRZ2_S.xml", 1033}, {"IDCMRZ3_S.xml", 1034},
        {"Judge2_31.xml", 1020}, {"Judge22_29.xml", 1102}, {"IDCMRZ3_M.xml", 1036}, {"IDCMRZ2_M.xml", 1037}};
    const auto it = ids.find(file);
    return it == ids.end() ? 0 : it->second;
}

namespace {

std::string TemplateFileOf(int mainId) {
    return ToXml(XmlTemplateFile({}, {XmlCardTemplate(mainId, "Card", "Card", "0", 0)}));
}

}  // namespace

KernelDirWriter::KernelDirWriter(int s, const std::vector<int>& listed) {
    m_folder = m_dir.path() + "/";

    std::vector<std::string> names;
    for (int id : listed) names.push_back(std::to_string(id) + ".xml");
    if (*KernelSetFiles::ListFile(s)) files[KernelSetFiles::ListFile(s)] = ToXml(XmlTemplateListFile({}, names));
    // An ID listed twice is named twice in the list file but yields one template file, because the
    // name is the map key.
    for (int id : listed) files[std::to_string(id) + ".xml"] = TemplateFileOf(id);
    for (const std::string& f : KernelSetFiles::FixedTemplates(s)) files[f] = TemplateFileOf(KernelSetFiles::FixedMainID(f));
    if (KernelSetFiles::ReadsDescriptions(s)) {
        files["CARDINFO.xml"] = ToXml(XmlCardInfoFile({{"Card", "Card", "1", 1015, 156, 1}}));
        files["COUNTRY_REGION_INFO.xml"] = ToXml(XmlRegionInfoFile({{"Region", "Region", 156}}));
    }
    files[KernelSetFiles::GeneralClassifier(s)] = ToXml(XmlClassifierFile(0, 1, {}, false, {}));
    files[KernelSetFiles::MrzClassifier(s)] = ToXml(XmlClassifierFile(1, 1, {}, true, {}));
    files["PelvarodinexConf.dat"] = ToXml(XmlElement("Config").Child(XmlElement("DLKernalInfoType").Attr("value", 1)));
}

// A second call does not delete a file written earlier whose entry has since been omitted.
std::string KernelDirWriter::Write() {
    for (const auto& f : files) WriteFileBytes(m_folder + f.first, f.second);
    return m_folder;
}

}  // namespace pxtest
