#pragma once
// Arabic-script addresses re-read on the line image kept in the template:
// runs of Arabic-Indic digits character by character, other runs as lines.
#include "stdstr/StdStr.h"
#include "template/files/IDCardTemplate.h"
#include "template/records/OutPutResult.h"

namespace libPelvarodinex {

class CAraAddress {
public:
    CAraAddress() {}
    // Frees every loaded recogniser of the kernel (process-wide) once this
    // checker has loaded them; not during the process's exit.
    ~CAraAddress();
    CAraAddress(const CAraAddress&) = delete;
    CAraAddress& operator=(const CAraAddress&) = delete;

    void CheckAraAddress(CIDCardTemplate& tmpl, COutPutResult& field, CStdStr<wchar_t> directory);

private:
    bool m_bLoaded = false;
};

}  // namespace libPelvarodinex
