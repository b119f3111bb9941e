/*
 * Declares a class with one method that takes and returns nothing.
 */
#pragma once

namespace libPelvarodinex {

class CPostProcess {
public:
    void FreeDicData();
};

}  // namespace libPelvarodinex
