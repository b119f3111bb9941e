#include "Reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "CardRecog.h"
#include "Text.h"

namespace pxcmd {

namespace {

std::vector<int> g_kinds;

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string ExecutableFolder() {
    char path[PATH_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return "";
    std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

// The files the start-up of template set 1 reads: the two classifier files
// (answer 3), then the template list, the card and region descriptions and
// the fixed templates (answer 4).
const char* const kClassifierFiles[] = {"QRZClassifier.xml", "QRZClassifierMRZ.xml"};
const char* const kTemplateFiles[] = {"IDCARDS.xml", "CARDINFO.xml", "COUNTRY_REGION_INFO.xml", "IDCMRZ2.xml",
                                      "IDCMRZ3.xml", "Judge2_31.xml", "Judge22_29.xml"};

std::string StartupReason(int answer, const std::string& dir) {
    const std::string shown = OneLine(dir);
    if (!IsFolder(dir)) return "kernel folder not found: " + shown;
    for (const char* name : kClassifierFiles)
        if (!IsFile(dir + name)) return "start-up failed (" + std::to_string(answer) + "): missing " + shown + name;
    for (const char* name : kTemplateFiles)
        if (!IsFile(dir + name)) return "start-up failed (" + std::to_string(answer) + "): missing " + shown + name;
    if (answer == 3) return "start-up failed (3): the classifier files in " + shown + " could not be read";
    if (answer == 4) return "start-up failed (4): the template files in " + shown + " could not be read";
    return "start-up failed (" + std::to_string(answer) + ")";
}

std::string LoadReason(int answer) {
    switch (answer) {
        case 1: return "engine not started";
        case 3: return "not a readable image";
        case 5: return "image smaller than 20 pixels";
        default: return "image not loaded (" + std::to_string(answer) + ")";
    }
}

// The image codecs print their own warnings on standard error; the command
// gives one line per file instead, so they go to /dev/null while loading.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_saved = -1;
};

// A text query's answer, growing the buffer when the library asks for
// more room. false when the query has no such field.
template <typename Query>
bool QueryText(Query query, std::string& out) {
    std::vector<wchar_t> buffer(256, 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int length = static_cast<int>(buffer.size()) - 1;
        const int answer = query(buffer.data(), &length);
        if (answer == 0) {
            buffer.back() = 0;
            out = WideToUtf8(std::wstring(buffer.data()));
            return true;
        }
        if (answer != 1 || length < 0 || length >= (1 << 24)) return false;
        buffer.assign(static_cast<size_t>(length) + 2, 0);
    }
    return false;
}

}  // namespace

std::string DefaultKernelDir() {
    const char* env = std::getenv("PELVARODINEX_KERNEL");
    if (env && *env) return WithSlash(env);
    const std::string exe = ExecutableFolder();
    if (!exe.empty()) {
        const std::string installed = exe + "../share/pelvarodinex/kernel/";
        if (IsFolder(installed)) return installed;
    }
    return WithSlash(PX_BUILD_KERNEL_DIR);
}

int StartEngine(const std::string& kernelDir, std::string& reason) {
    const std::string dir = WithSlash(kernelDir);
    std::vector<char> user(1, 0), path(dir.begin(), dir.end());
    path.push_back(0);
    const int answer = InitIDCardANSI(user.data(), 1, path.data());
    if (answer != 0) {
        reason = StartupReason(answer, dir);
        return answer;
    }
    // Every main ID the kernel describes, in its order, up to the first
    // index that describes nothing.
    g_kinds.clear();
    for (int i = 0;; ++i) {
        wchar_t card[256] = {0}, region[256] = {0};
        int mainID = INT_MIN, regionCode = 0, sizeType = 0;
        bool autoClassify = false;
        GetCardInfo(i, card, region, &mainID, &regionCode, &autoClassify, &sizeType);
        if (mainID == INT_MIN) break;
        g_kinds.push_back(mainID);
    }
    // The first listed kind's automatic-processing block 0 runs before
    // every recognition: in the sample kernel it warps the page upright.
    if (!g_kinds.empty()) SetParameter(0, g_kinds.front());
    // Every listed kind is checked for credibility: a page whose zone is
    // missing or fails its check digits is "no document found", not a kind
    // with empty or wrong fields.
    for (int id : g_kinds) SetIDCardRejectType(id, true);
    return 0;
}

void StopEngine() { FreeIDCard(); }

Outcome ReadImage(const std::string& file, const std::string& cropPath) {
    Outcome out;
    out.file = file;
    std::wstring wide;
    if (!Utf8ToWide(file, wide)) {
        out.error = "the path is not UTF-8";
        return out;
    }
    // Opened only to tell a missing or unreadable file from a bad image
    // (without blocking on a pipe).
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        out.error = std::strerror(errno);
        return out;
    }
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (!regular) {
        out.error = "not a regular file";
        return out;
    }
    int loaded = 0;
    {
        QuietStderr quiet;
        loaded = LoadImageToMemory(&wide[0], 0);
    }
    if (loaded != 0) {
        out.error = LoadReason(loaded);
        return out;
    }
    return ReadLoadedImage(file, cropPath);
}

Outcome ReadLoadedImage(const std::string& file, const std::string& cropPath) {
    Outcome out;
    out.file = file;
    std::vector<int> kinds = g_kinds;
    SetIDCardRecogID(kinds.empty() ? nullptr : kinds.data(), static_cast<int>(kinds.size()));
    const int answer = RecogIDCard();
    out.status = Status::NoDocument;
    out.error = "no document found";
    if (answer <= 0) return out;
    out.kindId = answer;
    QueryText([](wchar_t* b, int* n) { return GetIDCardName(b, n); }, out.kindName);
    for (int i = 0;; ++i) {
        Field field;
        if (!QueryText([i](wchar_t* b, int* n) { return GetFieldName(i, b, n); }, field.name)) break;
        QueryText([i](wchar_t* b, int* n) { return GetRecogResult(i, b, n); }, field.text);
        field.confidence = GetFieldConf(i);
        field.hasBox = GetRecogFieldPos(i, &field.left, &field.top, &field.right, &field.bottom) == 0;
        out.fields.push_back(field);
    }
    if (out.fields.empty()) return out;
    out.status = Status::Read;
    out.error.clear();
    if (!cropPath.empty()) {
        std::wstring widePath;
        if (!Utf8ToWide(cropPath, widePath) || SaveRecogImage(&widePath[0]) != 0)
            out.error = "crop not saved: " + OneLine(cropPath);
    }
    return out;
}

}  // namespace pxcmd
