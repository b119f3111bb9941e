#pragma once
// Puts elements built in code under a wrapper element and steps into it, so
// that a record reader finds them as the next siblings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/Markup.h"
#include "support/TemplateWriter.h"

namespace pxtest {

inline void OpenElements(CMarkup& xml, const std::vector<XmlElement>& elements) {
    XmlElement wrapper("doc");
    for (const XmlElement& e : elements) wrapper.Child(e);
    const std::string text = ToXml(wrapper);
    ASSERT_TRUE(xml.SetDocBytes(text.data(), text.size()));
    ASSERT_TRUE(xml.FindElem(L"doc"));
    ASSERT_TRUE(xml.IntoElem());
}

inline OCR_RESULT Char(wchar_t code) {
    OCR_RESULT r = {};
    r.wCode[0] = static_cast<uint16_t>(code);
    return r;
}

}  // namespace pxtest
