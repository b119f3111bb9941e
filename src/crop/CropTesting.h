#pragma once
// Test hooks of the crop layer; not part of what callers use.

// Back to the state right after loading the library: the facade rebuilt
// with its constructor's defaults, its counters 0, the corner finder's
// statics 0 and its gray method 3, the plug-in wrappers' flags clear and the
// recognition bridge reset.
void ImageProcessResetState();
