#include "support/ScriptedIPCalls.h"

#include <stdio.h>

#include "image/core/RawImage.h"
#include "template/steps/AutoStepTesting.h"

namespace pxtest {

namespace {

IPScript* g_script = nullptr;

// Chooses the entry for the given call and repeats the last one when the script runs out: with
// entries {1, 0}, calls 0, 1, 2 and 3 get 1, 0, 0 and 0. An absent name or an empty list gives
// null, which callers treat as "not scripted". The pointer leads into the script's own map, so it
// must not be kept across changes to it.
template <class T>
const T* Pick(const std::map<std::string, std::vector<T>>& m, const std::string& name, size_t call) {
    auto it = m.find(name);
    if (it == m.end() || it->second.empty()) return nullptr;
    return &it->second[call < it->second.size() ? call : it->second.size() - 1];
}

size_t CallCount(const std::string& name) {
    size_t n = 0;
    // The bracket ends the name, so that counting IPConfirmSideLine does not also count
    // IPConfirmSideLineEx.
    const std::string prefix = name + "(";
    for (const auto& line : g_script->log)
        if (line.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

std::string Num(double v) {
    char text[32];
    // %g prints whole numbers without a decimal point, so 300 is logged as "300" and 0.5 as "0.5".
    // It keeps six significant digits: 1234567 becomes "1.23457e+06", which matters when a test
    // compares log lines.
    snprintf(text, sizeof text, "%g", v);
    return text;
}

// Logs the call and gives its index among the entry's calls.
size_t Log(const std::string& name, std::initializer_list<double> args) {
    // Counted before the new line is added, so the first call has index 0. The log itself is the
    // only counter, and clearing it restarts the script from its first entries.
    const size_t index = CallCount(name);
    std::string line = name + "(";
    bool first = true;
    for (double a : args) {
        if (!first) line += ",";
        line += Num(a);
        first = false;
    }
    g_script->log.push_back(line + ")");
    return index;
}

int Answer(const std::string& name, size_t call) {
    const int* a = Pick(g_script->answers, name, call);
    // An unscripted call answers 0.
    return a ? *a : 0;
}

// Writes the scripted numbers to the output arguments in the order they are passed, so a script
// must list its values in the order of each Fill call below. Outputs past the end of the list keep
// the caller's value: {5} for two outputs sets the first and leaves the second.
template <class... T>
void Fill(const std::string& name, size_t call, T&... out) {
    const std::vector<double>* v = Pick(g_script->outputs, name, call);
    if (!v) return;
    size_t i = 0;
    auto put = [&](auto& o) {
        // Scripts hold doubles, so the cast fits each to its output: an int loses its fraction,
        // and a bool becomes true for any value but 0.
        if (i < v->size()) o = static_cast<std::remove_reference_t<decltype(o)>>((*v)[i]);
        ++i;
    };
    (put(out), ...);
}

void FillImages(const std::string& name, size_t call, std::vector<CRawImage>& cards) {
    // The scripted images replace the whole list; without a script the caller's list stays as it
    // was.
    if (const std::vector<CRawImage>* v = Pick(g_script->images, name, call)) cards = *v;
}

// Strings go to a list of their own, which keeps the numeric log lines simple and the call counts
// unaffected. A null string leaves an empty field: a directory "models" and a null model give
// "NAME(models,)". Characters are narrowed one by one, so only ASCII text stays readable.
void LogTexts(const std::string& name, std::initializer_list<const wchar_t*> args) {
    std::string line = name + "(";
    bool first = true;
    for (const wchar_t* a : args) {
        if (!first) line += ",";
        for (; a && *a; ++a) line += static_cast<char>(*a);
        first = false;
    }
    g_script->texts.push_back(line + ")");
}

// Logs the call and declares `call` in the enclosing lambda, where Fill, FillImages and Answer all
// use it; a second Log would move on to the next entry. The arguments land in a braced list of
// doubles, which rejects implicit narrowing from int variables, hence the explicit double(...) in
// each use. The name is turned into a string here but repeated by hand in the later calls, and the
// two must match.
#define PX_SCRIPTED(NAME, ...)                          \
    const size_t call = Log(#NAME, {__VA_ARGS__});    \
    (void)call

// Takes the table by value and overwrites members in that copy, so members not assigned here keep
// the calls they came with.
libPelvarodinex::AutoStepCalls Scripted(libPelvarodinex::AutoStepCalls calls) {
    calls.IPAutoCropImage = [](unsigned char**, int w, int h, int bits, int kind, int& count, bool& horizontal) {
        PX_SCRIPTED(IPAutoCropImage, double(w), double(h), double(bits), double(kind));
        Fill("IPAutoCropImage", call, count, horizontal);
        return Answer("IPAutoCropImage", call);
    };
    // The script lists left, top, right, bottom, code and angle. A list of four numbers sets the
    // box alone.
    calls.IPGetCropRegion = [](int index, int& l, int& t, int& r, int& b, int& code, float& angle) {
        PX_SCRIPTED(IPGetCropRegion, double(index));
        Fill("IPGetCropRegion", call, l, t, r, b, code, angle);
        return Answer("IPGetCropRegion", call);
    };
    // One call leaves two records, the numbers in the log and the directory and model in the
    // texts. The source image is ignored, so the cards come from the script alone.
    calls.IPPTFindEightCornersDL = [](wchar_t* dir, std::vector<CRawImage>& cards, CRawImage*, int docType, int w,
                                      int h, int id, int index, int gpu, wchar_t* model) {
        PX_SCRIPTED(IPPTFindEightCornersDL, double(docType), double(w), double(h), double(id), double(index),
                    double(gpu));
        LogTexts("IPPTFindEightCornersDL", {dir, model});
        FillImages("IPPTFindEightCornersDL", call, cards);
        return Answer("IPPTFindEightCornersDL", call);
    };
    calls.IPPTFindFourPointCornersDL = [](wchar_t* dir, std::vector<CRawImage>& cards, CRawImage*, int docType,
                                          int w, int h, int id, int index, int gpu, wchar_t* model) {
        PX_SCRIPTED(IPPTFindFourPointCornersDL, double(docType), double(w), double(h), double(id), double(index),
                    double(gpu));
        LogTexts("IPPTFindFourPointCornersDL", {dir, model});
        FillImages("IPPTFindFourPointCornersDL", call, cards);
        return Answer("IPPTFindFourPointCornersDL", call);
    };
    calls.IPPTFindFourCorners = [](std::vector<CRawImage>& cards, CRawImage*, int docType, int w, int h) {
        PX_SCRIPTED(IPPTFindFourCorners, double(docType), double(w), double(h));
        FillImages("IPPTFindFourCorners", call, cards);
        return Answer("IPPTFindFourCorners", call);
    };
    calls.IPPTFindFourCornersDL = [](wchar_t* dir, std::vector<CRawImage>& cards, CRawImage*, int docType, int w,
                                     int h) {
        PX_SCRIPTED(IPPTFindFourCornersDL, double(docType), double(w), double(h));
        LogTexts("IPPTFindFourCornersDL", {dir});
        FillImages("IPPTFindFourCornersDL", call, cards);
        return Answer("IPPTFindFourCornersDL", call);
    };
    calls.IPPTFindFourCornersObjDet = [](wchar_t* dir, std::vector<CRawImage>& cards, CRawImage*, int docType, int w,
                                         int h) {
        PX_SCRIPTED(IPPTFindFourCornersObjDet, double(docType), double(w), double(h));
        LogTexts("IPPTFindFourCornersObjDet", {dir});
        FillImages("IPPTFindFourCornersObjDet", call, cards);
        return Answer("IPPTFindFourCornersObjDet", call);
    };
    calls.GetDlCropPos = [](int* corners) {
        PX_SCRIPTED(GetDlCropPos);
        // A null array still counts as a call and gets an answer, but no outputs. Otherwise it
        // must have room for eight ints.
        if (corners)
            Fill("GetDlCropPos", call, corners[0], corners[1], corners[2], corners[3], corners[4], corners[5],
                 corners[6], corners[7]);
        return Answer("GetDlCropPos", call);
    };
    // The answer doubles as the turn: 1 to 3 also rotate the image, while any other value is
    // returned with the image untouched.
    calls.AutoRotate = [](CRawImage& image, int mode) {
        PX_SCRIPTED(AutoRotate, double(mode));
        const int turn = Answer("AutoRotate", call);
        // The scripted finder turns the image the way it answers.
        if (turn >= 1 && turn <= 3) image.Rotate(nullptr, static_cast<unsigned long>(turn), 0);
        return turn;
    };
    calls.IPSetROI = [](int l, int t, int r, int b) {
        PX_SCRIPTED(IPSetROI, double(l), double(t), double(r), double(b));
        return Answer("IPSetROI", call);
    };
    calls.IPSetMinRegionInfo = [](int w, int h, double ratio) {
        PX_SCRIPTED(IPSetMinRegionInfo, double(w), double(h), ratio);
        return Answer("IPSetMinRegionInfo", call);
    };
    calls.IPSetDetectSideLineMethod = [](int m) {
        PX_SCRIPTED(IPSetDetectSideLineMethod, double(m));
        return Answer("IPSetDetectSideLineMethod", call);
    };
    // Flags are logged as 1 or 0, so switching this on reads "IPIsDetectRegionValid(1)".
    calls.IPIsDetectRegionValid = [](bool on) {
        PX_SCRIPTED(IPIsDetectRegionValid, double(on));
        return Answer("IPIsDetectRegionValid", call);
    };
    calls.IPIsDetect180Rotate = [](bool on) {
        PX_SCRIPTED(IPIsDetect180Rotate, double(on));
        return Answer("IPIsDetect180Rotate", call);
    };
    calls.IPIsRotateConfirmRegion = [](bool* rotated) {
        PX_SCRIPTED(IPIsRotateConfirmRegion);
        // The result pointer may be null; the answer is returned either way.
        if (rotated) Fill("IPIsRotateConfirmRegion", call, *rotated);
        return Answer("IPIsRotateConfirmRegion", call);
    };
    calls.IPSetIDCardType = [](int side) {
        PX_SCRIPTED(IPSetIDCardType, double(side));
        return Answer("IPSetIDCardType", call);
    };
    calls.IPConfirmSideLine = [](unsigned char*, int w, int h, int bits, float& a, float& b, float& c, float& d) {
        PX_SCRIPTED(IPConfirmSideLine, double(w), double(h), double(bits));
        Fill("IPConfirmSideLine", call, a, b, c, d);
        return Answer("IPConfirmSideLine", call);
    };
    calls.IPConfirmSideLineEx = [](int strip, float& angle) {
        PX_SCRIPTED(IPConfirmSideLineEx, double(strip));
        Fill("IPConfirmSideLineEx", call, angle);
        return Answer("IPConfirmSideLineEx", call);
    };
    calls.IPGetConfirmRegion = [](int& l, int& t, int& r, int& b) {
        PX_SCRIPTED(IPGetConfirmRegion);
        Fill("IPGetConfirmRegion", call, l, t, r, b);
        return Answer("IPGetConfirmRegion", call);
    };
    // Sixteen outputs in parameter order. A shorter script sets the leading ones and leaves the
    // rest as the caller had them.
    calls.IPGetSideLine = [](int& v0, int& v1, int& v2, int& v3, int& v4, int& v5, int& v6, int& v7, int& v8,
                             int& v9, int& v10, int& v11, int& v12, int& v13, int& v14, int& v15) {
        PX_SCRIPTED(IPGetSideLine);
        Fill("IPGetSideLine", call, v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15);
        return Answer("IPGetSideLine", call);
    };
    calls.IPLoadImageData = [](unsigned char*, int w, int h, int bits) {
        PX_SCRIPTED(IPLoadImageData, double(w), double(h), double(bits));
        return Answer("IPLoadImageData", call);
    };
    calls.IPSetVideoStreamDetectSideLineMethod = [](int m) {
        PX_SCRIPTED(IPSetVideoStreamDetectSideLineMethod, double(m));
        return Answer("IPSetVideoStreamDetectSideLineMethod", call);
    };
    // This call returns nothing, so it is only logged; answers or outputs scripted under its name
    // have no effect.
    calls.IPSetPixClear = [](int threshold) { Log("IPSetPixClear", {double(threshold)}); };
    calls.IPSetCardScale = [](int w, int h) { Log("IPSetCardScale", {double(w), double(h)}); };
    calls.IPGetFourCorners = [](int& a, int& b, int& c, int& d, int& e, int& f, int& g, int& h) {
        PX_SCRIPTED(IPGetFourCorners);
        Fill("IPGetFourCorners", call, a, b, c, d, e, f, g, h);
        return Answer("IPGetFourCorners", call);
    };
    calls.IPGetFourCornersRT = [](int& a, int& b, int& c, int& d, int& e, int& f, int& g, int& h) {
        PX_SCRIPTED(IPGetFourCornersRT);
        Fill("IPGetFourCornersRT", call, a, b, c, d, e, f, g, h);
        return Answer("IPGetFourCornersRT", call);
    };
    calls.IPGetDrawCorners = [](int& a, int& b, int& c, int& d, int& e, int& f, int& g, int& h) {
        PX_SCRIPTED(IPGetDrawCorners);
        Fill("IPGetDrawCorners", call, a, b, c, d, e, f, g, h);
        return Answer("IPGetDrawCorners", call);
    };
    calls.IPGetCropPos = [](std::vector<int>& positions) {
        PX_SCRIPTED(IPGetCropPos);
        // The list takes the length of the script, which Fill cannot do because it writes to a
        // fixed set of arguments. Without a script the caller's positions remain.
        if (const std::vector<double>* v = Pick(g_script->outputs, "IPGetCropPos", call))
            positions.assign(v->begin(), v->end());
        return Answer("IPGetCropPos", call);
    };
    calls.IPSetGradientRegion = [](int l, int t, int r, int b) {
        PX_SCRIPTED(IPSetGradientRegion, double(l), double(t), double(r), double(b));
        return Answer("IPSetGradientRegion", call);
    };
    calls.IPGetRegionGradient = [](unsigned char*, int w, int h, int bits, int measure) {
        PX_SCRIPTED(IPGetRegionGradient, double(w), double(h), double(bits), double(measure));
        return Answer("IPGetRegionGradient", call);
    };
    calls.IPGetRegionGradientEx = [](int measure) {
        PX_SCRIPTED(IPGetRegionGradientEx, double(measure));
        return Answer("IPGetRegionGradientEx", call);
    };
    calls.IPSetTiltCorrectionInfo = [](float lo, float hi, int a, int b) {
        PX_SCRIPTED(IPSetTiltCorrectionInfo, double(lo), double(hi), double(a), double(b));
        return Answer("IPSetTiltCorrectionInfo", call);
    };
    // The two flags come first in the script, then the eight coordinates: {1, 0, 10, 20} sets quad
    // to true, typed to false, a to 10 and b to 20, and leaves c to hh alone.
    calls.IPDetectCardBorderEx = [](unsigned char**, int w, int h, int bits, bool& quad, bool& typed, int& a, int& b,
                                    int& c, int& d, int& e, int& f, int& g, int& hh, bool scaled, float scale,
                                    bool rotated) {
        PX_SCRIPTED(IPDetectCardBorderEx, double(w), double(h), double(bits), double(scaled), double(scale),
                    double(rotated));
        Fill("IPDetectCardBorderEx", call, quad, typed, a, b, c, d, e, f, g, hh);
        return Answer("IPDetectCardBorderEx", call);
    };
    calls.IPSetExpandCardType = [](int type, int w, int h) {
        Log("IPSetExpandCardType", {double(type), double(w), double(h)});
    };
    calls.IPGetProdDirectAngle = [](int& direction, float& angle) {
        PX_SCRIPTED(IPGetProdDirectAngle);
        Fill("IPGetProdDirectAngle", call, direction, angle);
        return Answer("IPGetProdDirectAngle", call);
    };
    return calls;
}

}  // namespace

// Returns the full log lines in call order, arguments included, so a test can check both how often
// and with what values a call was made.
std::vector<std::string> IPScript::Calls(const std::string& name) const {
    std::vector<std::string> out;
    const std::string prefix = name + "(";
    for (const auto& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

// Gives the position of the first call of that name among all logged calls, or -1 when there was
// none. Comparing two positions tells which call came first, but rule out -1 beforehand, since it
// is smaller than any real position.
int IPScript::IndexOf(const std::string& name) const {
    const std::string prefix = name + "(";
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    return -1;
}

ScopedIPScript::ScopedIPScript() : m_saved(libPelvarodinex::StepCalls()) {
    g_script = &m_script;
    libPelvarodinex::SetAutoStepCallsForTesting(Scripted(m_saved));
}

ScopedIPScript::~ScopedIPScript() {
    // The reverse order of the constructor: the saved table goes back first, and only then is the
    // pointer cleared.
    libPelvarodinex::SetAutoStepCallsForTesting(m_saved);
    g_script = nullptr;
}

}  // namespace pxtest
