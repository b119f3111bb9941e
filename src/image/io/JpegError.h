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

// Hooks err into a compressor or decompressor; the caller sets the jump
// point (setjmp(err.jump)) next, before any other libjpeg call.
template <class Info>
void UseErrorExit(Info& cinfo, JpegError& err) {
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
}

// The decompress set-up of both readers: create, read from the file when
// one is given (else from the bytes), read the header.
inline void OpenDecompress(jpeg_decompress_struct& cinfo, FILE* file, const unsigned char* data,
                           unsigned long length) {
    jpeg_create_decompress(&cinfo);
    if (file)
        jpeg_stdio_src(&cinfo, file);
    else
        jpeg_mem_src(&cinfo, data, length);
    jpeg_read_header(&cinfo, TRUE);
}

}  // namespace pximage
