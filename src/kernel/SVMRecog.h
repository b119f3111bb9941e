#pragma once
// Single characters from 8-bit gray regions through a LIBSVM model trained on
// a 288-value gradient feature. Sub type 1 ("ara": digits and '/') and sub
// type 2 ("num": labels are character codes) each have their own model and
// svm-scale range file under the kernel directory, loaded on first use and
// kept until the recogniser is destroyed.
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include <libsvm/svm.h>

#include "kernel/KernelTypes.h"
#include "stdstr/StdStr.h"
#include "util/Types.h"

enum { SVM_FEATURE_COUNT = 288, SVM_NORM_SIZE = 48 };

// The 288 features and a trailing 0.
struct WM_GRAD_FEAT {
    uint16_t wFeat[SVM_FEATURE_COUNT + 1];
};

class CSVMRecog {
public:
    // One loaded sub type: the model and the scaling of its features.
    struct SVMEntry {
        svm_model* pModel = nullptr;
        double dMin[SVM_FEATURE_COUNT + 1];  // indexes 1..288
        double dMax[SVM_FEATURE_COUNT + 1];
        double dLower = -1.0;
        double dUpper = 1.0;
        SVMEntry();
        void ResetRange();
    };

    CSVMRecog();
    ~CSVMRecog();
    CSVMRecog(const CSVMRecog&) = delete;
    CSVMRecog& operator=(const CSVMRecog&) = delete;

    // Keeps (a copy of) the directory; models load on first use. Always 0.
    int svmRecogInit(int subType, const char* dir);

    // 0; -1 unsuitable region, -2 no directory, -3 model or scaling file not
    // loadable (tried again next call), -4 unsupported sub type.
    int Predict(int subType, int filterType, int fillingMethod, const OCR_REGION& region,
                OCR_RESULT& result);

    // 1 when both files load into `entry`, else 0 (the entry then holds no
    // model).
    int svm_init(const char* modelPath, const char* scalePath, SVMEntry& entry);
    // 1 when the range file loads; a file that does not begin with "x" is
    // refused (its range stays at -1..1).
    static int svm_load_normpara(const char* path, SVMEntry& entry);

    // Classifies the pixels with the current entry: 0, or -2 when the
    // features cannot be extracted (label -1, probability 0).
    int svm_classify(const unsigned char* const* rows, int width, int height, int& label,
                     double& probability);

    // 0 on success, -2 when the region is smaller than 2 x 2.
    int extract_feat(const unsigned char* const* rows, int width, int height, WM_GRAD_FEAT& feat);

    static uint16_t label_wCode(int subType, int label);

    // The direction plane (0 to 7) of a gradient, from its ratio against
    // fixed bounds; DirectionPlanePlain takes the arc tangent itself.
    static int DirectionPlane(int gx, int gy);
    static int DirectionPlanePlain(int gx, int gy);

    // The LIBSVM nodes of a feature vector under an entry's scaling (ends
    // with index -1).
    static void BuildNodes(const SVMEntry& entry, const WM_GRAD_FEAT& feat, std::vector<svm_node>& nodes);
    svm_model* CurrentModel() const { return m_pCurrent ? m_pCurrent->pModel : nullptr; }
    // Releases every model and forgets the directory.
    void Reset();

private:
    int extract_sobel_feat(const unsigned char* const* rows, int width, int height,
                           WM_GRAD_FEAT& feat);

    std::string m_strDirUtf8;
    CStdStr<wchar_t> m_strDir;
    bool m_bHasDir = false;
    std::map<int, SVMEntry> m_mapEntry;
    SVMEntry* m_pCurrent = nullptr;
    std::vector<int32_t> m_vecPlanes;  // 8 direction planes of 48 x 48 (the features sum their cells directly)
};
