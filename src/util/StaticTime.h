#pragma once
// Scoped step timer and the timing log IDCard.log.
//
// A CStaticTime named "Class::Method" at the start of an operation appends
// one line " Class::Method: <milliseconds> \r\n" to the log when it goes out
// of scope. The time is processor time, not wall time. The log is opened and
// closed for every line, so lines survive a crash; every failing file
// operation is skipped silently, since timing must never affect a result.
#include <ctime>
#include <string>

// Process-wide state of the timing log (no lock: one caller at a time).
struct TimingLogState {
    static const int STAGE_COUNT = 19;

    // The log file; set into the kernel directory at start-up.
    std::string m_strLogPath;
    // Logging mode: "1" writes, "0" would make every scope silent.
    std::wstring m_strLogFile;

    // Per-stage totals of CStaticFrequencyTime.
    std::string m_strFrequencyLogPath;
    double m_dStageSum[STAGE_COUNT];
    int m_nStageCount[STAGE_COUNT];
};

class CStaticTime {
public:
    explicit CStaticTime(const std::string& name);
    explicit CStaticTime(int n);
    // Converted with the current locale (wcstombs); a name it cannot
    // convert is left empty.
    explicit CStaticTime(const std::wstring& name);
    ~CStaticTime();
    CStaticTime(const CStaticTime&) = delete;
    CStaticTime& operator=(const CStaticTime&) = delete;

    // Appends this scope's step line (the destructor calls it too).
    void WriteLog();

    // Puts the log at dir + "IDCard.log" (dir ends with '/') and creates the
    // file; an empty dir, or one whose UTF-8 form does not fit 1024 bytes,
    // keeps the previous path.
    static void SetLogAttribute(const std::wstring& dir);
    static void SetSplitLine();
    // Truncates the log and writes the date line.
    static void ResetLog();
    static void WriteSplitLine();
    // Decimal text with a "0" in front of values up to 9.
    static std::string Trans(int n);

    static TimingLogState& State();
    // Back to the state the library is loaded with.
    static void ResetState();

private:
    clock_t m_start;
    std::string m_strName;
};

// Per-stage processor-time totals written to IDCardStaticFrequencyTime.log.
class CStaticFrequencyTime {
public:
    // Stage indexes outside 0..18 are not counted.
    explicit CStaticFrequencyTime(int stage);
    ~CStaticFrequencyTime();
    CStaticFrequencyTime(const CStaticFrequencyTime&) = delete;
    CStaticFrequencyTime& operator=(const CStaticFrequencyTime&) = delete;

    // Puts the log in dir, truncates it and zeroes every total.
    static void SetAttribute(const std::wstring& dir);
    // Appends one line per stage: sum, count and average.
    static void WriteALL();
    static std::string w2c(const wchar_t* text);

    static const char* const m_strStageName[TimingLogState::STAGE_COUNT];

private:
    clock_t m_start;
    int m_nStage;
};
