#pragma once
// Classifier files built from code, element by element in reading order.
#include <string>
#include <vector>

#include "support/TemplateWriter.h"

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

}  // namespace pxtest
