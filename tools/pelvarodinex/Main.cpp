// pelvarodinex read [--kernel DIR] [--json] [--crop DIR] [-j N] IMAGE...
//
// Reads identity documents in image files through the library's exported
// card-recognition interface and prints, per image in input order, the
// document kind and every field with its text, confidence and box.
//
// Exit codes: 0 every image read; 1 some image failed or had no document;
// 2 usage error; 3 the engine did not start on the kernel directory.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Output.h"
#include "Reading.h"
#include "Text.h"

namespace {

using pxcmd::Format;
using pxcmd::Outcome;
using pxcmd::Printed;
using pxcmd::Status;

const char kUsage[] = "usage: pelvarodinex read [--kernel DIR] [--json] [--crop DIR] [-j N] IMAGE...\n";

struct Options {
    std::string kernel;
    bool json = false;
    std::string cropDir;
    int jobs = 1;
    std::vector<std::string> inputs;
};

int Usage(const std::string& problem) {
    std::fprintf(stderr, "pelvarodinex: %s\n%s", pxcmd::OneLine(problem).c_str(), kUsage);
    return 2;
}

// The file name extensions the library loads (it reads lower or upper case).
bool IsImageName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    static const std::set<std::string> known = {"jpg", "JPG", "png", "PNG", "bmp", "BMP",
                                                "webp", "WEBP", "pdf", "PDF"};
    return known.count(name.substr(dot + 1)) != 0;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder's image files, sorted by name; an unreadable folder or one
// without images is an input of its own that fails.
void ExpandFolder(const std::string& folder, std::vector<std::string>& files, std::map<size_t, std::string>& bad) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        bad[files.size()] = std::strerror(errno);
        files.push_back(folder);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsImageName(name)) continue;
        const std::string path = (folder.back() == '/' ? folder : folder + "/") + name;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        bad[files.size()] = "no image files in the folder";
        files.push_back(folder);
    }
    for (const std::string& name : names) files.push_back((folder.back() == '/' ? folder : folder + "/") + name);
}

// The crop's file name: the input's base name without its extension, with
// every byte outside [A-Za-z0-9_-] replaced, and a number added when two
// inputs share a name; so no input name reaches outside the crop folder.
std::vector<std::string> CropNames(const std::vector<std::string>& files) {
    std::vector<std::string> names;
    std::set<std::string> used;
    for (const std::string& file : files) {
        std::string base = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
        const size_t dot = base.rfind('.');
        if (dot != std::string::npos && dot > 0) base.erase(dot);
        for (char& c : base) {
            const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                              c == '_';
            if (!keep) c = '_';
        }
        if (base.empty()) base = "image";
        std::string name = base;
        for (int n = 2; used.count(name); ++n) name = base + "-" + std::to_string(n);
        used.insert(name);
        names.push_back(name + ".jpg");
    }
    return names;
}

// Prints in input order and shows progress on a terminal.
class Printer {
public:
    Printer(size_t total) : m_total(total), m_progress(total > 1 && isatty(STDERR_FILENO)) {}

    void Put(size_t index, const Printed& p) {
        m_ready[index] = p;
        for (auto it = m_ready.find(m_next); it != m_ready.end(); it = m_ready.find(m_next)) {
            ClearProgress();
            std::fwrite(it->second.out.data(), 1, it->second.out.size(), stdout);
            std::fflush(stdout);
            std::fwrite(it->second.err.data(), 1, it->second.err.size(), stderr);
            if (!it->second.ok) m_failed = true;
            m_ready.erase(it);
            ++m_next;
        }
        if (m_progress && m_next < m_total && !m_shown) {
            std::fprintf(stderr, "\rread %zu of %zu", m_next, m_total);
            m_shown = true;
        }
        std::fflush(stderr);
    }
    void Finish() { ClearProgress(); }
    bool failed() const { return m_failed; }

private:
    void ClearProgress() {
        if (m_shown) std::fputs("\r\033[K", stderr);
        m_shown = false;
    }
    size_t m_total, m_next = 0;
    bool m_progress, m_shown = false, m_failed = false;
    std::map<size_t, Printed> m_ready;
};

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A worker's record: index (-1 for a failed start-up, then `ok` holds its
// answer), ok, the lengths of out and err, then their bytes.
struct RecordHead {
    int32_t index;
    int32_t ok;
    uint32_t outSize, errSize;
};

