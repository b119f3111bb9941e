#pragma once
// The command's use of the card-recognition interface: start-up on a
// kernel directory, then one image at a time through the exported C
// functions only.
#include <string>
#include <vector>

namespace pxcmd {

struct Field {
    std::string name, text;  // UTF-8
    int confidence = 0;
    bool hasBox = false;
    int left = 0, top = 0, right = 0, bottom = 0;
};

enum class Status { Read, NoDocument, Error };

struct Outcome {
    std::string file;  // as given (bytes of the command line)
    Status status = Status::Error;
    int kindId = 0;
    std::string kindName;
    std::vector<Field> fields;
    std::string error;  // words for the reason; empty when read
};

// The kernel directory to use: the option, else $PELVARODINEX_KERNEL, else
// ../share/pelvarodinex/kernel/ beside the executable when it exists, else
// the build tree's sample kernel. Always ends in '/'.
std::string DefaultKernelDir();

// Starts the engine on template set 1, lists the kinds it knows and selects
// the first kind's automatic-processing block 0. 0, or the start-up's
// answer with `reason` in words.
int StartEngine(const std::string& kernelDir, std::string& reason);
void StopEngine();

// Reads one image file; a crop path (empty: none) receives the recognised
// image when a document was read.
Outcome ReadImage(const std::string& file, const std::string& cropPath);
// The reading sequence on the image the engine holds: the kinds requested,
// recognition, then the kind and every field.
Outcome ReadLoadedImage(const std::string& file, const std::string& cropPath);

}  // namespace pxcmd
