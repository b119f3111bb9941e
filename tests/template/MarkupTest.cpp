// The XML cursor: forward-only sibling search, stepping in and out, texts,
// and documents in the encodings a file may declare.
#include <iconv.h>

#include <gtest/gtest.h>

#include <string>

#include "markup/Markup.h"
#include "support/TemplateWriter.h"
#include "support/TestSupport.h"

namespace {

using pxtest::XmlElement;

bool Parse(CMarkup& xml, const std::string& text) { return xml.SetDocBytes(text.data(), text.size()); }

// Independent transcoding for the fixtures.
std::string Transcode(const std::string& utf8, const char* to) {
    // Failure to open the converter, like a failed conversion below, comes back as an empty
    // string, which callers have to check for.
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = &out[0];
    size_t outLeft = out.size();
    // iconv moves the pointers and counts outLeft down, so the bytes written are the buffer size
    // less what is left. The descriptor is closed before rc is looked at, which releases it on
    // both paths.
    const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return std::string();
    out.resize(out.size() - outLeft);
    return out;
}

// Two "a" siblings stand on either side of "b", and the n values differ, so n tells which element
// the cursor is on.
XmlElement Family() {
    return XmlElement("root")
        .Child(XmlElement("a").Attr("n", "1"))
        .Child(XmlElement("b").Attr("n", "2").Child(XmlElement("c").Attr("n", "3")).Child(XmlElement("d")))
        .Child(XmlElement("a").Attr("n", "4"));
}

TEST(MarkupCursor, MissKeepsPositionAndSearchesOnlyForward) {
    CMarkup xml;
    ASSERT_TRUE(Parse(xml, pxtest::ToXml(Family())));
    ASSERT_TRUE(xml.FindElem(L"root"));
    ASSERT_TRUE(xml.IntoElem());
    ASSERT_TRUE(xml.FindElem(L"b"));
    EXPECT_FALSE(xml.FindElem(L"zzz"));
    // Still at "b": the next "a" is the one after it.
    EXPECT_EQ(xml.GetAttrib(L"n"), L"2");
    ASSERT_TRUE(xml.FindElem(L"a"));
    EXPECT_EQ(xml.GetAttrib(L"n"), L"4");
    // Nothing before the main position is seen again.
    EXPECT_FALSE(xml.FindElem(L"b"));
    // Goes back before the first sibling of the current level, which makes the "a" with n = 1
    // reachable again.
    xml.ResetMainPos();
    ASSERT_TRUE(xml.FindElem(L"a"));
    EXPECT_EQ(xml.GetAttrib(L"n"), L"1");
}

TEST(MarkupCursor, IntoElemRestartsAndOutOfElemContinuesAfterTheElement) {
    CMarkup xml;
    ASSERT_TRUE(Parse(xml, pxtest::ToXml(Family())));
    ASSERT_TRUE(xml.FindElem(L"root"));
    xml.IntoElem();
    ASSERT_TRUE(xml.FindElem(L"b"));
    // The second pass finds "c" again only if IntoElem starts before the first child; resuming
    // after "d" would miss it. OutOfElem has to land on "b" each time, not behind it.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(xml.IntoElem());
        ASSERT_TRUE(xml.FindElem(L"c")) << pass;
        EXPECT_EQ(xml.GetAttrib(L"n"), L"3");
        ASSERT_TRUE(xml.FindElem(L"d"));
        ASSERT_TRUE(xml.OutOfElem());
        EXPECT_EQ(xml.GetAttrib(L"n"), L"2");
    }
    // Without a name the next sibling of any name matches, here the last "a".
    ASSERT_TRUE(xml.FindElem());
    EXPECT_EQ(xml.GetAttrib(L"n"), L"4");
    EXPECT_TRUE(xml.OutOfElem());
    // The call before left the children of the root; at document level there is nothing further to
    // leave.
    EXPECT_FALSE(xml.OutOfElem());
    // Into an element without children: nothing to find, and back out.
    CMarkup leaf;
    ASSERT_TRUE(Parse(leaf, "<r/>"));
    // IntoElem needs a current element, and none is chosen until FindElem succeeds.
    EXPECT_FALSE(leaf.IntoElem());
    ASSERT_TRUE(leaf.FindElem(L"r"));
    ASSERT_TRUE(leaf.IntoElem());
    EXPECT_FALSE(leaf.FindElem());
    EXPECT_TRUE(leaf.OutOfElem());
}

TEST(MarkupCursor, AttributesAndData) {
    CMarkup xml;
    XmlElement root("r");
    root.Attr("lt", "a<b&c\"'").Child(XmlElement("LIGHTTYPE").Text(" 2<"));
    const std::string text = pxtest::ToXml(root);
    // Checking the escaped form first proves that the parser really has entities to decode. The
    // leading blank in the text " 2<" must survive as well.
    EXPECT_NE(text.find("a&lt;b&amp;c&quot;&apos;"), std::string::npos);
    ASSERT_TRUE(Parse(xml, text));
    EXPECT_EQ(xml.GetAttrib(L"x"), L"");  // no main element yet
    ASSERT_TRUE(xml.FindElem(L"r"));
    EXPECT_EQ(xml.GetAttrib(L"lt"), L"a<b&c\"'");
    EXPECT_EQ(xml.GetAttrib(L"missing"), L"");
    xml.IntoElem();
    ASSERT_TRUE(xml.FindElem(L"LIGHTTYPE"));
    EXPECT_EQ(xml.GetData(), L" 2<");
    // Character references, and a wide document given as text.
    CMarkup wide;
    // Mixes a hexadecimal reference, a decimal one (65 is "A") and a literal character in one
    // value.
    ASSERT_TRUE(wide.SetDoc(L"<r v=\"&#x4E2D;&#65;\u6587\"/>"));
    ASSERT_TRUE(wide.FindElem(L"r"));
    EXPECT_EQ(wide.GetAttrib(L"v"), L"\u4E2DA\u6587");
}

