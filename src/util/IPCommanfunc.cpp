/*
 * Prints integers in decimal through the shared narrow and wide printers.
 */
#include "util/IPCommanfunc.h"

int CIPCommanfunc::my_itoa(int value, char* out) {
    return CCommanfuncIDCard::my_itoa(value, out, 10);
}

int CIPCommanfunc::my_itoa(int value, wchar_t* out) {
    return CCommanfuncIDCard::my_itows(value, out, 10);
}
