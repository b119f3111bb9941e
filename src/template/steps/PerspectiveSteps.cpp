/*
 * Replaces an image by its perspective-corrected form, in two ways. Finder steps pass the image to
 * a stepcall function that fills a list of output images, and TakeFirstOutput turns its answer
 * into the step's result. Warp steps transform the image themselves: Read prepares the target
 * corners in nDst, and SetFourConers has to supply the source corners in nSrc before Process runs.
 * Both kinds write the outcome to imgSource as well as imgWork, so the earlier source image is
 * gone afterwards, and record the index in vecProcessed.
 */
#include "template/steps/PerspectiveSteps.h"

#include <unistd.h>

#include <stdint.h>

#include <string>

#include "template/steps/AutoStepCalls.h"
#include "template/TemplateValues.h"
#include "util/Commanfunc.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

const CStdStringW CPerspectiveFinderBase::attrN_nType = L"nType";
const CStdStringW CPerspectiveFinderBase::attrN_nWidth = L"nWidth";
const CStdStringW CPerspectiveFinderBase::attrN_nHeight = L"nHeight";
const CStdStringW CPerspectiveFinderBase::attrN_nProcessOrder = L"nProcessOrder";
const CStdStringW CPerspectiveDLModel::mark_PerspectiveDLModel = L"PerspectiveDLModel";
const CStdStringW CPerspectiveEightCornersDL::mark_PerspectiveEightCornersDL = L"PerspectiveEightCornersDL";
const CStdStringW CPerspectiveFourCornersDL::mark_PerspectiveFourCornersDL = L"PerspectiveFourCornersDL";
const CStdStringW CPerspectiveObjDectIDCard::mark_PerspectiveObjDectIDCard = L"PerspectiveObjDectIDCard";
const CStdStringW CPerspectiveTransformExIDCard::mark_PerspectiveTransformEx = L"PerspectiveTransformEx";
const CStdStringW CPerspectiveWarpBase::attrN_nType = L"nType";
const CStdStringW CPerspectiveWarpBase::attrN_nWidth = L"nWidth";
const CStdStringW CPerspectiveWarpBase::attrN_nHeight = L"nHeight";
const CStdStringW CPerspectiveWarpBase::attrN_nOffsetLeft = L"nOffsetLeft";
const CStdStringW CPerspectiveWarpBase::attrN_nOffsetRight = L"nOffsetRight";
const CStdStringW CPerspectiveWarpBase::attrN_nOffsetTop = L"nOffsetTop";
const CStdStringW CPerspectiveWarpBase::attrN_nOffsetBottom = L"nOffsetBottom";
const CStdStringW CPerspectiveEightCornersDLEx::mark_PerspectiveEightCornersDLEx = L"PerspectiveEightCornersDLEx";
const CStdStringW PerspectiveTransformIDCard::mark_PerspectiveTransform = L"PerspectiveTransform";
const CStdStringW PerspectiveTransformIDCard::attrN_bIs180Rotate = L"bIs180Rotate";
const CStdStringW PerspectiveTransformIDCard::attrN_bIsValid = L"bIsValid";

namespace {

// The interface takes writable texts; it gets a copy.
std::vector<wchar_t> WideArg(const CStdStringW& text) {
    std::vector<wchar_t> out(text.begin(), text.end());
    // Copying the text's range leaves out its end mark, so it is added here. The vector owns the
    // buffer and has to outlive the call that receives data().
    out.push_back(L'\0');
    return out;
}

bool IndexNamesNoImage(const std::vector<CRawImagePlus>& images, int index) {
    return index < 0 || static_cast<size_t>(index) >= images.size();
}

}  // namespace

// ---- finder steps

int CPerspectiveFinderBase::Save(CMarkup&) { return 1; }

// A missing element returns false before any member is touched, so the values held until then
// remain.
bool CPerspectiveFinderBase::ReadElement(CMarkup& xml, const CStdStringW& element) {
    if (!xml.FindElem(element)) return false;
    nType = AttribInt(xml, attrN_nType);
    nWidth = AttribInt(xml, attrN_nWidth);
    nHeight = AttribInt(xml, attrN_nHeight);
    nProcessOrder = AttribInt(xml, attrN_nProcessOrder);
    return true;
}

