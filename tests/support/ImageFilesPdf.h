#pragma once
// PDF fixtures written as text.
#include <string>
#include <vector>

namespace pxtest {

struct PdfPage {
    double width = 612;  // points
    double height = 792;
    int rotate = 0;
    // A black rectangle in page space (points from the bottom-left corner);
    // none when w or h is 0.
    double x = 0, y = 0, w = 0, h = 0;
};

std::string PdfBytes(const std::vector<PdfPage>& pages);

}  // namespace pxtest