class MarkupFiles : public pxtest::TempDirTest {};

TEST_F(MarkupFiles, SameTextsFromUtf8Utf16AndGb2312) {
    // "Resident identity card" in Chinese, and a name of a CJK element.
    const std::string name = "\xE5\xB1\x85\xE6\xB0\x91\xE8\xBA\xAB\xE4\xBB\xBD\xE8\xAF\x81";
    const std::wstring wideName = L"\u5C45\u6C11\u8EAB\u4EFD\u8BC1";
    XmlElement root("IDCARD");
    root.Child(XmlElement("CIDCardTemplate").Attr("chDocumentName", name).Attr("nMainDocumentID", 2));

    const std::string utf8 = pxtest::ToXml(root, "UTF-8");
    // Converting to UTF-16LE writes no byte order mark, so FF FE is put in front by hand.
    const std::string utf16 = "\xFF\xFE" + Transcode(pxtest::ToXml(root, "UTF-16"), "UTF-16LE");
    const std::string gb = Transcode(pxtest::ToXml(root, "GB2312"), "GB2312");
    const std::string bom8 = "\xEF\xBB\xBF" + pxtest::ToXml(root, "");
    ASSERT_FALSE(utf16.empty());
    ASSERT_FALSE(gb.empty());
    ASSERT_EQ(gb.find(name), std::string::npos);  // really another encoding

    // All four forms must give the same wide strings, although the five-character name takes 15
    // bytes in UTF-8 and 10 in GB2312.
    for (const std::string& bytes : {utf8, utf16, gb, bom8}) {
        CMarkup xml;
        ASSERT_TRUE(xml.Load(Write("doc.xml", bytes).c_str()));
        ASSERT_TRUE(xml.FindElem(L"IDCARD"));
        xml.IntoElem();
        ASSERT_TRUE(xml.FindElem(L"CIDCardTemplate"));
        EXPECT_EQ(xml.GetAttrib(L"chDocumentName"), wideName);
        EXPECT_EQ(xml.GetAttrib(L"nMainDocumentID"), L"2");
    }
}

TEST_F(MarkupFiles, SingleByteDocumentThatGrowsInUtf8) {
    // Every byte of the value doubles in UTF-8.
    const std::string value(300, '\xE9');
    // The 300 bytes of E9 become 600 bytes of C3 A9, so a buffer sized by the input length would
    // be too short. The value still has 300 characters.
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r v=\"" + value + "\"/>";
    CMarkup xml;
    ASSERT_TRUE(xml.Load(Write("latin1.xml", bytes).c_str()));
    ASSERT_TRUE(xml.FindElem(L"r"));
    EXPECT_EQ(xml.GetAttrib(L"v"), std::wstring(300, L'\u00E9'));
}

TEST_F(MarkupFiles, BrokenDocumentsFailToLoad) {
    const std::string good = pxtest::ToXml(Family());
    // In the bad UTF-8 case C3 opens a two-byte sequence that 28 cannot continue; in the GB2312
    // one B0 is a lead byte followed by the closing quote. The odd UTF-16 text holds zero bytes,
    // so its length of 9 is given explicitly, and it ends in half a code unit.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"text only", "no markup"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"NO-SUCH-CODE\"?><r/>"},
        {"bad UTF-8", "<r v=\"\xC3\x28\"/>"},
        {"bad GB2312", "<?xml version=\"1.0\" encoding=\"GB2312\"?><r v=\"\xB0\"/>"},
        {"odd UTF-16", std::string("\xFF\xFE<\0r\0/\0>", 9)},
        {"mismatched", "<a><b></a></b>"},
    };
    for (const auto& c : cases) {
        CMarkup xml;
        EXPECT_FALSE(xml.Load(Write("bad.xml", c.bytes).c_str())) << c.what;
        // A refused document must also leave nothing for the cursor to find.
        EXPECT_FALSE(xml.FindElem()) << c.what;
    }
    CMarkup xml;
    EXPECT_FALSE(xml.Load(dir.file("absent.xml").c_str()));
    EXPECT_FALSE(xml.Load(nullptr));
    // A failed load leaves no earlier document behind.
    ASSERT_TRUE(xml.Load(Write("ok.xml", good).c_str()));
    // An unclosed "<r>" fails after a good load on the same object, and "root" from that earlier
    // document must then be gone.
    EXPECT_FALSE(xml.Load(Write("bad.xml", "<r>").c_str()));
    EXPECT_FALSE(xml.FindElem(L"root"));
}

}  // namespace
