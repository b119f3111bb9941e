#include "crop/DLCropWrappers.h"

#include <dlfcn.h>

int CCornerModelCrop::FreeOwn(bool& loadedFlag) {
    if (m_hLibrary) {
        if (m_pUninit)
            for (const std::pair<int, int>& model : m_vecLoaded) m_pUninit(model.first, model.second);
        dlclose(m_hLibrary);
        m_hLibrary = nullptr;
        // Another object's entries may still be in use: only the wrapper
        // that opened the library may say it is gone.
        loadedFlag = false;
    }
    m_pInit = nullptr;
    m_pRecognize = nullptr;
    m_pUninit = nullptr;
    m_vecLoaded.clear();
    return 0;
}
