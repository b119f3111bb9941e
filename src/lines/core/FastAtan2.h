#pragma once
// Polynomial arctangent in single precision: the angle of the vector (x, y)
// in degrees, 0 <= a < 360. The line detectors use it for every angle they
// measure, so their results do not depend on the platform's atan2.

inline float cvFastAtan2(float y, float x) {
    const float ax = x < 0 ? -x : x;
    const float ay = y < 0 ? -y : y;
    const float eps = 2.220446e-16f;
    float a;
    if (ax >= ay) {
        const float c = ay / (ax + eps);
        const float c2 = c * c;
        a = c * (57.283627f + c2 * (-18.667446f + c2 * (8.9140005f - 2.5397246f * c2)));
    } else {
        const float c = ax / (ay + eps);
        const float c2 = c * c;
        a = 90.0f - c * (57.283627f + c2 * (-18.667446f + c2 * (8.9140005f - 2.5397246f * c2)));
    }
    if (x < 0) a = 180.0f - a;
    if (y < 0) a = 360.0f - a;
    return a;
}
