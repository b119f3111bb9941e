/*
 * Makes small recogniser models with predictable distances and runs the engine on them. A test
 * starts from GrayIdentityModel, appends prototypes and centres, and hands the serialised bytes to
 * GrayLoadedEngine, which initialises its state once and can then classify one feature vector
 * after another.
 */
#include "support/GrayTestSupport.h"

#include <cstdlib>

namespace pxtest {

graylib::LibModel GrayIdentityModel(int m) {
    graylib::LibModel model;
    model.l = 392;
    model.m = m;
    model.projection.assign(static_cast<size_t>(m) * 392, 0);
    // One coefficient per row, on the diagonal, which needs m to be at most 392.
    for (int i = 0; i < m; ++i) model.projection[static_cast<size_t>(i) * 392 + i] = 256;
    model.distance.resize(graylib::kDistanceEntries);
    // The table is centred on 128: d = 128 gives 0, while d = 125 and d = 131 both give 3.
    for (int d = graylib::kDistanceMin; d <= graylib::kDistanceMax; ++d)
        model.distance[d - graylib::kDistanceMin] = static_cast<uint16_t>(std::abs(d - 128));
    model.options = graylib::MakeOptions(1, -8, 0, 513);
    model.boundaries = {0};
    return model;
}

void GrayAddPrototype(graylib::LibModel* model, const std::vector<int>& values, uint16_t code, int16_t bias,
                      uint32_t mask) {
    // Appends exactly m values, dropping any surplus, so that prototypes stays a flat array of
    // rows of m, in step with codes, biases and masks.
    for (int i = 0; i < model->m; ++i)
        model->prototypes.push_back(static_cast<int8_t>(i < static_cast<int>(values.size()) ? values[i] : 0));
    model->codes.push_back(code);
    model->biases.push_back(bias);
    model->masks.push_back(mask);
}

void GrayAddCentre(graylib::LibModel* model, const std::vector<int>& values) {
    for (int i = 0; i < model->m; ++i)
        model->centres.push_back(static_cast<int8_t>(i < static_cast<int>(values.size()) ? values[i] : 0));
}

GrayLoadedEngine::GrayLoadedEngine(std::vector<uint8_t> bytes)
    : m_bytes(std::move(bytes)), m_state(new GrayEngineState()) {
    m_rc = GrayEngineInit(kGrayEngineStateSize, m_bytes.data(), static_cast<uint32_t>(m_bytes.size()),
                          m_state.get());
}

void GrayLoadedEngine::Classify(const std::vector<int>& raw, std::vector<uint16_t>* codes,
                                std::vector<uint16_t>* dists) {
    GrayEngineState* st = m_state.get();
    for (int i = 0; i < st->l; ++i)
        st->work[i] = static_cast<int16_t>(i < static_cast<int>(raw.size()) ? raw[i] : 0);
    // Sized to the maximum first because the engine gets only a raw pointer, then cut to the count
    // it found.
    codes->assign(kGrayMaxCandidates, 0);
    GrayEngineClassify(codes->data(), st);
    codes->resize(st->candidateCount);
    dists->assign(st->candDist, st->candDist + st->candidateCount);
}

}  // namespace pxtest