// Turns a finder's answer into a step result, where 0 lets the run go on. An answer of 2 with an
// output replaces the image and gives 0; 2 without an output stays 2; -1 stays -1. An answer of 0
// leaves the image as it is and still counts as success.
int CPerspectiveFinderBase::TakeFirstOutput(int answer, std::vector<CRawImage>& outputs, CRawImage& image) {
    if (answer <= 0) return answer;
    // A positive code can come without a crop: the image stays and the code
    // stops the run like a failed finder.
    if (outputs.empty()) return answer;
    // Only the first output is used; further ones are dropped with the list.
    image = outputs[0];
    return 0;
}

// The index is only checked for range; the loop handles all images not yet recorded, not just that
// one.
int CPerspectiveFinderBase::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    if (IndexNamesNoImage(images, index)) return 1;
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsHaveProcessed(static_cast<int>(i))) continue;
        CRawImagePlus& image = images[i];
        if (image.imgWork.IsEmpty()) image.imgWork = image.imgSource;
        const int result = Process(image.imgWork);
        // Writing back and recording come before the result is tested. An image whose finder
        // failed is therefore skipped by the next call, while the images after it are still open.
        image.imgSource = image.imgWork;
        vecProcessed.push_back(static_cast<int32_t>(i));
        if (result != 0) return result;
    }
    return 0;
}

void CPerspectiveDLModel::SetEngineDirectory(const CStdStringW& directory) { m_DLDirectory = directory; }

bool CPerspectiveDLModel::Read(CMarkup& xml) { return ReadElement(xml, mark_PerspectiveDLModel); }

int CPerspectiveDLModel::Process(CRawImage& image) {
    CStaticTime scope(std::string("CPerspectiveDLModel::Process"));
    std::vector<CRawImage> outputs;
    std::vector<wchar_t> dir = WideArg(m_DLDirectory);
    const int answer = stepcall::PTFindFourCornersDL(dir.data(), outputs, &image, nType, nWidth, nHeight);
    return TakeFirstOutput(answer, outputs, image);
}

void CPerspectiveCornersModelBase::SetGpuID(int gpuID) { nGpuID = gpuID; }

// The attributes belong to the element and are read before stepping in; the records are its
// children. Each IntoElem is paired with an OutOfElem so that the caller's position in the XML is
// restored, and a missing element returns before the pair begins.
bool CPerspectiveCornersModelBase::ReadModelElement(CMarkup& xml, const CStdStringW& element) {
    if (!ReadElement(xml, element)) return false;
    xml.IntoElem();
    CDLKernalInfo().ReadAllKernalInfo(xml, vecDLKernalInfo);
    xml.OutOfElem();
    return true;
}

// The first record of the type wins if there are several. The pointer leads into vecDLKernalInfo
// and holds only until that vector changes; without a match it is null, which callers must test.
const CDLKernalInfo* CPerspectiveCornersModelBase::Record(int modelType) const {
    for (const CDLKernalInfo& record : vecDLKernalInfo)
        if (record.nType == modelType) return &record;
    return nullptr;
}

void CPerspectiveEightCornersDL::SetEngineDirectory(const CStdStringW& directory) { m_DLDirectory = directory; }
void CPerspectiveEightCornersDL::SetDLKernalInfoType(int type) { DLKernalInfoType = type; }

bool CPerspectiveEightCornersDL::Read(CMarkup& xml) { return ReadModelElement(xml, mark_PerspectiveEightCornersDL); }

int CPerspectiveEightCornersDL::Process(CRawImage& image) {
    CStaticTime scope(std::string("CPerspectiveEightCornersDL::Process"));
    const CDLKernalInfo* record = Record(DLKernalInfoType);
    // The type set by SetDLKernalInfoType has to occur among the records read from the XML. If
    // not, the finder is not called, and the -1 ends the run over the images.
    if (!record) return -1;
    std::vector<CRawImage> outputs;
    std::vector<wchar_t> dir = WideArg(m_DLDirectory), model = WideArg(record->strModel);
    // The size and type come from the step's own element, while the model's numbers and text come
    // from the chosen record.
    const int answer = stepcall::PTFindEightCornersDL(dir.data(), outputs, &image, nType, nWidth, nHeight,
                                                      record->nID, record->nIndex, nGpuID, model.data());
    return TakeFirstOutput(answer, outputs, image);
}

