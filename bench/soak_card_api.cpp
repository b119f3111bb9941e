// Soak of the exported interfaces on the sample kernel: many cycles of
// start-up, loading a generated document photo, recognition, reading every
// result and freeing (card interface); of the scan auto-crop and photo-side
// entries (IP); and of recogniser start-up, recognition and freeing
// (Kernal). Prints the resident memory after the warm-up cycles and at the
// end of each interface's run. Run under LeakSanitizer for leaks; in the
// normal build the memory after the warm-up must stay flat.
//   soak_card_api [--cycles N] [--warmup N] [--kernel DIR] [--only card|ip|kernal]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "crop/IP.h"
#include "engine/CardRecog.h"
#include "kernel/Kernal.h"
#include "sampledocs/SampleDocs.h"

namespace {

// Reads the second field of statm, the resident pages, and converts it to KiB: with 4096-byte
// pages, 2500 pages give 2500 * 4 = 10000. If the file cannot be read the result is 0.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Widens byte by byte, which is right for ASCII paths only; each byte of a multi-byte character
// would become a character of its own.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The entries of rows point into pixels, so pixels must not be resized once rows is filled. A
// copied Page would still point into the original's pixels, which is why the cycles take it by
// reference.
struct Page {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // 24-bit rows, padded to 4 bytes, top row first
    std::vector<unsigned char*> rows;
};

Page ToRows(const pxsample::Photo& photo) {
    Page page;
    page.width = photo.width;
    page.height = photo.height;
    // Rounds the row up to a multiple of 4 bytes: a width of 1001 needs 3003 bytes and gets 3004.
    const size_t stride = (static_cast<size_t>(photo.width) * 3 + 3) / 4 * 4;
    page.pixels.assign(stride * photo.height, 0);
    for (int y = 0; y < photo.height; ++y) {
        const unsigned char* src = &photo.rgb[static_cast<size_t>(y) * photo.width * 3];
        unsigned char* dst = &page.pixels[stride * y];
        for (int x = 0; x < photo.width; ++x) {  // the library's 24-bit order is BGR
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    // Filled only after pixels has its final size, so the addresses stay valid.
    for (int y = 0; y < photo.height; ++y) page.rows.push_back(&page.pixels[stride * y]);
    return page;
}

// The gray recognisers read 8-bit rows.
Page ToGray(const pxsample::Photo& photo) {
    Page page;
    page.width = photo.width;
    page.height = photo.height;
    const size_t stride = (static_cast<size_t>(photo.width) + 3) / 4 * 4;
    page.pixels.assign(stride * photo.height, 0);
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            const unsigned char* p = &photo.rgb[(static_cast<size_t>(y) * photo.width + x) * 3];
            // The weights add up to 1000, so white gives 255 * 1000 / 1000 = 255 and the result
            // fits a byte. The photo is in RGB order, so p[0] is red.
            page.pixels[stride * y + x] = static_cast<unsigned char>((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
        }
    for (int y = 0; y < photo.height; ++y) page.rows.push_back(&page.pixels[stride * y]);
    return page;
}

// One card-interface cycle; the number of fields read.
int CardCycle(const std::string& kernel, const std::string& image) {
    // The interface takes non-const pointers, hence local strings that can be written to.
    std::wstring dir = Wide(kernel), path = Wide(image), user;
    // -1 marks a failed start-up and stays distinct from 0, a cycle that ran but read no fields.
    if (InitIDCard(&user[0], 1, &dir[0]) != 0) return -1;
    int fields = 0;
    if (LoadImageToMemory(&path[0], 0) == 0) {
        std::vector<int> kinds;
        for (int i = 0; i < 256; ++i) {
            wchar_t card[256] = {0}, region[256] = {0};
            // Must be set to -1 again in each round: an index for which GetCardInfo leaves it
            // negative ends the list.
            int mainID = -1, regionCode = 0, sizeType = 0;
            bool autoClassify = false;
            GetCardInfo(i, card, region, &mainID, &regionCode, &autoClassify, &sizeType);
            if (mainID < 0) break;
            kinds.push_back(mainID);
        }
        // Selects all the kinds just listed.
        if (!kinds.empty()) SetIDCardRecogID(kinds.data(), static_cast<int>(kinds.size()));
        if (RecogIDCard() > 0) {
            wchar_t name[256];
            // One less than the buffer, leaving room for a terminator.
            int length = 255;
            GetIDCardName(name, &length);
            for (int f = 0; f < 64; ++f) {
                wchar_t text[512];
                // The call receives a pointer to length and may change it, so it is set again
                // before each use.
                length = 511;
                // The first non-zero answer ends the field list; 64 is only an upper bound.
                if (GetFieldName(f, text, &length) != 0) break;
                length = 511;
                GetRecogResult(f, text, &length);
                GetFieldConf(f);
                int l, t, r, b;
                GetRecogFieldPos(f, &l, &t, &r, &b);
                ++fields;
            }
            int w = 0, h = 0, bits = 0, lineBytes = 0;
            GetHeadImageData(nullptr, &w, &h, &bits, &lineBytes);
        }
    }
    // Reached after a failed load or recognition as well, so every cycle that started up also
    // frees, and the next one begins from start-up again.
    FreeIDCard();
    return fields;
}

// One cycle of the scan interface: crop, read each region found, confirm the photo side, read its
// result, reset. The number of regions is the cycle's answer, which main compares between cycles.
int IpCycle(const std::string& kernel, Page& page) {
    std::wstring dir = Wide(kernel);
    IPSetKernalDirectory(&dir[0]);
    int count = 0;
    bool horizontal = false;
    IPAutoCropImage(page.rows.data(), page.width, page.height, 24, 0, count, horizontal);
    for (int i = 0; i < count; ++i) {
        int l, t, r, b, kind;
        float angle;
        IPGetCropRegion(i, l, t, r, b, kind, angle);
    }
    // This entry takes the pixels as one block, where the auto-crop above takes the table of rows.
    IPConfirmPhotoSide(page.pixels.data(), page.width, page.height, 24);
    int l, t, r, b, kind;
    float angle;
    IPGetConfirmPhotoInfo(l, t, r, b, kind, angle);
    // Comes last, after the results of both calls have been read.
    IPResetInit();
    return count;
}

// Recognises the first characters of the zone's top line one box at a time
// (boxes from the ground truth's zone rectangle), then the whole line box.
int KernalCycle(const std::string& kernel, Page& page, const pxsample::Truth& truth) {
    if (KernalInit(KERNAL_GRAY, 23, kernel.c_str()) != 0) return -1;
    KernalSetParameter(KERNAL_GRAY, 23, 0, 0);
    OCR_REGION region;
    // Clears the members that are not set below.
    memset(&region, 0, sizeof region);
    region.ppLines = page.rows.data();
    region.nBitCount = 8;
    region.nWidth = page.width;
    region.nHeight = page.height;
    // Has to equal the stride ToGray used, so both round the width up to a multiple of 4 in the
    // same way.
    region.nBytesPerLine = static_cast<int32_t>((page.width + 3) / 4 * 4);
    region.pBits = page.pixels.data();
    const int lines = static_cast<int>(truth.mrzLines.size());
    const int chars = static_cast<int>(truth.mrzLines[0].size());
    // The zone is divided evenly by the truth's line and character counts, so there must be at
    // least one line with one character. A zone 880 wide with 44 characters gives boxes 20 wide.
    const int lineHeight = (truth.zoneBottom - truth.zoneTop) / lines;
    const int charWidth = (truth.zoneRight - truth.zoneLeft) / chars;
    int read = 0;
    for (int c = 0; c < 8; ++c) {
        // With the zone starting at 100 and boxes 20 wide, c = 3 covers 160 to 180.
        region.rc.left = truth.zoneLeft + c * charWidth;
        region.rc.right = region.rc.left + charWidth;
        region.rc.top = truth.zoneTop;
        region.rc.bottom = truth.zoneTop + lineHeight;
        OCR_RESULT result;
        // Counts the calls that succeed; the characters are not compared with the truth.
        if (KernalRecogChar(&region, &result) == 0) ++read;
    }
    KernalFreeALL();
    return read;
}

// The seconds cover the whole run, warm-up included, so the time per cycle is an average over all
// cycles: 200 s for 10000 cycles prints 20.0 ms.
void Report(const char* what, int cycles, long warm, long end, double seconds) {
    printf("%-7s %6d cycles  %8.1f ms/cycle  resident after warm-up %7ld KiB, at the end %7ld KiB (%+ld KiB)\n",
           what, cycles, 1000.0 * seconds / cycles, warm, end, end - warm);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int cycles = 10000, warmup = 100;
    std::string kernel = PX_SAMPLE_KERNEL_DIR "/", only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option in last place without a value fails the i + 1 test and falls through to the
        // usage message. atoi turns text that is no number into 0, which the check below refuses
        // for the cycles.
        if (a == "--cycles" && i + 1 < argc) cycles = atoi(argv[++i]);
        else if (a == "--warmup" && i + 1 < argc) warmup = atoi(argv[++i]);
        else if (a == "--kernel" && i + 1 < argc) kernel = std::string(argv[++i]) + "/";
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else {
            fprintf(stderr, "usage: %s [--cycles N] [--warmup N] [--kernel DIR] [--only card|ip|kernal]\n", argv[0]);
            return 2;
        }
    }
    // Keeps the warm-up reading inside the loop and leaves at least one cycle after it.
    if (cycles < 1 || warmup < 0 || warmup >= cycles) {
        fprintf(stderr, "%s: need 0 <= warm-up < cycles\n", argv[0]);
        return 2;
    }

    const pxsample::DocKind kind = pxsample::DocKind::Passport;
    // The fixed seed gives every cycle the same photo, so the answers can be compared with the
    // first one.
    const pxsample::Photo photo = pxsample::MakePhoto(kind, pxsample::RandomIdentity(kind, 7), pxsample::Condition::Scan, 7);
    char folder[] = "/tmp/px-soak-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string image = std::string(folder) + "/page.jpg";
    {
        const std::vector<uint8_t> jpeg = pxsample::EncodeJpeg(photo, 90);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the first cycle loads it.
        std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                     static_cast<std::streamsize>(jpeg.size()));
    }
    Page page = ToRows(photo), gray = ToGray(photo);
    printf("soak on %s, %d cycles each (warm-up %d), a %d x %d passport photo\n", kernel.c_str(), cycles, warmup,
           photo.width, photo.height);

    // Runs one interface for all cycles, unless --only names another. It takes any callable that
    // returns an int, times the whole loop, and checks each answer against the first cycle's.
    auto run = [&](const char* what, auto cycle) {
        if (!only.empty() && only != what) return;
        long warm = 0;
        const auto start = std::chrono::steady_clock::now();
        int first = 0, differing = 0;
        for (int i = 0; i < cycles; ++i) {
            const int got = cycle();
            if (i == 0) first = got;
            // All deviations are counted, but only the first five are printed.
            if (got != first && ++differing <= 5) printf("%s: cycle %d answered %d, the first %d\n", what, i, got, first);
            if (i + 1 == warmup) warm = ResidentKiB();
            // Ten points after the warm-up show whether the memory is flat
            // or creeping.
            const int tenth = (cycles - warmup) / 10;
            // With the defaults tenth is (10000 - 100) / 10 = 990, so lines appear after 1090,
            // 2080 and so on up to 10000 cycles. With fewer than ten cycles after the warm-up
            // tenth is 0, and testing it first avoids a division by zero.
            if (tenth > 0 && i + 1 > warmup && (i + 1 - warmup) % tenth == 0) {
                printf("%s: after %6d cycles resident %7ld KiB\n", what, i + 1, ResidentKiB());
                fflush(stdout);
            }
        }
        if (differing) printf("%s: %d cycles answered differently from the first\n", what, differing);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (warmup == 0) warm = 0;
        if (!differing) printf("%s: every cycle answered %d\n", what, first);
        Report(what, cycles, warm, ResidentKiB(), seconds);
    };
    run("card", [&] { return CardCycle(kernel, image); });
    run("ip", [&] { return IpCycle(kernel, page); });
    run("kernal", [&] { return KernalCycle(kernel, gray, photo.truth); });

    // The image has to go before the folder, since rmdir fails on a folder that is not empty.
    unlink(image.c_str());
    rmdir(folder);
    return 0;
}
