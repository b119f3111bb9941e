// The whole card-recognition interface: the input is a sequence of calls,
// each a selector byte followed by the call's values, on an engine started
// (afresh for every input) on the small kernel folder of the seed writer.
// Every buffer holds what the call's arguments claim it holds (sizes read
// as their absolute values), and a call whose buffer would pass 4 MB is not
// made; out-parameters always point at real variables.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/CardRecog.h"

namespace {

// Turns the input into a run of interface calls on one live engine. Ops builds a table of
// closures; each reads its arguments from the shared Reader, gets its memory through Frame, Room
// or Rows, and makes its call. The entry point starts the engine, restores settings and budgets,
// then lets input bytes pick closures from the table. Engine state carries over from call to call,
// so a closure works on whatever the earlier ones left. A closure's place in the table is its
// selector, so inserting or moving one changes what saved inputs do.
constexpr int64_t kMaxBuffer = 4 << 20;
// Zone detections left for the current input.
int g_detectsLeft = 0;
// Whole-image crops and turns of the loaded image left for the current
// input: each binarises and searches the whole picture, and a sequence of
// them on one input made most of the run time.
int g_cropsLeft = 0;

// Reads the call values from the front; missing bytes read as 0.
class Reader {
public:
    // Keeps pointers only: the input bytes must outlive the reader.
    Reader(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}
    bool Done() const { return m_p >= m_end; }
    uint8_t U8() { return m_p < m_end ? *m_p++ : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
    int32_t Any() {
        uint32_t v = 0;
        // Separate steps fix the order, lowest byte first: FE FF FF FF becomes 0xFFFFFFFE, which
        // the copy below turns into -2.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
        int32_t s;
        std::memcpy(&s, &v, sizeof s);
        return s;
    }
    // Mostly -1 .. 159, now and then up to 639 or any int: small pictures
    // keep the calls fast.
    int Size() {
        // Worked values: 0 gives -1, 160 gives 159, and 0xF280 gives 0x280 % 641 - 1 = 639. From
        // 0xFF00 up, four more bytes are read for a full int. An exhausted input therefore yields
        // -1, so callers must cope with negative sizes.
        const uint16_t v = U16();
        if (v >= 0xFF00) return Any();
        if ((v & 0xF000) == 0xF000) return static_cast<int>((v & 0x0FFF) % 641) - 1;
        return static_cast<int>(v % 161) - 1;
    }
    // The byte is taken as signed, giving -128 to 127, so indices and modes are often negative or
    // out of range.
    int Small() { return static_cast<int8_t>(U8()); }
    bool Flag() { return (U8() & 1) != 0; }
    int Bits() {
        // Depth 8 fills two of the eight slots; 0 and -8 are there to try claims that are no real
        // depth.
        static const int kBits[] = {8, 24, 1, 32, 0, 16, -8, 8};
        return kBits[U8() % 8];
    }
    int MainID() {
        static const int kIDs[] = {0, 1, 2, 3, 13, 1015, 1020, 1033, 1034, 1102, 2010, 2011, 31, -1};
        const uint8_t b = U8();
        // Bytes below 200 choose from the 14 listed values (19 % 14 = 5 gives 1015); the other 56
        // byte values lead to an arbitrary int.
        return b < 200 ? kIDs[b % 14] : Any();
    }
    // Bytes for a buffer: the rest of the input repeated, or a pattern.
    std::vector<unsigned char> Fill(int64_t count) {
        std::vector<unsigned char> bytes(static_cast<size_t>(count));
        // The read position does not move, so the bytes that fill a buffer are read again as the
        // arguments and selectors that follow. Without this, one picture would use up the whole
        // input.
        const size_t rest = static_cast<size_t>(m_end - m_p);
        // With nothing left there is no source to repeat, so a computed pattern stands in and the
        // buffer still has varied content.
        if (rest)
            pxfuzz::Repeat(bytes.data(), bytes.size(), m_p, rest);
        else
            for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>((i * 37) ^ (i >> 7));
        return bytes;
    }
    // Zero-terminated wide text of up to `most` characters.
    std::wstring Text(size_t most) {
        // The length runs from 0 to `most` inclusive: with a limit of 100, byte 100 gives 100
        // characters and byte 101 gives none.
        const size_t n = U8() % (most + 1);
        std::wstring text;
        for (size_t i = 0; i < n; ++i) {
            // Below 200 the byte indexes 40 characters, the last four being '<', so one in ten of
            // these is a filler. From 200 to 239 it lands between U+6AE8 and U+708B. Above that
            // two more bytes are used, plus one so that a zero cannot end the text early.
            const uint8_t b = U8();
            // Letters, digits and '<' mostly, CJK and beyond now and then.
            text += b < 200 ? static_cast<wchar_t>("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<<<<"[b % 40])
                            : static_cast<wchar_t>(b < 240 ? 0x4E00 + b * 37 : U16() + 1);
        }
        return text;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
};

// Widens before negating, because the lowest int has no positive counterpart in int: it comes out
// as 2147483648.
int64_t Abs(int v) { return v < 0 ? -static_cast<int64_t>(v) : v; }
// A product of claimed sizes, held just past the buffer limit so that two
// fuzzed sides near the ends of int cannot overflow it (such a claim is
// refused either way).
int64_t Mul(int64_t a, int64_t b) {
    // Both factors must be non-negative. Two capped factors multiply to about 1.8e13, well inside
    // 64 bits, and the capped result leaves callers free to scale or add to it before the limit is
    // tested.
    const int64_t most = kMaxBuffer + 1;
    return std::min(std::min(a, most) * std::min(b, most), most);
}
// Bytes of one padded row of `bits` bits per pixel.
int64_t LineBytes(int width, int bits) { return (Abs(width) * Abs(bits) + 31) / 32 * 4; }

const std::string& KernelFolder() {
    // Worked out on first use and then kept for the whole process. The trailing slash matters,
    // since file names are appended directly.
    static const std::string folder = pxfuzz::KernelCopy() + "cardapi/";
    return folder;
}

std::wstring Wide(const std::string& s) { return pxfuzz::Widen(s); }

// Members are initialised in the order declared, so imageNarrow has to stay above image, which is
// converted from it. The strings are not const because the interface is handed writable pointers
// to their first characters.
struct Paths {
    std::wstring kernel = Wide(KernelFolder());
    std::string kernelNarrow = KernelFolder();
    std::string imageNarrow = pxfuzz::TempPath("-card.jpg");
    std::wstring image = Wide(imageNarrow);
    std::wstring output = Wide(pxfuzz::TempPath("-out.jpg"));
    std::wstring templateFile = Wide(KernelFolder() + "1015.xml");
};

Paths& P() {
    // One object serves the whole process, so the pointers handed to the engine stay valid from
    // one input to the next.
    static Paths paths;
    return paths;
}

void Start() {
    // A failed start ends the process: going on would only exercise calls on an engine that never
    // came up.
    if (InitIDCard(nullptr, 1, &P().kernel[0]) != 0) {
        std::printf("the kernel folder %s does not start the engine\n", KernelFolder().c_str());
        std::abort();
    }
}

// A frame of `bytes` bytes, or none when that passes the limit.
bool Frame(Reader& in, int64_t bytes, std::vector<unsigned char>& frame) {
    if (bytes > kMaxBuffer) return false;
    // The extra byte keeps data() a real pointer when the claim is 0 bytes. On refusal the
    // caller's vector is left as it was.
    frame = in.Fill(bytes + 1);
    return true;
}

// A buffer of `count` + 1 elements, or none when that passes the limit.
template <class T>
bool Room(int64_t count, std::vector<T>& buffer) {
    // The limit counts bytes, not elements: with a four-byte wchar_t the largest accepted count is
    // 1048575. The elements start at zero, so text buffers begin as empty strings.
    if ((count + 1) * static_cast<int64_t>(sizeof(T)) > kMaxBuffer) return false;
    buffer.assign(static_cast<size_t>(count) + 1, T());
    return true;
}

// Row pointers into `pixels` for `height` rows of `lineBytes`, or none
// when the table itself would pass the limit.
bool Rows(std::vector<unsigned char>& pixels, int height, int64_t lineBytes, std::vector<unsigned char*>& rows) {
    // This needs a check of its own: a width of 0 makes the pixel claim 0 bytes for any height,
    // yet the table would still need one pointer per row.
    if ((Abs(height) + 1) * static_cast<int64_t>(sizeof(unsigned char*)) > kMaxBuffer) return false;
    rows.clear();
    // The caller must have sized `pixels` for height times lineBytes, and must not resize it while
    // the row pointers are in use.
    for (int64_t y = 0; y < Abs(height); ++y) rows.push_back(pixels.data() + y * lineBytes);
    // One spare entry, aimed at the first row, keeps the table non-empty when the height is 0.
    rows.push_back(pixels.data());
    return true;
}

using Op = std::function<void(Reader&)>;

std::vector<Op> Ops() {
    std::vector<Op> ops;
    auto add = [&ops](Op op) { ops.push_back(std::move(op)); };

    // Start-up, tear-down, version and device.
    add([](Reader& in) { InitIDCard(nullptr, (in.U8() % 4 == 0) ? in.Small() : 1, &P().kernel[0]); });
    // Three selector values in four pass 1, as Start does; the rest try another signed byte, so
    // most restarts leave an engine to work with.
    add([](Reader& in) { InitIDCardANSI(nullptr, (in.U8() % 4 == 0) ? in.Small() : 1, &P().kernelNarrow[0]); });
    // May come in the middle of a sequence, so the calls after it run against an engine that has
    // been shut down.
    add([](Reader&) { FreeIDCard(); });
    add([](Reader& in) { ReLoadTemplate(in.Flag() ? &P().templateFile[0] : &P().output[0]); });
    add([](Reader& in) {
        const int length = in.Size();
        std::vector<wchar_t> buffer;
        // The buffer has the absolute length plus one element, while the call gets the signed
        // length, so negative lengths reach the interface too.
        if (!Room(Abs(length), buffer)) return;
        if (in.Flag()) GetVersionInfo(buffer.data(), length);
        else GetCurrentDevice(buffer.data(), length);
    });
    add([](Reader& in) {
        switch (in.U8() % 6) {
            case 0: CheckDeviceOnline(); break;
            case 1: GetButtonDownType(); break;
            case 2: GetGrabSignalType(); break;
            case 3: SetIOStatus(in.Small(), in.Flag()); break;
            case 4: IsCardOn(); GetDeviceErrorCode(); break;
            default: SetDeviceAttribute(in.Any(), in.Any(), in.Any()); break;
        }
    });

    // Requested kinds.
    add([](Reader& in) {
        const int op = in.U8() % 6;
        // The last two operations take any int as the kind; the others draw mostly from the list
        // in MainID.
        const int id = op >= 4 ? in.Any() : in.MainID();
        // The remainder keeps the sign, so the count runs from -5 to 5, and the list below is
        // sized from its absolute value plus one.
        const int count = in.Small() % 6;
        std::vector<int> subs(static_cast<size_t>(Abs(count)) + 1);
        for (int& s : subs) s = in.Small();
        switch (op) {
            case 0: SetIDCardID(id, subs.data(), count); break;
            case 1: AddIDCardID(id, subs.data(), count); break;
            case 2: {
                // This call takes a list of main kinds, so the small sub-kind values read above
                // are replaced.
                for (int& s : subs) s = in.MainID();
                SetIDCardRecogID(subs.data(), count);
                break;
            }
            case 3: ResetIDCardID(); break;
            case 4: SetRecogID(id, subs.data(), count); break;
            default: AddRecogID(id, subs.data(), count); break;
        }
    });

    // Recognition and classification.
    add([](Reader& in) {
        switch (in.U8() % 9) {
            case 0: RecogIDCard(); break;
            case 1: RecogIDCardEX(in.MainID(), in.Small()); break;
            case 2: RecognizeSpecifiedIDCard(in.MainID(), in.Small()); break;
            case 3: AcquireAndRecogIDCard(in.MainID(), in.Small(), in.Small()); break;
            case 4: Recog(in.Any()); break;
            case 5: RecogEX(); break;
            case 6: GetSubID(); GetClassifyResult(); break;
            case 7: {
                int main = 0, sub = 0, rotation = 0;
                // The remainder gives -4 to 4, so negative arguments are tried as well.
                ClassifyIDCard(in.Small() % 5, &main, &sub, &rotation);
                break;
            }
            default:
                switch (in.U8() % 3) {
                    case 0: RecogIDCardID(); break;
                    case 1: RecogIDCardIDSFZ(); break;
                    default: RecogIDCardIDW(); break;
                }
        }
    });
    add([](Reader& in) {
        const int w = in.Size(), h = in.Size();
        const int l = in.Size(), r = in.Size(), t = in.Size(), b = in.Size();
        const int rotation = in.Small(), main = in.MainID(), sub = in.Small();
        std::vector<unsigned char> frame;
        // An NV21 frame has a full plane of brightness and half as much colour: 100 by 80 needs
        // 12000 bytes, and 12001 are claimed. A capped product still exceeds the limit after the
        // 3/2, so it is refused.
        if (Frame(in, Mul(Abs(w), Abs(h)) * 3 / 2 + 1, frame))
            RecogNV21ImageEx(frame.data(), w, h, l, r, t, b, rotation, main, sub);
    });

    // Image input.
    add([](Reader& in) {
        const int light = in.Small();
        const int64_t n = in.U16() % 4096;
        // One byte more than the call is told about, so an empty stream still has a valid pointer.
        // The flags read next come from the same bytes that filled the buffer.
        std::vector<unsigned char> bytes = in.Fill(n + 1);
        if (in.Flag()) {
            LoadFileStream(bytes.data(), static_cast<int>(n), light);
            return;
        }
        // The file must be written before either path call below. It stays on disk, and the
        // rectangle calls near the end of the table are given the same path.
        pxfuzz::WriteFile(P().imageNarrow, bytes.data(), static_cast<size_t>(n));
        if (in.Flag()) LoadImageToMemory(&P().image[0], light);
        else LoadImagePath(&P().image[0], light);
    });
    add([](Reader& in) {
        const int w = in.Size(), h = in.Size(), bits = in.Bits(), light = in.Small();
        const int xres = in.Small(), yres = in.Small(), source = in.Small();
        std::vector<unsigned char> pixels;
        // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, which round up to 8
        // words or 32 bytes.
        if (Frame(in, Mul(LineBytes(w, bits), Abs(h)), pixels))
            LoadImageData(pixels.data(), w, h, bits, light, xres, yres, source);
    });
    add([](Reader& in) {
        const int op = in.U8() % 5;
        const int w = in.Size(), h = in.Size(), bits = in.Bits(), mode = in.Small() % 3;
        std::vector<unsigned char> frame;
        // The larger of an NV21 frame and packed rows.
        const int64_t packed = Mul((Abs(w) * Abs(bits) + 7) / 8, Abs(h));
        // At 100 by 80, 8-bit rows need 8000 bytes and the NV21 frame wins with 12001; at 24 bits
        // the rows win with 24000.
        const int64_t nv21 = Mul(Abs(w), Abs(h)) * 3 / 2 + 1;
        // This also stops the last two operations, although they go on to build buffers of their
        // own.
        if (!Frame(in, std::max(packed, nv21), frame)) return;
        switch (op) {
            case 0: LoadBufferImage(frame.data(), w, h, bits, mode); break;
            case 1: LoadBufferImageEx(frame.data(), w, h, bits, mode); break;
            case 2: LoadBufferImageMRZIOS(frame.data(), w, h, bits); break;
            case 3: {
                const int stride = in.Flag() ? w * 4 : in.Size();
                std::vector<unsigned char> rgba;
                // The added row covers strides shorter than a row of pixels. With width 100,
                // height 10 and stride 50, the last row starts at 450 and ends at 850, inside the
                // 900 bytes claimed.
                if (Frame(in, Mul(Abs(stride), Abs(h)) + Abs(w) * 4, rgba)) LoadBufferImageAndroidEx(rgba.data(), w, h, stride);
                break;
            }
            default: {
                const int64_t line = LineBytes(w, bits);
                std::vector<unsigned char> pixels;
                if (!Frame(in, Mul(line, Abs(h)), pixels)) return;
                std::vector<unsigned char*> rows;
                if (!Rows(pixels, h, line, rows)) return;
                LoadImageDataBackGround(rows.data(), w, h, bits);
            }
        }
    });
    add([](Reader& in) {
        if (in.Flag()) ResetImageData(in.Small());
        else GetRequiredImageType(in.Small());
    });

    // Image output.
    add([](Reader& in) {
        // The save calls share one path, so a later save lands on the same name as an earlier one.
        wchar_t* out = &P().output[0];
        switch (in.U8() % 7) {
            case 0: SaveImage(out); break;
            case 1: SaveRecogImage(out); break;
            case 2: SaveRecogGrayImage(out); break;
            case 3: SaveGrayImage(out); break;
            case 4: SaveHeadImage(out); break;
            case 5: SaveRecImg4Cloud(in.MainID(), out); break;
            default: SaveThaiIDBarCodeImage(out); break;
        }
    });

    // Results.
    add([](Reader& in) {
        const int op = in.U8() % 12;
        // The indices may be negative or past the end, and nothing ensures that a recognition ran
        // first, so the getters are also asked for results that do not exist.
        const int field = in.Small(), unit = in.Small(), character = in.Small(), main = in.MainID();
        // Not const, because the calls take its address; the buffer is sized from the value it has
        // before the call.
        int length = in.Size();
        std::vector<wchar_t> text;
        if (!Room(Abs(length), text)) return;
        // Eight slots suit the widest cases here, which return eight coordinates.
        int v[8] = {0};
        switch (op) {
            case 0: GetRecogResult(field, text.data(), &length); break;
            case 1: GetFieldName(field, text.data(), &length); break;
            case 2: GetResultType(field); GetFieldConf(field); break;
            case 3: GetIDCardName(text.data(), &length); break;
            case 4: GetRecogFieldPos(field, &v[0], &v[1], &v[2], &v[3]); break;
            case 5: GetSrcRecogFieldPos(field, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]); break;
            case 6:
                GetRecogResultPos(field, character, &v[0], &v[1], &v[2], &v[3]);
                GetSrcRecogResultPos(field, character, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
                break;
            case 7: GetIDCardRecogResult(main, field, text.data(), &length); break;
            case 8: GetIDCardRecogFieldName(main, field, text.data(), &length); break;
            case 9: GetIDcardFieldRecogUnitsNum(main, field); break;
            case 10: GetIDcardFieldRecogUnitCharsPos(main, field, unit, character, &v[0], &v[1], &v[2], &v[3]); break;
            default: RegionPos4Cloud(main, field, &v[0], &v[1], &v[2], &v[3]); break;
        }
    });
    add([](Reader& in) {
        const int op = in.U8() % 7;
        const int field = in.Small(), unit = in.Small(), character = in.Small();
        int v[4] = {0};
        // Unit texts and card names come back whole: room for any of them.
        std::vector<wchar_t> text(1 << 16), region(1 << 16);
        switch (op) {
            case 0: GetFieldRecogUnitsNum(field); break;
            case 1: GetFieldRecogUnitPos(field, unit, &v[0], &v[1], &v[2], &v[3]); break;
            case 2: GetFieldRecogUnitCharsPos(field, unit, character, &v[0], &v[1], &v[2], &v[3]); break;
            case 3: GetFieldRecogUnitResult(field, unit, text.data()); break;
            case 4: GetIDcardFieldRecogUnitResult(in.MainID(), field, unit, text.data()); break;
            case 5: {
                bool autoClassify = false;
                // Neither text buffer comes with a length, so both need the full 65536 characters
                // allocated above.
                GetCardInfo(in.Small(), text.data(), region.data(), &v[0], &v[1], &autoClassify, &v[2]);
                break;
            }
            default: GetHeadImagePos(&v[0], &v[1], &v[2], &v[3]); break;
        }
    });
    add([](Reader& in) {
        int width = in.Size(), height = in.Size(), bits = in.Bits(), line = in.Size();
        // The claim uses only height and line length, so width and bit depth may contradict the
        // buffer that is passed.
        const int64_t claim = Mul(Abs(height), Abs(line));
        if (claim > kMaxBuffer) return;
        std::vector<unsigned char> buffer(static_cast<size_t>(claim) + 1);
        // When the flag is clear the call gets a null buffer while the four size variables keep
        // their fuzzed values.
        GetHeadImageData(in.Flag() ? buffer.data() : nullptr, &width, &height, &bits, &line);
    });

    // Configuration.
    add([](Reader& in) {
        // Some of these settings survive a restart of the engine. The entry point puts them back
        // for each input; a new call with a lasting setting needs a matching line there, or
        // results will depend on the inputs run before.
        switch (in.U8() % 14) {
            case 0: SetLanguage(in.Small()); break;
            case 1: SetIDCardRejectType(in.MainID(), in.Flag()); break;
            case 2: DisableRejectFunction(); break;
            case 3: SetParameter(in.Small(), in.MainID()); break;
            case 4: SetProcessType(in.Small(), in.Small()); break;
            case 5: AutoProcessImage(); break;
            case 6: SetRotateType(in.Small()); break;
            case 7: SetReadAllDG(in.Small()); break;
            case 8: SetGpuID(in.Small()); break;
            case 9: SetDLRecogAttribute(in.MainID(), in.Small(), in.Small()); break;
            // 0xFFFF lies outside what Small can return, so it gets a branch of its own.
            case 10: SetCurrentRegionType(in.Flag() ? in.Small() : 0xFFFF); break;
            case 11: SetExpandCardTypeEx(in.Any(), in.Any(), in.Any()); break;
            case 12: SetPixClearEx(in.Any()); break;
            default: SetVideoStreamCropTypeEx(in.Small()); break;
        }
    });

    // Camera frames and image processing.
    add([](Reader& in) {
        switch (in.U8() % 6) {
            // Four arbitrary ints mostly lie far outside a picture; the next case uses
            // picture-like sizes so that plausible regions are tried too.
            case 0: SetROI(in.Any(), in.Any(), in.Any(), in.Any()); break;
            case 1: SetROI(in.Size(), in.Size(), in.Size(), in.Size()); break;
            case 2: SetConfirmSideMethod(in.Small()); break;
            case 3: IsDetectRegionValid(in.Flag()); break;
            case 4: IsDetect180Rotate(in.Flag()); break;
            default: SetDetectIDCardType(in.Small()); break;
        }
    });
    add([](Reader& in) {
        const int op = in.U8() % 6;
        const int w = in.Size(), h = in.Size(), bits = in.Bits();
        std::vector<unsigned char> frame;
        // Gray bytes for the signal checks, padded rows of the bit count for
        // the others.
        const int64_t claim = std::max(Mul(Abs(w), Abs(h)), Mul(LineBytes(w, std::max(std::abs(bits), 8)), Abs(h)));
        // Depths below 8 are raised to 8 for the claim, so each pixel has at least one byte: 100
        // by 80 at 1 bit still gets 8000.
        if (!Frame(in, claim, frame)) return;
        float a[4] = {0};
        switch (op) {
            case 0: GetAcquireSignalType(frame.data(), w, h); break;
            case 1: GetAcquireSignalTypeEx(frame.data(), w, h); break;
            case 2: GetAcquireSignalTypeExt(frame.data(), w, h, in.Small() % 4); break;
            case 3: ConfirmSideLine(frame.data(), w, h, bits, &a[0], &a[1], &a[2], &a[3]); break;
            default: CheckPicIsClear(frame.data(), w, h, bits); break;
        }
    });
    add([](Reader& in) {
        int v[16] = {0};
        const int op = in.U8() % 15;
        // The counter drops only for operations 5 to 11, as the range is tested first. Starting
        // from 2, the third such call returns before any work.
        if (op >= 5 && op <= 11 && g_cropsLeft-- <= 0) return;
        switch (op) {
            case 0: ConfirmSideLineEx(in.Small()); break;
            case 1: CropBySideLine(); break;
            case 2: CheckPicIsClearEx(); break;
            case 3: GetRealTimeFourConersEx(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]); break;
            case 4:
                GetFourSideLines(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                                 &v[12], &v[13], &v[14], &v[15]);
                break;
            // Half the choices are the values 1030 to 1032, which a signed byte could never reach.
            case 5: AutoCropImage(in.Flag() ? in.Small() : 1030 + in.U8() % 3); break;
            case 6: SpecialAutoCropImage(); break;
            case 7: SpecialAutoCropImageEx(); break;
            case 8: SpecialAutoCropImageExt(in.Small() % 5); break;
            case 9: CroppingImagePassportReader(); break;
            case 10: AutoRotateImage(in.Small() % 5); break;
            case 11: ProcessImage(in.Small() % 5); break;
            case 12: {
                int positions[18] = {0};
                GetCropPos18(positions);
                break;
            }
            // Values 13 and 14 make no call.
            default: break;
        }
    });
    add([](Reader& in) {
        const int w = in.Size(), h = in.Size(), bits = in.Bits();
        const bool scaled = in.Flag(), noAngle = in.Flag();
        // The byte is read in 64ths: 64 means 1.0, and the range runs from 0 to just under 4.
        const float scale = static_cast<float>(in.U8()) / 64.0f;
        const int64_t line = LineBytes(w, bits);
        std::vector<unsigned char> pixels;
        if (!Frame(in, Mul(line, Abs(h)), pixels)) return;
        std::vector<unsigned char*> rows;
        if (!Rows(pixels, h, line, rows)) return;
        bool perspective = false, second = false;
        int v[9] = {0};
        float angle = 0;
        DetectCardBorderEx(rows.data(), w, h, bits, &perspective, &second, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                           &v[6], &v[7], scaled, scale, &v[8], &angle, noAngle);
    });

    // Machine-readable zones.
    add([](Reader& in) {
        switch (in.U8() % 6) {
            case 0: RecogMRZ(in.Size(), in.Size(), in.Size(), in.Size(), in.Flag()); break;
            case 1: RecogMRZEx(); break;
            case 2: RecogThreeLinesMRZ(); break;
            case 3: RecogTwoLines36MRZ(); break;
            default: RecogIDNumber(); break;
        }
    });
    add([](Reader& in) {
        const int op = in.U8() % 5;
        std::wstring text = in.Text(100);
        // Negative lengths are passed on as they are; only those above 4096 drop the call.
        const int length = in.Size();
        // The text holds at least `length` characters.
        if (length > 4096) return;
        // '<' is the filler character of machine-readable zones, so padding keeps the text
        // plausible: 20 characters with a claimed length of 60 gain 40 fillers. Longer text is not
        // cut.
        if (length > 0 && static_cast<size_t>(length) > text.size()) text.resize(static_cast<size_t>(length), L'<');
        const int main = in.MainID(), sub = in.Small();
        int bits = 0, pairs[10] = {0}, room = in.Size();
        std::vector<wchar_t> out;
        if (!Room(Abs(room), out)) return;
        switch (op) {
            case 0: CheckMRZ(&text[0]); break;
            case 1: MrzVerify(main, sub, &text[0], length, &bits, pairs, 0); break;
            case 2: Analyse_MRZ(&text[0], main, sub); break;
            // This case and the next take only an index and a buffer, so what they report depends
            // on earlier calls.
            case 3: GetAnalyseMRZFieldName(in.Small(), out.data(), &room); break;
            default: GetAnalyseMRZResult(in.Small(), out.data(), &room); break;
        }
    });
    add([](Reader& in) {
        const int op = in.U8() % 4;
        // Operation 3 has its rows built with three bytes per pixel, so its depth is fixed at 24
        // and no byte is read for it.
        const int w = in.Size(), h = in.Size(), bits = op == 3 ? 24 : in.Bits();
        const int l = in.Size(), r = in.Size(), t = in.Size(), b = in.Size(), rotation = in.Small();
        // Padded rows of the bit count, gray bytes, or rows of colour pixels.
        // The zone detector takes seconds on larger pictures under the
        // sanitizers: small ones only, twice per input at most.
        if (op == 0 && (Abs(w) > 200 || Abs(h) > 200 || g_detectsLeft-- <= 0)) return;
        // Only the detector gets padded rows. For width 10 the colour rows are 30 bytes and the
        // gray ones 10, with no padding.
        const int64_t line = op == 0 ? LineBytes(w, bits) : op == 3 ? Abs(w) * 3 : Abs(w);
        std::vector<unsigned char> pixels;
        if (!Frame(in, Mul(line, Abs(h)), pixels)) return;
        std::vector<unsigned char*> rows;
        if (!Rows(pixels, h, line, rows)) return;
        int v[4] = {0};
        switch (op) {
            case 0: {
                int room = in.Size();
                std::vector<wchar_t> text;
                if (!Room(Abs(room), text)) return;
                DetectRecogMRZ(rows.data(), w, h, bits, text.data(), &room);
                break;
            }
            // This case and the next read the pixels as one flat block; the other two go through
            // the row table.
            case 1: GetAcquireMRZSignal(pixels.data(), w, h, &v[0], &v[1], &v[2], &v[3]); break;
            case 2: GetAcquireMRZSignalEx(pixels.data(), w, h, l, r, t, b, rotation); break;
            default: GetAcquireMRZSignalIOS(rows.data(), w, h, l, r, t, b, rotation); break;
        }
    });

    // Security features.
    add([](Reader& in) {
        int v[12] = {0};
        switch (in.U8() % 8) {
            case 0: IDCopyPredict(in.Small()); break;
            case 1: GetImageSourceType(in.Small(), in.Small()); break;
            case 2: CompleteDetect(in.Small()); break;
            case 3: CheckUVDoc(in.Small()); break;
            case 4: FibreDetect(in.Small() % 4); break;
            case 5: GetFibrePos(in.Small(), &v[0], &v[1], &v[2], &v[3]); break;
            // The array is split in two, six ints for each argument.
            case 6: GetThaiFeaturePos(&v[0], &v[6]); break;
            default: DetectLightspot(); break;
        }
    });

    // Text utilities, text blocks and the fixed answers.
    add([](Reader& in) {
        const int op = in.U8() % 5;
        const std::wstring text = in.Text(60);
        const int room = in.Size();
        switch (op) {
            case 0: {
                std::string utf8;
                // Only the low byte is kept, so CJK characters become stray bytes (U+6AE8 gives
                // E8) and the converter also meets malformed UTF-8.
                for (wchar_t c : text) utf8 += static_cast<char>(c & 0xFF);
                std::vector<wchar_t> out;
                if (!Room(Abs(room), out)) return;
                UTF8CharToWChar(out.data(), &utf8[0], room);
                break;
            }
            case 1: {
                std::vector<char> out;
                if (!Room(Abs(room), out)) return;
                // The interface wants a writable pointer and `text` is const, so a copy is passed.
                std::wstring copy = text;
                WCharToUTF8Char(out.data(), &copy[0], room);
                break;
            }
            case 2: {
                std::wstring address = text;
                std::vector<wchar_t> out;
                if (!Room(Abs(room), out)) return;
                SplitChineseAddress(&address[0], out.data(), room);
                break;
            }
            default: {
                int l = in.Size(), t = in.Size(), r = in.Size(), b = in.Size();
                // The picture is whatever an image input call last wrote to this path, possibly
                // during an earlier input.
                if (op == 3) GetRectPos(&P().image[0], &l, &t, &r, &b, in.Small(), &P().output[0]);
                else GetRectPosVehicleNum(&P().image[0], &l, &t, &r, &b, in.Small(), &P().output[0]);
            }
        }
    });
    // These take no arguments, so one selector runs them all without reading further input.
    add([](Reader&) {
        RecogBusinessCard();
        GetBusinessCardResult();
        GetBusinessCardFieldName();
        GetBusinessCardPosition();
        GetBusinessCardResultCount();
        RecogBusinessImage();
        GetBCardCharCount();
        GetBCardCharPosition();
        SetBCardSaveImagePath();
        InheritCurrentAnchors();
    });
    return ops;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once per process; the closures hold no state of their own, so they can be reused for
    // each input.
    static const std::vector<Op> ops = Ops();
    Start();
    // Settings that outlive a start-up, back to their first values.
    SetROI(0, 0, 0, 0);
    SetRotateType(0);
    SetPixClearEx(80);
    SetVideoStreamCropTypeEx(0);
    SetExpandCardTypeEx(0, 0, 0);
    SetProcessType(7, 1);
    // A detection is counted only when both sides are within 200, because the size tests come
    // before the decrement.
    g_detectsLeft = 2;
    g_cropsLeft = 2;
    Reader in(data, size);
    // A selector is taken modulo the 28 entries: 30 gives 2, the shutdown call. If it is the last
    // byte, the call still runs, with its arguments read as zeros. The cap of 24 bounds the time a
    // long input can take.
    for (int calls = 0; !in.Done() && calls < 24; ++calls) ops[in.U8() % ops.size()](in);
    // Runs even if the sequence has already shut the engine down, so each input ends with it
    // released.
    FreeIDCard();
    return 0;
}
