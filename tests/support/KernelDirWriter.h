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

#include "support/ClassifierXml.h"
#include "support/TemplateWriter.h"
#include "support/TestSupport.h"

namespace pxtest {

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
