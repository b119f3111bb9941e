// The engine's choice of the general classifier's model for the requested
// kinds.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/Process.h"
#include "engine/classify/MLClassifier.h"

namespace libPelvarodinex {

namespace {

// The first filter in list order that both reports type 3 and really is a CMLClassifier; a type 3
// filter of another class is passed over. The pointer is borrowed from the classifier's list.
CMLClassifier* FirstModelFilter(CClassifierLight& classifier) {
    for (CIDClassifierBase* filter : classifier.m_vecFilters)
        if (filter->GetType() == 3)
            if (auto* ml = dynamic_cast<CMLClassifier*>(filter)) return ml;
    return nullptr;
}

}  // namespace

int CProcess::SetSVMIDForCard() {
    CMLClassifier* ml = FirstModelFilter(m_GeneralClassifier);
    if (!ml) return 0;
    // Cleared before the match, so that a failed one leaves no model chosen instead of the model
    // of an earlier request.
    ml->m_nCardSVMID = -1;
    int svmID = -1;
    if (MatchSVMIDFromVecID(svmID) != 0) return -8;
    ml->m_nCardSVMID = svmID;
    m_bIDsNamedByKind = false;
    return 0;
}

int CProcess::MatchSVMIDFromVecID(int& svmID) {
    const CMLClassifier* ml = FirstModelFilter(m_GeneralClassifier);
    if (!ml) return 2;
    // Models with fewer classes first; equal counts keep the file's order.
    std::vector<const SVMClassfier*> models;
    std::set<int> known;
    for (const SVMClassfier& config : ml->m_vecSVMClassfier) {
        models.push_back(&config);
        for (const std::pair<int, int>& output : config.vecOutputClass) known.insert(output.first);
    }
    std::stable_sort(models.begin(), models.end(), [](const SVMClassfier* a, const SVMClassfier* b) {
        return a->vecOutputClass.size() < b->vecOutputClass.size();
    });
    // Kinds that no model outputs are dropped, so they cannot block a fit: with models {2, 3} and
    // {2, 3, 5}, a request for 2, 3 and 99 is judged as {2, 3}.
    std::vector<int> relevant;
    for (const CID& kind : m_vecRequestedKinds)
        if (known.count(kind.nMainID)) relevant.push_back(kind.nMainID);
    const std::set<int> relevantSet(relevant.begin(), relevant.end());
    for (const SVMClassfier* config : models) {
        std::set<int> outputs;
        for (const std::pair<int, int>& output : config->vecOutputClass) outputs.insert(output.first);
        // Mode 2 takes a model that covers the request, other modes one with exactly the same main
        // IDs. A request for 2 alone picks {2, 3} in mode 2 and nothing otherwise.
        const bool fits = m_nClassifierMode == 2
                              ? std::all_of(relevant.begin(), relevant.end(),
                                            [&outputs](int mainID) { return outputs.count(mainID) != 0; })
                              : outputs == relevantSet;
        if (fits) {
            svmID = config->SVMID;
            return 0;
        }
    }
    return 1;
}

}  // namespace libPelvarodinex