bool SendRecord(int fd, int32_t index, int32_t ok, const std::string& out, const std::string& err) {
    const RecordHead head = {index, ok, static_cast<uint32_t>(out.size()), static_cast<uint32_t>(err.size())};
    return WriteAll(fd, &head, sizeof head) && WriteAll(fd, out.data(), out.size()) &&
           WriteAll(fd, err.data(), err.size());
}

struct Job {
    std::string file, crop;
    std::string badReason;  // set: fails without reading
};

Printed ReadJob(const Job& job, bool json) {
    if (!job.badReason.empty()) {
        Outcome o;
        o.file = job.file;
        o.error = job.badReason;
        return Format(o, json);
    }
    return Format(pxcmd::ReadImage(job.file, job.crop), json);
}

// A worker reads its share of the inputs in order and starts its own
// engine, since the engine's state is process-wide.
[[noreturn]] void Worker(const Options& opt, const std::vector<Job>& jobs, const std::vector<size_t>& share,
                         int fd) {
    std::string reason;
    const int answer = pxcmd::StartEngine(opt.kernel, reason);
    if (answer != 0) {
        SendRecord(fd, -1, answer, "", reason);
        _exit(0);
    }
    for (size_t i : share) {
        const Printed p = ReadJob(jobs[i], opt.json);
        if (!SendRecord(fd, static_cast<int32_t>(i), p.ok ? 1 : 0, p.out, p.err)) break;
    }
    pxcmd::StopEngine();
    _exit(0);
}

struct WorkerState {
    pid_t pid = -1;
    int fd = -1;
    std::vector<size_t> share;  // inputs not yet answered, in order
    std::string buffer;
};

// Starts a worker on w.share; false when it cannot be started.
bool StartWorker(const Options& opt, const std::vector<Job>& jobs, WorkerState& w,
                 const std::vector<WorkerState>& all) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (pid == 0) {
        close(pipeFds[0]);
        for (const WorkerState& other : all)
            if (other.fd >= 0) close(other.fd);
        Worker(opt, jobs, w.share, pipeFds[1]);
    }
    close(pipeFds[1]);
    w.pid = pid;
    w.fd = pipeFds[0];
    w.buffer.clear();
    return true;
}

