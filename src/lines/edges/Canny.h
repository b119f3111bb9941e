#pragma once
// Canny edge map of an 8-bit image smoothed by a 7 x 7 box mean, with
// non-maximum suppression in single precision; the edge finder of the video
// frame-line search reaches it through CDetectEdge.
class CRawImage;

class CCanny {
public:
    // For an 8-bit source at least 10 x 10 the destination becomes a new
    // image of its size and bit count at 300 dpi: edge pixels 0, all else
    // 255. sigma is not used. Other sources leave the destination untouched.
    void Canny(const CRawImage& source, double sigma, double lowRatio, double highRatio, CRawImage& destination);

    // Separable 7-tap box mean over the taps inside the image, each pass
    // truncated to bytes; smoothed is width x height, row after row.
    void GaussianSmooth(const CRawImage& source, unsigned char* smoothed);
};
