#pragma once
// libjpeg error exit through setjmp/longjmp, shared by the image loader and
// the converters' "jpg" codec. The functions that set the jump point must
// hold no objects with destructors.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace pximage {

struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

inline void JpegErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

}  // namespace pximage
