/*
 * Writes a minimal PDF as text, each page with at most one filled rectangle, and builds the
 * cross-reference table from byte offsets recorded on the way.
 */
#include "support/ImageFilesPdf.h"

#include <cstdio>

namespace pxtest {

std::string PdfBytes(const std::vector<PdfPage>& pages) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    // Objects are numbered by call order, so the catalog must come first and the page tree second.
    // Page i then gets object 3 + 2i and its content 4 + 2i, numbers that are written before those
    // objects exist.
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const size_t n = pages.size();
    std::string kids;
    for (size_t i = 0; i < n; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    char buf[256];
    for (size_t i = 0; i < n; ++i) {
        const PdfPage& p = pages[i];
        std::snprintf(buf, sizeof(buf), "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] /Rotate %d /Contents %zu 0 R "
                      "/Resources << >> >>", p.width, p.height, p.rotate, 4 + 2 * i);
        object(buf);
        std::string content;
        if (p.w > 0 && p.h > 0) {
            std::snprintf(buf, sizeof(buf), "0 g %g %g %g %g re f\n", p.x, p.y, p.w, p.h);
            content = buf;
        }
        object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        // A cross-reference entry must be exactly 20 bytes, hence the ten fixed digits and the
        // space before the newline.
        std::snprintf(buf, sizeof(buf), "%010zu 00000 n \n", off);
        pdf += buf;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace pxtest
