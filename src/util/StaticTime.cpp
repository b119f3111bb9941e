/*
 * Measures the processor time between a timer's construction and its destruction, and reports it
 * in two ways. A CStaticTime appends its own line to the step log as it ends, while a
 * CStaticFrequencyTime adds its time to the totals of its stage, which WriteALL later appends to a
 * second log. Both kinds share the one TimingLogState behind State(), so a change of path also
 * applies to timers already running. SetAttribute has to run before WriteALL, since it is what
 * names the second log.
 */
#include "util/StaticTime.h"

#include "util/Commanfunc.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The step lines convert clock ticks with this fixed factor.
static_assert(CLOCKS_PER_SEC == 1000000, "clock() must count microseconds");

namespace {

const char kDefaultLogPath[] = "/storage/emulated/0/AndroidPX/IDCard/IDCard.log";
const int kDirBufferSize = 1024;

double ElapsedMs(clock_t start) {
    // Both readings are widened before the subtraction, so it is done in 64 bits even where
    // clock_t has 32. 2500 ticks, for example, give 2.5 ms.
    const int64_t ticks = static_cast<int64_t>(clock()) - static_cast<int64_t>(start);
    return static_cast<double>(ticks) / 1000000.0 * 1000.0;
}

// UTF-8 form of a directory; false when it would not fit the fixed buffer
// (and so would be cut or left unterminated).
bool DirToUtf8(const std::wstring& dir, std::string& out) {
    // This call passes no buffer and only asks for the size. 1023 is the largest answer that goes
    // on, and a refusal leaves out unchanged.
    if (CCommanfuncIDCard::WCharToUTF8Char(nullptr, dir.c_str(), 0) >= kDirBufferSize) return false;
    std::vector<char> buffer(kDirBufferSize, 0);
    CCommanfuncIDCard::WCharToUTF8Char(buffer.data(), dir.c_str(), kDirBufferSize);
    out = buffer.data();
    return true;
}

// Only the exact text "0" silences the step log; any other value leaves it on. The stage timers do
// not consult this switch.
bool LoggingOff() { return CStaticTime::State().m_strLogFile == L"0"; }

// The sums and counts have no initialisers in the struct, so this must run before anything reads
// them; State() does it on first use.
void ResetStateTo(TimingLogState& state) {
    state.m_strLogPath = kDefaultLogPath;
    state.m_strLogFile = L"1";
    state.m_strFrequencyLogPath.clear();
    for (int i = 0; i < TimingLogState::STAGE_COUNT; ++i) {
        state.m_dStageSum[i] = 0.0;
        state.m_nStageCount[i] = 0;
    }
}

}  // namespace

TimingLogState& CStaticTime::State() {
    // Built on first use and never destroyed, so timers that run in other
    // static initialisers or destructors are safe.
    static TimingLogState* const state = [] {
        TimingLogState* s = new TimingLogState;
        ResetStateTo(*s);
        return s;
    }();
    return *state;
}

void CStaticTime::ResetState() { ResetStateTo(State()); }

CStaticTime::CStaticTime(const std::string& name) : m_start(0), m_strName(name) {
    if (!LoggingOff()) m_start = clock();
}

CStaticTime::CStaticTime(int n) : m_start(0) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", n);
    m_strName = text;
    if (!LoggingOff()) m_start = clock();
}

CStaticTime::CStaticTime(const std::wstring& name) : m_start(0) {
    // The clock starts before the name is converted, so the conversion counts towards the measured
    // time.
    if (!LoggingOff()) m_start = clock();
    if (name.empty()) return;
    const size_t length = name.size();
    std::string buffer(length + 1, '\0');
    const size_t converted = std::wcstombs(&buffer[0], name.c_str(), length);
    // The count from wcstombs leaves out the terminator, so just the bytes it wrote are copied.
    if (converted != static_cast<size_t>(-1)) m_strName.assign(buffer, 0, converted);
}

CStaticTime::~CStaticTime() { WriteLog(); }

void CStaticTime::WriteLog() {
    if (LoggingOff()) return;
    // Taken before the log is opened, so the cost of writing the line stays out of the figure.
    // m_start is not reset: after a call by hand the destructor writes a second line, measured
    // from the same start.
    const double ms = ElapsedMs(m_start);
    const std::string label = m_strName + ":";
    FILE* f = std::fopen(State().m_strLogPath.c_str(), "a");
    if (!f) return;
    std::fprintf(f, " %s %f %s", label.c_str(), ms, "\r\n");
    std::fclose(f);
}

void CStaticTime::SetLogAttribute(const std::wstring& dir) {
    if (dir.empty()) return;
    std::string utf8;
    if (!DirToUtf8(dir, utf8)) return;
    State().m_strLogPath = utf8 + "IDCard.log";
    // Append mode creates a missing file but keeps the lines of an existing one. The new path
    // stays set even if this open fails.
    FILE* f = std::fopen(State().m_strLogPath.c_str(), "a");
    if (f) std::fclose(f);
}

void CStaticTime::SetSplitLine() { ResetLog(); }

