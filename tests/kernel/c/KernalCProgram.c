/* A C program that drives the kernel through its exported header. */
#include <stdio.h>
#include <string.h>

#include "kernel/Kernal.h"

int main(void) {
    unsigned char pixels[16 * 16];
    unsigned char* rows[16];
    OCR_REGION region;
    OCR_RESULT result;
    int i;

    memset(pixels, 255, sizeof pixels);
    for (i = 0; i < 16; ++i) rows[i] = pixels + 16 * i;
    memset(&region, 0, sizeof region);
    region.rc.left = 0;
    region.rc.top = 0;
    region.rc.right = 16;
    region.rc.bottom = 16;
    region.ppLines = rows;
    region.nBitCount = 8;
    region.nWidth = 16;
    region.nHeight = 16;
    region.nBytesPerLine = 16;
    region.pBits = pixels;

    /* No gray data file in this folder: the load fails, and so does the
       recognition with nothing loaded. */
    if (KernalInit(KERNAL_GRAY, 7, "/nonexistent-kernel-folder/") != 1) {
        fprintf(stderr, "KernalInit loaded a missing recogniser\n");
        return 1;
    }
    if (KernalRecogChar(&region, &result) != 1) {
        fprintf(stderr, "KernalRecogChar answered without a recogniser\n");
        return 1;
    }
    /* The SVM recogniser keeps the folder; its model is missing there. */
    if (KernalInit(KERNAL_SVM, 1, "/nonexistent-kernel-folder/") != 0 ||
        KernalSetParameter(KERNAL_SVM, 1, -1, -1) != 0 || KernalRecogChar(&region, &result) != -3) {
        fprintf(stderr, "SVM recogniser without a model did not answer -3\n");
        return 1;
    }
    printf("kernel C interface: ok\n");
    return 0;
}