// Worker k of n reads inputs k, k + n, ...; a worker that ends before
// answering all of them (the library crashed on an image) fails the input
// it was reading, and a new worker reads the rest.
int RunWorkers(const Options& opt, const std::vector<Job>& jobs) {
    const size_t n = std::min(static_cast<size_t>(opt.jobs), jobs.size());
    std::vector<WorkerState> workers(n);
    for (size_t i = 0; i < jobs.size(); ++i) workers[i % n].share.push_back(i);
    auto endAll = [&workers]() {
        for (WorkerState& w : workers) {
            if (w.pid < 0) continue;
            kill(w.pid, SIGTERM);
            if (w.fd >= 0) close(w.fd);
            w.fd = -1;
            waitpid(w.pid, nullptr, 0);
            w.pid = -1;
        }
    };
    for (WorkerState& w : workers) {
        if (!StartWorker(opt, jobs, w, workers)) {
            std::fprintf(stderr, "pelvarodinex: cannot start workers: %s\n", std::strerror(errno));
            endAll();
            return 3;
        }
    }

    Printer printer(jobs.size());
    std::string startupFailure;
    for (;;) {
        std::vector<pollfd> polls;
        std::vector<size_t> owners;
        for (size_t k = 0; k < n; ++k)
            if (workers[k].fd >= 0) {
                polls.push_back({workers[k].fd, POLLIN, 0});
                owners.push_back(k);
            }
        if (polls.empty() || !startupFailure.empty()) break;
        if (poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t j = 0; j < polls.size(); ++j) {
            if (!(polls[j].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            WorkerState& w = workers[owners[j]];
            char chunk[65536];
            const ssize_t got = read(w.fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got > 0) {
                w.buffer.append(chunk, static_cast<size_t>(got));
                while (w.buffer.size() >= sizeof(RecordHead)) {
                    RecordHead head;
                    std::memcpy(&head, w.buffer.data(), sizeof head);
                    const size_t whole = sizeof head + size_t{head.outSize} + head.errSize;
                    if (w.buffer.size() < whole) break;
                    Printed p;
                    p.ok = head.ok == 1;
                    p.out = w.buffer.substr(sizeof head, head.outSize);
                    p.err = w.buffer.substr(sizeof head + head.outSize, head.errSize);
                    w.buffer.erase(0, whole);
                    if (head.index < 0) {
                        if (startupFailure.empty()) startupFailure = p.err;
                    } else if (!w.share.empty() && static_cast<size_t>(head.index) == w.share.front()) {
                        w.share.erase(w.share.begin());
                        printer.Put(static_cast<size_t>(head.index), p);
                    }
                }
                continue;
            }
            // The worker has ended.
            close(w.fd);
            w.fd = -1;
            int end = 0;
            while (waitpid(w.pid, &end, 0) < 0 && errno == EINTR) {
            }
            w.pid = -1;
            if (w.share.empty() || !startupFailure.empty()) continue;
            Outcome o;
            o.file = jobs[w.share.front()].file;
            o.error = WIFSIGNALED(end) ? "the reading process ended by signal " + std::to_string(WTERMSIG(end))
                                       : std::string("the reading process ended early");
            printer.Put(w.share.front(), Format(o, opt.json));
            w.share.erase(w.share.begin());
            if (!w.share.empty() && !StartWorker(opt, jobs, w, workers)) {
                printer.Finish();
                std::fprintf(stderr, "pelvarodinex: cannot start workers: %s\n", std::strerror(errno));
                endAll();
                return 3;
            }
        }
    }
    endAll();
    printer.Finish();
    if (!startupFailure.empty()) {
        std::fprintf(stderr, "pelvarodinex: %s\n", startupFailure.c_str());
        return 3;
    }
    return printer.failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command given");
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "read") != 0) return Usage(std::string("unknown command: ") + argv[1]);
    Options opt;
    bool optionsEnd = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
            opt.inputs.push_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "--json") {
            opt.json = true;
        } else if (a == "--kernel" || a == "--crop" || a == "-j") {
            if (!hasValue) return Usage(a + " needs a value");
            const std::string v = argv[++i];
            if (a == "--kernel") {
                if (v.empty()) return Usage("--kernel needs a folder");
                opt.kernel = v;
            } else if (a == "--crop") {
                if (v.empty()) return Usage("--crop needs a folder");
                opt.cropDir = v;
            } else {
                char* end = nullptr;
                errno = 0;
                const long jobs = std::strtol(v.c_str(), &end, 10);
                if (v.empty() || *end || errno || jobs < 1 || jobs > 256) return Usage("-j needs a number from 1 to 256");
                opt.jobs = static_cast<int>(jobs);
            }
        } else {
            return Usage("unknown option: " + a);
        }
    }
    if (opt.inputs.empty()) return Usage("no image given");
    if (opt.kernel.empty()) opt.kernel = pxcmd::DefaultKernelDir();
    if (!opt.cropDir.empty()) {
        if (mkdir(opt.cropDir.c_str(), 0777) != 0 && errno != EEXIST)
            return Usage("cannot create the crop folder " + opt.cropDir + ": " + std::strerror(errno));
        if (!IsFolder(opt.cropDir)) return Usage("the crop folder is not a folder: " + opt.cropDir);
        if (opt.cropDir.back() != '/') opt.cropDir += '/';
    }

    std::vector<std::string> files;
    std::map<size_t, std::string> bad;
    for (const std::string& input : opt.inputs) {
        if (IsFolder(input))
            ExpandFolder(input, files, bad);
        else
            files.push_back(input);
    }
    const std::vector<std::string> crops = CropNames(files);
    std::vector<Job> jobs(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        jobs[i].file = files[i];
        if (!opt.cropDir.empty()) jobs[i].crop = opt.cropDir + crops[i];
        const auto it = bad.find(i);
        if (it != bad.end()) jobs[i].badReason = it->second;
    }
    // Even one worker is a process of its own: an image that crashes the
    // library fails alone.
    return RunWorkers(opt, jobs);
}
