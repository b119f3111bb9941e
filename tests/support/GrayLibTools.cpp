// The data-file writer and builder of tools/graylib, compiled into the test
// support library so that tests make their own recogniser data.
#include "../../tools/graylib/GlyphSamples.cpp"
#include "../../tools/graylib/GrayLibBuilder.cpp"
#include "../../tools/graylib/GrayLibFile.cpp"
#include "../../tools/graylib/GrayLibTrainer.cpp"
