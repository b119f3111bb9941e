#pragma once
/* Image format conversions offered to the application: JPEG-2000 code
   streams and JP2 files to BMP, and conversions between the raster formats
   named "mif", "pnm", "bmp", "ras", "jp2", "jpc", "jpg" and "pgx".
   Self-contained: installed on its own as
   include/pelvarodinex/ImageConvert.h. */
#ifndef PX_EXPORT
#define PX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The format of each file is named by the last three characters of its
   path. 0 converted; -1 library start-up failed; -2 source not opened;
   -3 source format unknown; -4 source not decodable; -5 destination not
   opened; -6 destination format unknown; -7 encoding failed. */
PX_EXPORT int ConvertImageFormat(const char* sourcePath, const char* destinationPath);

/* Mode 1 decodes a JPEG-2000 code stream, other modes any detected format,
   each retried as a JP2 file; mode 1 then encodes BMP into output, whose
   capacity *outputLength gives and which receives the bytes written (other
   modes name no output format and fail). 0, -1, -2, -4, -5 or -7 as above. */
PX_EXPORT int ConverImageBuffer(const unsigned char* input, int inputLength, unsigned char* output,
                                int* outputLength, int mode);

#ifdef __cplusplus
}  /* extern "C" */
#endif