void CPerspectiveFourCornersDL::SetEngineDirectory(const CStdStringW& directory) { m_DLDirectory = directory; }
void CPerspectiveFourCornersDL::SetDLKernalInfoType(int type) { DLKernalInfoType = type; }

bool CPerspectiveFourCornersDL::Read(CMarkup& xml) { return ReadModelElement(xml, mark_PerspectiveFourCornersDL); }

// Follows the same path as the eight-corner step, including the -1 without a matching record; the
// finder called is a different one.
int CPerspectiveFourCornersDL::Process(CRawImage& image) {
    CStaticTime scope(std::string("CPerspectiveFourCornersDL::Process"));
    const CDLKernalInfo* record = Record(DLKernalInfoType);
    if (!record) return -1;
    std::vector<CRawImage> outputs;
    std::vector<wchar_t> dir = WideArg(m_DLDirectory), model = WideArg(record->strModel);
    const int answer = stepcall::PTFindFourPointCornersDL(dir.data(), outputs, &image, nType, nWidth, nHeight,
                                                          record->nID, record->nIndex, nGpuID, model.data());
    return TakeFirstOutput(answer, outputs, image);
}

bool CPerspectiveObjDectIDCard::Read(CMarkup& xml) { return ReadElement(xml, mark_PerspectiveObjDectIDCard); }

int CPerspectiveObjDectIDCard::Process(CRawImage& image) {
    CStaticTime scope(std::string("CPerspectiveObjDectIDCard::Process"));
    char cwd[260] = {0};
    // The engine directory is the current working directory of the process, so changing that
    // directory changes what the finder receives. A path that does not fit into 260 bytes with its
    // end mark makes getcwd fail; the 0 then leaves the image unchanged and lets the run continue.
    if (!getcwd(cwd, sizeof cwd)) return 0;
    // A UTF-8 text never decodes to more wide characters than it has bytes, so 261 places hold any
    // path that fitted into cwd.
    wchar_t wide[261] = {0};
    if (CCommanfuncIDCard::UTF8CharToWChar(wide, cwd, 261) != 0) return 0;
    CStdStringW dir(wide);
    // Below the root, getcwd gives a path without a closing slash, so one is added.
    dir += L"/";
    std::vector<CRawImage> outputs;
    std::vector<wchar_t> arg = WideArg(dir);
    const int answer = stepcall::PTFindFourCornersObjDet(arg.data(), outputs, &image, nType, nWidth, nHeight);
    return TakeFirstOutput(answer, outputs, image);
}

bool CPerspectiveTransformExIDCard::Read(CMarkup& xml) { return ReadElement(xml, mark_PerspectiveTransformEx); }

// This finder takes neither a directory nor a model record, so nothing has to be set before it
// besides the values from Read.
int CPerspectiveTransformExIDCard::Process(CRawImage& image) {
    CStaticTime scope(std::string("CPerspectiveTransformExIDCard::Process"));
    std::vector<CRawImage> outputs;
    const int answer = stepcall::PTFindFourCorners(outputs, &image, nType, nWidth, nHeight);
    return TakeFirstOutput(answer, outputs, image);
}

// ---- warp steps

int CPerspectiveWarpBase::Save(CMarkup&) { return 1; }

void CPerspectiveWarpBase::ReadCommon(CMarkup& xml) {
    nType = AttribInt(xml, attrN_nType);
    nWidth = AttribInt(xml, attrN_nWidth);
    nHeight = AttribInt(xml, attrN_nHeight);
    nOffsetLeft = AttribInt(xml, attrN_nOffsetLeft);
    nOffsetRight = AttribInt(xml, attrN_nOffsetRight);
    nOffsetTop = AttribInt(xml, attrN_nOffsetTop);
    nOffsetBottom = AttribInt(xml, attrN_nOffsetBottom);
}