void CStaticTime::ResetLog() {
    const char* set = std::setlocale(LC_CTYPE, "chs");
    // Copied because a later setlocale call may overwrite the string it returned.
    const std::string locale = set ? set : "";
    FILE* f = std::fopen(State().m_strLogPath.c_str(), "w");
    if (f) {
        const time_t now = time(nullptr);
        struct tm local = {};
        localtime_r(&now, &local);
        // The fields are not padded: five past nine and no seconds reads 9:5:0.
        std::fprintf(f, "%d%s%d%s%d %d%s%d%s%d%s", local.tm_year + 1900, "/", local.tm_mon + 1, "/",
                     local.tm_mday, local.tm_hour, ":", local.tm_min, ":", local.tm_sec, "\r\n");
        std::fclose(f);
    }
    if (set) std::setlocale(LC_CTYPE, locale.c_str());
}

void CStaticTime::WriteSplitLine() {
    FILE* f = std::fopen(State().m_strLogPath.c_str(), "a");
    if (!f) return;
    std::fprintf(f, "%s%s", std::string(46, '-').c_str(), "\r\n");
    std::fclose(f);
}

std::string CStaticTime::Trans(int n) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", n);
    // 7 becomes "07", while 12 stays "12".
    return n <= 9 ? std::string("0") + text : std::string(text);
}

// The index is the stage number given to the constructor, so the order must match the callers'
// numbers. A list shorter than STAGE_COUNT would leave null pointers, which WriteALL would hand to
// %s.
const char* const CStaticFrequencyTime::m_strStageName[TimingLogState::STAGE_COUNT] = {
    "CRecog::RecogChar :",
    "CLocateChar::LocateChar :",
    "CImageTool::GetConnectedComponent :",
    "CLocateChar::MergeAndSpliteChar :",
    "CLocateChar::ProcessCharInfo :",
    "CLocateChar::processSmallAngle :",
    "CLocateChar::EraseLine :",
    "CTrueColorToGrayEx::Process :",
    "CIDGrayToBinaryEx::Process",
    "CProcess::RecogActual :",
    "CFullImage::Process :",
    "CLocateLineProcess::LocateLine :",
    "CLineProcess::Process :",
    "CRecogUnitProcess::Process :",
    "PerspectiveTransformIDCard::Process :",
    "CProcess::ConfirmSideLineEx :",
    "CProcess::CheckPicIsClearEx :",
    "CProcess::AutoProcessImage:",
    "CClassify::ClassifyIDCardEx:",
};

CStaticFrequencyTime::CStaticFrequencyTime(int stage) : m_start(clock()), m_nStage(stage) {}

CStaticFrequencyTime::~CStaticFrequencyTime() {
    if (m_nStage < 0 || m_nStage >= TimingLogState::STAGE_COUNT) return;
    TimingLogState& state = CStaticTime::State();
    // A stage timed inside another adds its ticks to both, so the sums of different stages can
    // overlap.
    state.m_dStageSum[m_nStage] += ElapsedMs(m_start);
    ++state.m_nStageCount[m_nStage];
}

void CStaticFrequencyTime::SetAttribute(const std::wstring& dir) {
    TimingLogState& state = CStaticTime::State();
    std::string utf8;
    if (DirToUtf8(dir, utf8)) {
        state.m_strFrequencyLogPath = utf8 + "IDCardStaticFrequencyTime.log";
        FILE* f = std::fopen(state.m_strFrequencyLogPath.c_str(), "w");
        if (f) std::fclose(f);
    }
    // The totals are zeroed even when dir was refused and the previous path is kept.
    for (int i = 0; i < TimingLogState::STAGE_COUNT; ++i) {
        state.m_dStageSum[i] = 0.0;
        state.m_nStageCount[i] = 0;
    }
}

void CStaticFrequencyTime::WriteALL() {
    const TimingLogState& state = CStaticTime::State();
    FILE* f = std::fopen(state.m_strFrequencyLogPath.c_str(), "a");
    if (!f) return;
    for (int i = 0; i < TimingLogState::STAGE_COUNT; ++i) {
        // A stage that never ran prints an average of 0 instead of dividing by zero; a sum of 30
        // over 4 runs prints 7.5. The totals are not cleared, so a second call appends them again
        // with whatever was added since.
        const int count = state.m_nStageCount[i];
        const double sum = state.m_dStageSum[i];
        std::fprintf(f, " %s %s %f %s %d %s %f %s", m_strStageName[i], "Sum =", sum, "Times =", count, "Avg =",
                     count != 0 ? sum / count : 0.0, "\r\n");
    }
    std::fclose(f);
}

std::string CStaticFrequencyTime::w2c(const wchar_t* text) {
    if (!text) return std::string();
    // With no destination wcstombs only counts the bytes, which sizes the buffer exactly, plus one
    // for the terminator.
    const size_t needed = std::wcstombs(nullptr, text, 0);
    if (needed == static_cast<size_t>(-1)) return std::string();
    std::vector<char> buffer(needed + 1, 0);
    std::wcstombs(buffer.data(), text, needed + 1);
    return std::string(buffer.data(), needed);
}
