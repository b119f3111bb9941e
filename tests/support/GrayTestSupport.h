#pragma once
// Helpers for the gray recogniser tests: small hand-made data files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graylib/GrayLibFile.h"
#include "kernel/GrayEngine.h"

namespace pxtest {

// A model whose projection copies raw feature i to reduced dimension i
// (coefficient 256, total shift 8) and whose distance per dimension is the
// absolute difference, so a distance is the L1 distance of the raw values.
graylib::LibModel GrayIdentityModel(int m = 48);

// Appends a prototype of m values (missing values are 0).
void GrayAddPrototype(graylib::LibModel* model, const std::vector<int>& values, uint16_t code, int16_t bias = 0,
                      uint32_t mask = 0xFFFF);
// Appends a cluster centre of m values.
void GrayAddCentre(graylib::LibModel* model, const std::vector<int>& values);

// An engine state loaded from file bytes kept alive next to it.
class GrayLoadedEngine {
public:
    explicit GrayLoadedEngine(std::vector<uint8_t> bytes);
    int init_result() const { return m_rc; }
    GrayEngineState* state() { return m_state.get(); }
    // Writes raw features (the rest 0) and classifies; codes and distances.
    void Classify(const std::vector<int>& raw, std::vector<uint16_t>* codes, std::vector<uint16_t>* dists);

private:
    std::vector<uint8_t> m_bytes;
    std::unique_ptr<GrayEngineState> m_state;
    int m_rc;
};

}  // namespace pxtest
