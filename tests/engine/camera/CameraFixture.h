#pragma once
// An engine marked as started, with loaded images, and the image-processing
// entries scripted for the test.
#include <vector>

#include <gtest/gtest.h>

#include "engine/Process.h"
#include "support/Paint.h"
#include "support/ScriptedIPCalls.h"

namespace pxtest {

class CameraEngineTest : public ::testing::Test {
protected:
    libPelvarodinex::CProcess engine;
    ScopedIPScript scope;
    IPScript& ip = scope.script();

    void SetUp() override {
        engine.m_bInitialised = true;
        engine.m_bImageLoaded = true;
    }
    void AddImage(const CRawImage& image, int lightType = 1) {
        libPelvarodinex::CRawImagePlus plus;
        plus.nLightType = lightType;
        plus.imgSource = image;
        engine.m_vecImages.push_back(plus);
    }
};

}  // namespace pxtest
