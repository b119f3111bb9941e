// The exported image-processing interface: each entry calls the facade.
// Entries whose operation is not built yet answer -1 and leave their
// outputs untouched; each such group names the operation it waits for.
#include "crop/IP.h"

#include "crop/ImageProcess.h"

extern "C" {

// ---- Configuration and frame input ----

int IPSetKernalDirectory(wchar_t* kernelDirectory) { return m_gImageProcess.SetKernalDirectory(kernelDirectory); }
int IPSetCardOrBCPlatform(int platform) { return m_gImageProcess.SetCardOrBCPlatform(platform); }
void IPResetInit(void) { m_gImageProcess.ResetInit(); }
// The camera-frame corner entries take no buffer and work on the current frame, so this call has
// to come before them; with an empty frame they answer -101.
int IPLoadImageData(unsigned char* buffer, int width, int height, int bitCount) {
    return m_gImageProcess.LoadImageData(buffer, width, height, bitCount);
}

// ---- Video-stream side lines ----

int IPSetROI(int left, int top, int right, int bottom) { return m_gImageProcess.SetROI(left, top, right, bottom); }
int IPSetMinRegionInfo(int width, int height, double ratio) {
    return m_gImageProcess.SetMinRegionInfo(width, height, ratio);
}
int IPSetDetectSideLineMethod(int method) { return m_gImageProcess.SetDetectSideLineMethod(method); }
int IPIsDetectRegionValid(bool on) {
    m_gImageProcess.m_bRegionValid = on;
    return 0;
}
// Both camera-frame corner calls read this flag when they run, so a change takes effect from the
// next call and leaves stored results alone.
int IPIsDetect180Rotate(bool on) {
    m_gImageProcess.m_bDetect180 = on;
    return 0;
}
// A null pointer is accepted and still answers 0; the flag is then simply not delivered.
int IPIsRotateConfirmRegion(bool* rotated) {
    if (rotated) *rotated = m_gImageProcess.m_bRotated;
    return 0;
}
int IPSetIDCardType(int side) { return m_gImageProcess.SetIDCardType(side); }
// IPGetFourCorners sets this rectangle to the inner bounds of the four corners, in frame pixels,
// and zeroes it when its finder answers a negative code. IPGetFourCornersRT does not update it.
// The answer is 0 in either case, so the caller has to look at the rectangle itself.
int IPGetConfirmRegion(int& left, int& top, int& right, int& bottom) {
    const tagRECT& r = m_gImageProcess.m_rcConfirm;
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
    return 0;
}
int IPConfirmSideLine(unsigned char* buffer, int width, int height, int bitCount, float& angle1, float& angle2,
                      float& angle3, float& angle4) {
    return m_gImageProcess.ConfirmSideLine(buffer, width, height, bitCount, angle1, angle2, angle3, angle4);
}
// Reaches the two-argument overload of ConfirmSideLine, while IPConfirmSideLine reaches the one
// with a buffer. Only the argument list tells them apart, so a changed parameter type here can
// pick another function.
int IPConfirmSideLineEx(int strip, float& angle) { return m_gImageProcess.ConfirmSideLine(strip, angle); }
int IPConfirmSideByID(unsigned char* buffer, int width, int height, int bitCount, float& angle) {
    return m_gImageProcess.ConfirmSideByID(buffer, width, height, bitCount, angle);
}
int IPGetSideLine(int& v0, int& v1, int& v2, int& v3, int& v4, int& v5, int& v6, int& v7, int& v8, int& v9, int& v10,
                  int& v11, int& v12, int& v13, int& v14, int& v15) {
    // The array starts uninitialised and is copied whatever the answer is, so GetSideLine has to
    // fill all sixteen values on its failure paths as well.
    int out[16];
    const int answer = m_gImageProcess.GetSideLine(out);
    // The table holds the addresses of the caller's variables, so its order alone decides which
    // value lands where: out[5] goes to v5.
    int* const targets[16] = {&v0, &v1, &v2, &v3, &v4, &v5, &v6, &v7, &v8, &v9, &v10, &v11, &v12, &v13, &v14, &v15};
    for (int i = 0; i < 16; ++i) *targets[i] = out[i];
    return answer;
}

// ---- Camera-frame corners ----

int IPSetVideoStreamDetectSideLineMethod(int mode) { return m_gImageProcess.SetVideoStreamDetectSideLineMethod(mode); }
void IPSetPixClear(int threshold) { m_gImageProcess.SetPixClear(threshold); }
void IPSetCardScale(int width, int height) { m_gImageProcess.SetCardScale(width, height); }
void IPSetBCRatio(float ratio) { m_gImageProcess.SetBCRatio(ratio); }
// The video-stream path. It depends on the guide rectangle, which a large frame shrinks in place,
// so the guide has to be set again before the next call. On -101 (no frame) and -1 (mode not
// handled) the eight outputs are untouched, so callers must test the answer before using them.
int IPGetFourCorners(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx, int& rby) {
    return m_gImageProcess.FindIDCardCorners(ltx, lty, rtx, rty, lbx, lby, rbx, rby);
}
// The real-time path, which uses no guide. It zeroes the eight outputs first, so every early
// return, -143 for an unclear card included, leaves zeros. The positive answers are the codes
// mapped by RTGetRet, not the finder's own.
int IPGetFourCornersRT(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx, int& rby) {
    return m_gImageProcess.RTFindFourConers(ltx, lty, rtx, rty, lbx, lby, rbx, rby);
}
// These corners may exist although IPGetFourCornersRT reported failure, since they are kept before
// the result and clarity tests. They stay in the finder's order, not turned to the card's reading
// order.
int IPGetDrawCorners(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx, int& rby) {
    return m_gImageProcess.GetDrawCorners(ltx, lty, rtx, rty, lbx, lby, rbx, rby);
}
// The real-time path takes this value from its finder in every mode. The video-stream path changes
// it only in mode 2, to 1 for card directions 1 and 3 and to 0 for 0 and 2; otherwise the former
// value remains.
int IPGetBCDirect(void) { return m_gImageProcess.GetBCDirect(); }
// The real-time path fetches the perspective image before its clarity test, so after -143 the
// image of the rejected frame can still be the stored one.
int IPGetPerspectiveImgData(CRawImage& image, int& width, int& height, int& bitCount) {
    return m_gImageProcess.GetPerspectiveImgData(image, width, height, bitCount);
}

// ---- Still images and single documents ----

int IPPTFindFourCorners(std::vector<CRawImage>& crops, CRawImage* image, int type, int width, int height) {
    return m_gImageProcess.CloudPTFindCorners(crops, image, type, width, height);
}
int IPGetPTFourCorners(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx, int& rby) {
    return m_gImageProcess.GetCloudPTFourCorners(ltx, lty, rtx, rty, lbx, lby, rbx, rby);
}
int IPGetCropPos(std::vector<int>& positions) { return m_gImageProcess.GetCropPos(positions); }
// The numbered pairs follow the header's order: x0, y0 left-top, x1, y1 right-top, x2, y2
// left-bottom, x3, y3 right-bottom. Joining them in number order does not trace the outline; the
// last two have to be swapped.
int IPHCPCloud(unsigned char* buffer, int width, int height, int bitCount, int type, int& x0, int& y0, int& x1,
               int& y1, int& x2, int& y2, int& x3, int& y3) {
    return m_gImageProcess.CloudHCPFindCorners(buffer, width, height, bitCount, type, x0, y0, x1, y1, x2, y2, x3, y3);
}
int IPBCCloud(unsigned char* buffer, int width, int height, int bitCount, int type, bool& portrait, float& angle,
              int& x0, int& y0, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3) {
    return m_gImageProcess.CloudBCFindCorners(buffer, width, height, bitCount, type, portrait, angle, x0, y0, x1, y1,
                                              x2, y2, x3, y3);
}
int IPVATCloud(unsigned char* buffer, int width, int height, int bitCount, int kind, int& x0, int& y0, int& x1,
               int& y1, int& x2, int& y2, int& x3, int& y3) {
    return m_gImageProcess.VATCloud(buffer, width, height, bitCount, kind, x0, y0, x1, y1, x2, y2, x3, y3);
}

// ---- Model and object-locator crops ----

int IPPTFindFourCornersDL(wchar_t* dir, std::vector<CRawImage>& crops, CRawImage* image, int type, int width,
                          int height) {
    return m_gImageProcess.CloudPTFindCornersDL(dir, crops, image, type, width, height);
}
// The five integers after type are all plain int, so a swapped pair still compiles. Keep the order
// width, height, main type, sub type, device in the header, here and in the facade.
int IPPTFindEightCornersDL(wchar_t* dir, std::vector<CRawImage>& crops, CRawImage* image, int type, int width,
                           int height, int modelMain, int modelSub, int device, wchar_t* modelName) {
    return m_gImageProcess.CloudPTFindEightCornersDL(dir, crops, image, type, width, height, modelMain, modelSub,
                                                     device, modelName);
}
// The names do not line up with the facade: this entry runs CloudPTFindFourCornersDL, whereas
// IPPTFindFourCornersDL runs CloudPTFindCornersDL. Follow the call, not the name, when changing
// either.
int IPPTFindFourPointCornersDL(wchar_t* dir, std::vector<CRawImage>& crops, CRawImage* image, int type, int width,
                               int height, int modelMain, int modelSub, int device, wchar_t* modelName) {
    return m_gImageProcess.CloudPTFindFourCornersDL(dir, crops, image, type, width, height, modelMain, modelSub,
                                                    device, modelName);
}
int IPPTFindFourCornersObjDet(wchar_t* dir, std::vector<CRawImage>& crops, CRawImage* image, int type, int width,
                              int height) {
    return m_gImageProcess.CloudPTFindCornersObjDetect(dir, crops, image, type, width, height);
}
// Unlike its sibling it has no crop list, so the caller gets nothing but the answer code directly
// from this call.
int IPPTFindFourCornersObjDetPhone(wchar_t* dir, CRawImage* image, int type, int width, int height) {
    return m_gImageProcess.PhonePTFindCornersObjDetect(dir, image, type, width, height);
}
// The pointer carries no length: the caller has to provide room for eight ints.
int GetDlCropPos(int* values) { return m_gImageProcess.GetDlCropPoint(values); }
int GetObjDetCropPos(int* values) { return m_gImageProcess.GetObjDetCropPoint(values); }

// ---- Scan auto-crop, photo confirmation, scanner ----

// The scan auto-crop and the photo confirmation on fresh auto-crop objects.
int IPAutoCropImage(unsigned char** rows, int width, int height, int bitCount, int kind, int& count,
                    bool& horizontal) {
    // Takes a table of row pointers, whereas IPConfirmPhotoSide and IPLoadImageData take one
    // continuous buffer; the two forms are not interchangeable.
    return m_gImageProcess.AutoCropImage(rows, width, height, bitCount, kind, count, horizontal);
}
int IPConfirmPhotoSide(unsigned char* buffer, int width, int height, int bitCount) {
    return m_gImageProcess.ConfirmPhotoSide(buffer, width, height, bitCount);
}
int IPGetCropRegion(int index, int& left, int& top, int& right, int& bottom, int& kind, float& angle) {
    return m_gImageProcess.GetCropRegion(index, left, top, right, bottom, kind, angle);
}
int IPGetConfirmPhotoInfo(int& left, int& top, int& right, int& bottom, int& kind, float& angle) {
    return m_gImageProcess.GetConfirmPhotoInfo(left, top, right, bottom, kind, angle);
}
// The crop straightening compares the absolute skew with its limits, both ends included. With
// limits 0.5 and 10, a skew of -3 is corrected while 0.2 and 12 are left alone.
int IPSetTiltCorrectionInfo(float minAngle, float maxAngle, int a, int b) {
    return m_gImageProcess.SetTiltCorrectionInfo(minAngle, maxAngle, a, b);
}
int IPDetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool& quadCorners, bool& typedCard,
                         int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4, bool scaled,
                         float scale, bool rotated) {
    return m_gImageProcess.DetectCardBorder(rows, width, height, bitCount, quadCorners, typedCard, x1, y1, x2, y2, x3, y3,
                                            x4, y4, scaled, scale, rotated);
}
int IPLoadImageDataBackGround(unsigned char** rows, int width, int height, int bitCount) {
    return m_gImageProcess.LoadImageDataBackGround(rows, width, height, bitCount);
}
int IPSetDeviceAttribute(int kind, int mode, int unused) { return m_gImageProcess.SetDeviceAttribute(kind, mode, unused); }
void IPSetExpandCardType(int cardType, int expectedWidth, int expectedHeight) {
    m_gImageProcess.SetExpandCardType(cardType, expectedWidth, expectedHeight);
}
int IPGetProdDirectAngle(int& direction, float& angle) { return m_gImageProcess.GetProdDirectAngle(direction, angle); }

