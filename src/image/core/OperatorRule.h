#pragma once
// The parts of the operator rule that most operators share.
#include "image/core/ImageProcessor.h"
#include "image/core/RawImage.h"

// Runs run(copy) on a copy of source and answers its result: a destination
// that is the source itself is then read before it is overwritten.
template <class Run>
int RunFromCopy(const CRawImage& source, Run run) {
    CRawImage copy(source);
    return run(copy);
}

inline int RunFromCopy(const CRawImage& source, CRawImage* destination, int (CRawImage::*operation)(CRawImage*)) {
    return RunFromCopy(source, [&](CRawImage& copy) { return (copy.*operation)(destination); });
}

// Process() of most operators: the source is rewritten by a copy of itself
// running the same operation with the source as destination; 1 whatever
// that reported. run(copy, source) runs the operation.
template <class Run>
int ProcessThroughCopy(CRawImage* source, Run run) {
    if (source) RunFromCopy(*source, [&](CRawImage& copy) { return run(copy, source); });
    return 1;
}

inline int ProcessThroughCopy(CRawImage* source, int (CRawImage::*operation)(CRawImage*)) {
    return ProcessThroughCopy(source, [&](CRawImage& copy, CRawImage* dst) { return (copy.*operation)(dst); });
}

// ProcessTo into the destination when one is given, Process() otherwise.
inline int RunOperator(CImageProcessor& op, CRawImage* destination) {
    return destination ? op.ProcessTo(destination) : op.Process();
}
