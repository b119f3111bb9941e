#pragma once
// Templates are only read: the write side does nothing and reports success.
#include <vector>

namespace libPelvarodinex {

class CIDCardTemplate;

int SaveIDCardTemplate(wchar_t* path, const std::vector<CIDCardTemplate>& templates);

}  // namespace libPelvarodinex
