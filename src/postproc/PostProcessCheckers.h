/*
 * Defines the struct behind CPostProcess::m_checkers, so the same checker objects serve field
 * after field and keep what they have loaded. The dispatch by type code, the document-name query
 * and the release of the word lists all reach them through that pointer.
 */
#pragma once
// The post-processor's lasting checkers; only its own sources see them.
#include "postproc/DrivingLicenseName.h"
#include "postproc/IDNumber.h"
#include "postproc/MRZ.h"
#include "postproc/NameCH.h"
#include "postproc/address/Address.h"
#include "postproc/address/AddressOfJapan.h"
#include "postproc/address/AraAddress.h"
#include "postproc/vehicle/PlateNo.h"
#include "postproc/vehicle/VINProcessor.h"
#include "postproc/PostProcess.h"
#include "postproc/WordListMatchers.h"
#include "postproc/merge/OutputOptimization.h"

namespace libPelvarodinex {

struct CPostProcess::Checkers {
    CAddress address;
    CAddressOfJapan addressOfJapan;
    CIDNumber idNumber;
    CNation nation;
    CMRZ mrz;
    CNameCH nameCH;
    CBirthIssuePlace birthIssuePlace;
    CBrandModel brandModel;
    CPlateNo plateNo;
    CIssueAuthority issueAuthority;
    COutputOptimizationProcess mergeRules;
    // Holds its tables per object, unlike the class-wide word lists.
    CCountryCodeProcessor countryCodes;
    hk_id_number_verify hkIDNumber;
    CAraAddress araAddress;
};

}  // namespace libPelvarodinex
