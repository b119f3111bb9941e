#pragma once
// Scripted entries for the step call table: every image-processing entry
// and the automatic rotation answer from a script and log their calls. The
// installer restores the table it found when it goes out of scope.
#include <map>
#include <string>
#include <vector>

#include "image/core/RawImage.h"
#include "template/steps/AutoStepCalls.h"

namespace pxtest {

struct IPScript {
    // Answers per entry, used in order with the last repeated; an entry
    // without answers gives 0.
    std::map<std::string, std::vector<int>> answers;
    // Output values per entry and call (same rule); an entry without them
    // leaves its outputs as they are. Flags are 0 or 1, crop positions the
    // whole list.
    std::map<std::string, std::vector<std::vector<double>>> outputs;
    // Card images the corner finders hand back, per entry and call (same
    // rule); an entry without them leaves its list as it is.
    std::map<std::string, std::vector<std::vector<CRawImage>>> images;
    // "Name(arg,arg,...)" per call; pointers and images are not shown.
    std::vector<std::string> log;
    // The wide-text arguments of the calls that take them, "Name(text,...)"
    // (ASCII), in call order.
    std::vector<std::string> texts;

    // The logged calls of one entry, in order.
    std::vector<std::string> Calls(const std::string& name) const;
    // The position of the first call of the entry in the log, -1 for none.
    int IndexOf(const std::string& name) const;
};

class ScopedIPScript {
public:
    ScopedIPScript();
    ~ScopedIPScript();
    ScopedIPScript(const ScopedIPScript&) = delete;
    ScopedIPScript& operator=(const ScopedIPScript&) = delete;

    IPScript& script() { return m_script; }

private:
    IPScript m_script;
    libPelvarodinex::AutoStepCalls m_saved;
};

}  // namespace pxtest