// ---- Image quality and text direction ----

int IPSetGradientRegion(int left, int top, int right, int bottom) {
    return m_gImageProcess.SetGradientRegion(left, top, right, bottom);
}
// Names with C linkage cannot be overloaded, so the two GetRegionGradient overloads of the facade
// need two exported names. This one measures the loaded frame, the next one a buffer passed in.
int IPGetRegionGradientEx(int measure) { return m_gImageProcess.GetRegionGradient(measure); }
int IPGetRegionGradient(unsigned char* buffer, int width, int height, int bitCount, int measure) {
    return m_gImageProcess.GetRegionGradient(buffer, width, height, bitCount, measure);
}
// The skew comes back through angle, apart from the answer code. The crop straightening uses the
// same facade function with method 8.
int IPSkewImage(unsigned char** rows, int width, int height, int bitCount, float& angle, int method) {
    return m_gImageProcess.SkewImage(rows, width, height, bitCount, angle, method);
}
int IPEvaluateBinary(unsigned char** rows, int width, int height, int bitCount, int method) {
    return m_gImageProcess.EvaluateBinary(rows, width, height, bitCount, method);
}
int IPJudgeTextDirect(unsigned char* buffer, int width, int height, int bitCount, int kind, int& direction) {
    return m_gImageProcess.JudgeTextDirect(buffer, width, height, bitCount, kind, direction);
}
int IPDetectLightspot(int& left, int& top, int& right, int& bottom) {
    return m_gImageProcess.DetectLightspot(left, top, right, bottom);
}

}  // extern "C"

// Has to stay outside the extern "C" block: its linkage must match the header, and callers link
// against the C++ name. Passing the facade as first argument selects a different
// CloudPTFindCorners overload from the one behind IPPTFindFourCorners; object and argument are the
// same instance.
int IPPTFindFourCornersDLModel(std::vector<CRawImage>& crops, CRawImage* image, int type, int width, int height) {
    return m_gImageProcess.CloudPTFindCorners(m_gImageProcess, crops, image, type, width, height);
}
// The list is neither filled nor emptied, so the answer 1 says nothing about what it holds.
int IPGetPTImgResult(std::vector<CRawImage>&) { return 1; }