// Needs the size and offsets from ReadCommon, so it runs after it. The offsets shift the sides of
// the target: for 856 x 540 with left 10, right -10, top 5 and bottom -5, the right side is 845
// and the bottom 534. With all offsets 0 the corners are those of the output image, (0, 0) to
// (855, 539).
void CPerspectiveWarpBase::CalculateDestImageCrossCorners() {
    const int64_t right = static_cast<int64_t>(nWidth) + nOffsetRight - 1;
    const int64_t bottom = static_cast<int64_t>(nHeight) + nOffsetBottom - 1;
    // Offsets from a damaged template must not overflow.
    auto fit = [](int64_t v) {
        // The sums are made in 64 bits, where two 32-bit values cannot overflow, and are then held
        // to the 32-bit range instead of wrapping round.
        return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    const int32_t r = fit(right), b = fit(bottom);
    // Pairs of x and y in the order top left, top right, bottom left, bottom right.
    const int32_t dst[8] = {nOffsetLeft, nOffsetTop, r, nOffsetTop, nOffsetLeft, b, r, b};
    for (int i = 0; i < 8; ++i) nDst[i] = dst[i];
}

int CPerspectiveWarpBase::Process(CRawImage& image) {
    CStaticTime scope{std::string(m_scope)};
    // The transform writes into image, so it reads from a copy. The output is nWidth x nHeight
    // whatever the size of the input.
    CRawImage source = image;
    source.PerspectiveTransformEx(&image, nSrc[0], nSrc[1], nSrc[2], nSrc[3], nSrc[4], nSrc[5], nSrc[6], nSrc[7],
                                  nDst[0], nDst[1], nDst[2], nDst[3], nDst[4], nDst[5], nDst[6], nDst[7], nWidth,
                                  nHeight);
    return 0;
}

void CPerspectiveWarpBase::GetAutoProcessScaleInfo(int& width, int& height) {
    width = nWidth;
    height = nHeight;
}

// The corners have to come in the order of nDst, row by row and not clockwise: top left, top
// right, bottom left, bottom right. Swapping the last two would pair the wrong corners and twist
// the image.
void CPerspectiveWarpBase::SetFourConers(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
    const int32_t src[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    for (int i = 0; i < 8; ++i) nSrc[i] = src[i];
}

// Warps the images not yet recorded, all with the same source corners. With stopOnFailure the
// first non-zero result ends the run and is returned; without it the remaining images are still
// handled and the answer is 0. As in the finder steps, an image is recorded before its result is
// tested.
int CPerspectiveWarpBase::RunAll(std::vector<CRawImagePlus>& images, int index, bool stopOnFailure) {
    if (IndexNamesNoImage(images, index)) return 1;
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsHaveProcessed(static_cast<int>(i))) continue;
        CRawImagePlus& image = images[i];
        if (image.imgWork.IsEmpty()) image.imgWork = image.imgSource;
        const int result = Process(image.imgWork);
        image.imgSource = image.imgWork;
        vecProcessed.push_back(static_cast<int32_t>(i));
        if (stopOnFailure && result != 0) return result;
    }
    return 0;
}

void CPerspectiveEightCornersDLEx::SetEngineDirectory(const CStdStringW& directory) { m_DLDirectory = directory; }
void CPerspectiveEightCornersDLEx::SetDLKernalInfoType(int type) { DLKernalInfoType = type; }

bool CPerspectiveEightCornersDLEx::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_PerspectiveEightCornersDLEx)) return false;
    ReadCommon(xml);
    xml.IntoElem();
    CDLKernalInfo().ReadAllKernalInfo(xml, vecDLKernalInfo);
    xml.OutOfElem();
    // Comes last because the target corners are derived from the size and offsets just read;
    // changing those members later calls for computing the corners again.
    CalculateDestImageCrossCorners();
    return true;
}

int CPerspectiveEightCornersDLEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunAll(images, index, true);
}

// Only the type is set. The two flags keep whatever the caller put in them, so they need a value
// before the call.
void CPerspectiveEightCornersDLEx::GetAutoProcessInfo(int& type, bool&, bool&) { type = nType; }

bool PerspectiveTransformIDCard::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_PerspectiveTransform)) return false;
    ReadCommon(xml);
    // Any non-zero number counts as true. The warp does not look at these two flags;
    // GetAutoProcessInfo hands them to the caller.
    bIs180Rotate = AttribInt(xml, attrN_bIs180Rotate) != 0;
    bIsValid = AttribInt(xml, attrN_bIsValid) != 0;
    CalculateDestImageCrossCorners();
    return true;
}

int PerspectiveTransformIDCard::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunAll(images, index, false);
}

void PerspectiveTransformIDCard::GetAutoProcessInfo(int& type, bool& is180, bool& isValid) {
    type = nType;
    is180 = bIs180Rotate;
    isValid = bIsValid;
}

}  // namespace libPelvarodinex
