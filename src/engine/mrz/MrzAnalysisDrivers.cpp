// The engine's MRZ text analysis and one-shot detection, and their exports.
#include "engine/CardRecog.h"
#include "engine/Process.h"
#include "postproc/mrz/DetectMRZ.h"

namespace libPelvarodinex {

// The language is handed over on each call, so a change of m_nLanguage since the last analysis
// takes effect here. The two getters below ask the same m_AnalyseMRZ object, so they belong after
// this call.
int CProcess::Analyse_MRZ(const wchar_t* text, int mainID, int subID) {
    m_AnalyseMRZ.setLanguage(m_nLanguage);
    return m_AnalyseMRZ.Analyse_MRZ(text, mainID, subID);
}

int CProcess::GetAnalyseMRZFieldName(int index, wchar_t* buffer, int& length) {
    return m_AnalyseMRZ.GetAnalyseMRZFieldName(index, buffer, length);
}

int CProcess::GetAnalyseMRZResult(int index, wchar_t* buffer, int& length) {
    return m_AnalyseMRZ.GetAnalyseMRZResult(index, buffer, length);
}

int CProcess::DetectRecogMRZ(unsigned char** rows, int width, int height, int bitCount, wchar_t* text,
                             int& length) {
    // Refused with -1 before the engine is initialised, the same answer the export gives for a
    // null length.
    if (!m_bInitialised) return -1;
    // The detector lives for this call only, so the answer leaves through text and length and no
    // engine member is touched.
    CDetectMRZ detector;
    return detector.Process(rows, width, height, bitCount, text, length);
}

}  // namespace libPelvarodinex

using libPelvarodinex::MainProcess;

extern "C" {

int Analyse_MRZ(wchar_t* text, int mainID, int subID) { return MainProcess.Analyse_MRZ(text, mainID, subID); }

int GetAnalyseMRZFieldName(int field, wchar_t* buffer, int* length) {
    // The engine takes the length by reference, so a null pointer has to be stopped before it is
    // dereferenced.
    if (!length) return 1;
    return MainProcess.GetAnalyseMRZFieldName(field, buffer, *length);
}

int GetAnalyseMRZResult(int field, wchar_t* buffer, int* length) {
    if (!length) return 1;
    return MainProcess.GetAnalyseMRZResult(field, buffer, *length);
}

int DetectRecogMRZ(unsigned char** rows, int width, int height, int bitCount, wchar_t* text, int* length) {
    if (!length) return -1;
    return MainProcess.DetectRecogMRZ(rows, width, height, bitCount, text, *length);
}

}  // extern "C"
