/*
 * Hands out LIBSVM models cached by path and holds the static fields CRecog shares across the
 * process. A request stamps the file, then takes the lock and reuses the cached model while both
 * stamps agree. Parsing happens under that lock, so a second thread asking for the same path waits
 * and finds the finished model.
 */
#include "locate/LocateState.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "locate/Recog.h"
#include "locate/RecogTesting.h"

namespace libPelvarodinex {

char CRecog::lpInstallDir[1024] = {0};
int CRecog::m_bInitDLL = 0;

void ResetRecogStateForTesting() {
    std::memset(CRecog::lpInstallDir, 0, sizeof CRecog::lpInstallDir);
    CRecog::m_bInitDLL = 0;
}

namespace {

struct FileStamp {
    int64_t size = -1, seconds = 0, nanoseconds = 0, inode = 0;
    bool operator==(const FileStamp& o) const {
        return size == o.size && seconds == o.seconds && nanoseconds == o.nanoseconds && inode == o.inode;
    }
};

bool StampOf(const std::string& path, FileStamp& stamp) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    stamp.inode = static_cast<int64_t>(st.st_ino);
    return true;
}

struct CachedModel {
    FileStamp stamp;
    std::shared_ptr<const svm_model> model;
};

std::mutex g_modelsLock;
std::map<std::string, CachedModel>& Models() {
    static std::map<std::string, CachedModel> models;
    return models;
}

}  // namespace

std::shared_ptr<const svm_model> SharedOandZeroModel(const std::string& path) {
    FileStamp stamp;
    if (!StampOf(path, stamp)) return nullptr;
    std::lock_guard<std::mutex> hold(g_modelsLock);
    auto& models = Models();
    const auto found = models.find(path);
    if (found != models.end() && found->second.stamp == stamp) return found->second.model;
    svm_model* loaded = svm_load_model(path.c_str());
    if (!loaded) {
        // The file changed and no longer loads, so its old entry goes; callers still holding the
        // earlier pointer keep that model alive.
        if (found != models.end()) models.erase(found);
        return nullptr;
    }
    std::shared_ptr<const svm_model> model(loaded, [](const svm_model* m) {
        svm_model* owned = const_cast<svm_model*>(m);
        svm_free_and_destroy_model(&owned);
    });
    // The stamp was taken before loading, so a file replaced in between is stored under its old
    // stamp and loaded afresh next time.
    models[path] = CachedModel{stamp, model};
    return model;
}

}  // namespace libPelvarodinex
