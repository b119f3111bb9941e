/*
 * Hands out one zero-initialised static array that all callers share.
 */
#include "lines/core/LinesState.h"

namespace pxlines {

double* InverseTable() {
    static double table[kInverseTableSize];
    return table;
}

}  // namespace pxlines
