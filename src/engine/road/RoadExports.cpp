// The exported requested-kind, recognition, result and configuration
// functions: each forwards to MainProcess.
#include "engine/CardRecog.h"

#include "engine/Process.h"

using libPelvarodinex::MainProcess;

extern "C" {

// Gives C callers access to the single MainProcess object, so requested kinds, settings and
// results are shared by all of them. A caller normally sets kinds and options, runs a recognition
// and then queries its result. Most functions pass arguments and return values through unchanged.
// Where the method takes a reference, the pointer is dereferenced here, so these pointers must not
// be null; text and image buffers are passed on as pointers.
int SetIDCardID(int mainID, int* subIDs, int count) { return MainProcess.SetIDCardID(mainID, subIDs, count); }
int AddIDCardID(int mainID, int* subIDs, int count) { return MainProcess.AddIDCardID(mainID, subIDs, count); }
// RecogIDCardIDSFZ calls the same method with kinds 2, 3 and 4, so a list set here does not govern
// that run.
int SetIDCardRecogID(int* mainIDs, int count) { return MainProcess.SetIDCardRecogID(mainIDs, count); }
void ResetIDCardID(void) { MainProcess.ResetIDCardID(); }
int SetRecogID(int mask, int* subIDs, int count) { return MainProcess.SetRecogID(mask, subIDs, count); }
int AddRecogID(int mask, int* subIDs, int count) { return MainProcess.AddRecogID(mask, subIDs, count); }

int RecogIDCard(void) { return MainProcess.RecogIDCard(); }
// Zone recognition and RecogIDCardIDW also end in this method, so a change to it reaches those
// entries too.
int RecogIDCardEX(int mainID, int subID) { return MainProcess.RecogIDCardEX(mainID, subID); }
int RecognizeSpecifiedIDCard(int mainID, int subID) { return MainProcess.RecognizeSpecifiedIDCard(mainID, subID); }
int AcquireAndRecogIDCard(int mainID, int subID, int mode) {
    return MainProcess.AcquireAndRecogIDCard(mainID, subID, mode);
}
int Recog(int mask) { return MainProcess.Recog(mask); }
int RecogEX(void) { return MainProcess.RecogEX(); }
// The order is left, right, top, bottom, while the position queries below use left, top, right,
// bottom. All are plain ints, so a mix-up compiles silently.
int RecogNV21ImageEx(unsigned char* frame, int width, int height, int left, int right, int top, int bottom,
                     int rotation, int mainID, int subID) {
    return MainProcess.RecogNV21ImageEx(frame, width, height, left, right, top, bottom, rotation, mainID, subID);
}
int GetSubID(void) { return MainProcess.GetSubID(); }
// A constant answer that does not depend on any earlier classification.
int GetClassifyResult(void) { return -1; }

// The length is handed over by reference, so the method can both read the caller's value and
// change it.
int GetRecogResult(int field, wchar_t* buffer, int* length) {
    return MainProcess.GetRecogResult(field, buffer, *length);
}
int GetFieldName(int field, wchar_t* buffer, int* length) { return MainProcess.GetFieldName(field, buffer, *length); }
// Forwards to a method of another name; the result type seen by callers is the field attribute.
int GetResultType(int field) { return MainProcess.GetFieldAttribute(field); }
int GetFieldConf(int field) { return MainProcess.GetFieldConf(field); }
int GetIDCardName(wchar_t* buffer, int* length) { return MainProcess.GetIDCardName(buffer, *length); }
int GetRecogFieldPos(int field, int* left, int* top, int* right, int* bottom) {
    return MainProcess.GetRecogFieldPos(field, *left, *top, *right, *bottom);
}
// Gives four corner points as x and y pairs, so the area need not be an upright rectangle as in
// GetRecogFieldPos.
int GetSrcRecogFieldPos(int field, int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int* x4, int* y4) {
    return MainProcess.GetSrcRecogFieldPos(field, *x1, *y1, *x2, *y2, *x3, *y3, *x4, *y4);
}
int GetRecogResultPos(int field, int character, int* left, int* top, int* right, int* bottom) {
    return MainProcess.GetRecogResultPos(field, character, *left, *top, *right, *bottom);
}
int GetSrcRecogResultPos(int field, int character, int* x1, int* y1, int* x2, int* y2, int* x3, int* y3, int* x4,
                         int* y4) {
    return MainProcess.GetSrcRecogResultPos(field, character, *x1, *y1, *x2, *y2, *x3, *y3, *x4, *y4);
}
// Width, height, bit count and line bytes need real variables in each call, even if the caller
// wants only one of them.
int GetHeadImageData(unsigned char* buffer, int* width, int* height, int* bitCount, int* lineBytes) {
    return MainProcess.GetHeadImageData(buffer, *width, *height, *bitCount, *lineBytes);
}
int GetHeadImagePos(int* left, int* top, int* right, int* bottom) {
    return MainProcess.GetHeadImagePos(*left, *top, *right, *bottom);
}
int GetFieldRecogUnitsNum(int field) { return MainProcess.GetFieldRecogUnitsNum(field); }
int GetFieldRecogUnitPos(int field, int unit, int* left, int* top, int* right, int* bottom) {
    return MainProcess.GetFieldRecogUnitPos(field, unit, *left, *top, *right, *bottom);
}
int GetFieldRecogUnitCharsPos(int field, int unit, int character, int* left, int* top, int* right, int* bottom) {
    return MainProcess.GetFieldRecogUnitCharsPos(field, unit, character, *left, *top, *right, *bottom);
}
// There is no length argument, so the caller must provide a buffer large enough for the unit's
// text.
int GetFieldRecogUnitResult(int field, int unit, wchar_t* buffer) {
    return MainProcess.GetFieldRecogUnitResult(field, unit, buffer);
}
// The calls from here on that take a main id name the card by its kind. Multi-card recognition
// stores its records under that id, and of two records with the same id it keeps one.
int GetIDCardRecogResult(int mainID, int field, wchar_t* buffer, int* length) {
    return MainProcess.GetIDCardRecogResult(mainID, field, buffer, *length);
}
int GetIDCardRecogFieldName(int mainID, int field, wchar_t* buffer, int* length) {
    return MainProcess.GetIDCardRecogFieldName(mainID, field, buffer, *length);
}
// The lower-case c belongs to the exported symbol; with C linkage, callers bind to exactly this
// spelling.
int GetIDcardFieldRecogUnitsNum(int mainID, int field) { return MainProcess.GetIDcardFieldRecogUnitsNum(mainID, field); }
int GetIDcardFieldRecogUnitCharsPos(int mainID, int field, int unit, int character, int* left, int* top, int* right,
                                    int* bottom) {
    return MainProcess.GetIDcardFieldRecogUnitCharsPos(mainID, field, unit, character, *left, *top, *right, *bottom);
}
// As with the query without a main id, the buffer size is not passed on.
int GetIDcardFieldRecogUnitResult(int mainID, int field, int unit, wchar_t* buffer) {
    return MainProcess.GetIDcardFieldRecogUnitResult(mainID, field, unit, buffer);
}
int RegionPos4Cloud(int mainID, int field, int* left, int* top, int* right, int* bottom) {
    return MainProcess.RegionPos4Cloud(mainID, field, *left, *top, *right, *bottom);
}
// Returns nothing, so a caller learns the outcome only from the outputs. The last four must point
// to real variables, and the two name buffers come without a size.
void GetCardInfo(int index, wchar_t* cardName, wchar_t* regionName, int* mainID, int* regionCode,
                 bool* autoClassify, int* sizeType) {
    MainProcess.GetCardInfo(index, cardName, regionName, *mainID, *regionCode, *autoClassify, *sizeType);
}

int SetLanguage(int language) { return MainProcess.SetLanguage(language); }
int SetIDCardRejectType(int mainID, bool enabled) { return MainProcess.SetIDCardRejectType(mainID, enabled); }
void DisableRejectFunction(void) { MainProcess.DisableRejectionFunction(); }
void SetParameter(int mode, int mainID) { MainProcess.SetParameter(mode, mainID); }
void SetProcessType(int type, int value) { MainProcess.SetProcessType(type, value); }
int AutoProcessImage(void) { return MainProcess.AutoProcessImage(); }
int SetRotateType(int rotation) { return MainProcess.SetRotateType(rotation); }
void SetReadAllDG(int flag) { MainProcess.SetReadAllDG(flag); }
void SetGpuID(int id) { MainProcess.SetGpuID(id); }
// Multi-card recognition calls the same method with mode 3 for the kind it is about to read, so a
// mode set here for that kind is followed by another call before the card is recognised.
int SetDLRecogAttribute(int mainID, int mode, int unused) { return MainProcess.SetDLRecogAttribute(mainID, mode, unused); }
int SetCurrentRegionType(int regionType) { return MainProcess.SetCurrentRegionType(regionType); }
// Forwards to a method without the Ex suffix; the argument order is the same.
void SetExpandCardTypeEx(int productType, int width, int height) {
    MainProcess.SetExpandCardType(productType, width, height);
}

}  // extern "C"
