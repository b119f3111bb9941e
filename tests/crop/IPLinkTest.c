/* A C program against the image-processing header and the shared library:
   the C forms of the entries (pointers for references, stdbool's bool). */
#include <stdio.h>
#include <string.h>

#include "IP.h"

static int failures = 0;

static void Check(int ok, const char* what) {
    if (!ok) {
        printf("FAIL: %s\n", what);
        ++failures;
    }
}

int main(void) {
    unsigned char frame[8 * 12];
    int v[8];
    int i;
    bool rotated = true;

    Check(IPSetVideoStreamDetectSideLineMethod(4) == -1, "corner mode 4 answers -1");
    Check(IPSetVideoStreamDetectSideLineMethod(1) == 0, "corner mode 1 answers 0");

    memset(frame, 200, sizeof frame);
    Check(IPLoadImageData(frame, 5, 12, 8) == 1, "an 8-bit frame with 8-byte rows loads");
    Check(IPLoadImageData(frame, 5, 12, 16) == 0, "a 16-bit frame is refused");

    for (i = 0; i < 8; ++i) v[i] = 9;
    Check(IPGetDrawCorners(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) == 0, "no draw corners");
    for (i = 0; i < 8; ++i) Check(v[i] == 0, "draw corners are zeroed");

    Check(IPIsRotateConfirmRegion(&rotated) == 0 && !rotated, "rotated flag is false");
    printf("%s\n", failures ? "failed" : "passed");
    return failures ? 1 : 0;
}
