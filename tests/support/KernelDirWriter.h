#pragma once
// A kernel directory for one template set, written into a fresh temporary
// folder: the set's template list file, its fixed templates (each a root
// "IDCARD" with one template), CARDINFO.xml and COUNTRY_REGION_INFO.xml for
// the sets that read them, both classifier files, PelvarodinexConf.dat and
// one "<main ID>.xml" per listed kind. Any file can be dropped or replaced
// before Write.
#include <map>
#include <string>
#include <vector>

#include "support/TemplateWriter.h"
#include "support/TestSupport.h"

namespace pxtest {

// Classifier files: root "Classifier" with the filters (in "FilterList")
// and, when templateList, a "TemplateList" of the templates.
XmlElement XmlClassifierFile(int bMRZ, int nPlatform, const std::vector<XmlElement>& filters,
                             bool templateList, const std::vector<XmlElement>& templates);
// "Filter" with its base attributes; the caller adds its settings.
XmlElement XmlClassifierFilter(int index, int type, int validThresh);
// A machine-learning filter's settings: one "SVMClassfier" per model ID,
// each with configPath `configPath`.
XmlElement XmlSvmList(const std::vector<int>& svmIds, const std::string& configPath);
// "Template" with its attributes; the caller adds a "FilterInfoList".
XmlElement XmlClassTemplate(int mainId, int subId, const std::string& name, bool isBase, bool enable,
                            int sizeType);
// "FilterInfo" of type 3 naming model `svmId` (type 2 or others: the caller
// adds the feature).
XmlElement XmlFilterInfo(int index, int type, int svmId = -1);

// The template-set files, by name.
struct KernelSetFiles {
    static const char* ListFile(int templateSet);
    static std::string GeneralClassifier(int templateSet);
    static std::string MrzClassifier(int templateSet);
    static std::vector<std::string> FixedTemplates(int templateSet);
    static bool ReadsDescriptions(int templateSet);
    // The main document ID a fixed template file of the writer holds.
    static int FixedMainID(const std::string& file);
};

class KernelDirWriter {
public:
    // listed: the main IDs named in the list file (each "<ID>.xml").
    explicit KernelDirWriter(int templateSet, const std::vector<int>& listed = {1015});
    KernelDirWriter(const KernelDirWriter&) = delete;
    KernelDirWriter& operator=(const KernelDirWriter&) = delete;

    void Omit(const std::string& name) { files.erase(name); }
    void Replace(const std::string& name, const std::string& bytes) { files[name] = bytes; }
    // Writes every file (once; later calls rewrite) and returns the folder
    // with a trailing '/'.
    std::string Write();
    const std::string& folder() const { return m_folder; }

    std::map<std::string, std::string> files;

private:
    TempDir m_dir;
    std::string m_folder;
};

}  // namespace pxtest
