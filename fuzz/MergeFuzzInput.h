#pragma once
// Cards and merge rules spelled from fuzz bytes, read from the front: texts
// from an alphabet of the marks, digits and names the rules look for, with
// any 16-bit code now and then. The seed writer spells its inputs with the
// same alphabet.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace pxfuzz {

inline const std::wstring& MergeAlphabet() {
    static const std::wstring kAlphabet =
        L"0123456789-X$:#/ .,ABCLFVWDSZ<>年月日至长期有效限省市区县盟自治州河北石家庄安正定保竞秀男女小型轿车";
    return kAlphabet;
}

class MergeBytes {
public:
    MergeBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    int Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int Signed() { return static_cast<int8_t>(Byte()); }
    // A length byte, then one alphabet pick per character; 0xFF picks the
    // code of the next two bytes.
    std::wstring Text(size_t most) {
        const size_t n = static_cast<size_t>(Byte()) % (most + 1);
        std::wstring s;
        const std::wstring& abc = MergeAlphabet();
        for (size_t i = 0; i < n && More(); ++i) {
            const int pick = Byte();
            if (pick == 0xFF) {
                const int hi = Byte();
                s += static_cast<wchar_t>((hi << 8) | Byte());
            } else {
                s += abc[static_cast<size_t>(pick) % abc.size()];
            }
        }
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The bytes that spell `text` for MergeBytes::Text.
inline std::string SpellMergeText(const std::wstring& text) {
    std::string out(1, static_cast<char>(text.size()));
    for (wchar_t c : text) {
        const size_t at = MergeAlphabet().find(c);
        if (at != std::wstring::npos) {
            out += static_cast<char>(at);
        } else {
            out += '\xFF';
            out += static_cast<char>((c >> 8) & 0xFF);
            out += static_cast<char>(c & 0xFF);
        }
    }
    return out;
}

// A word list as the merge dictionaries store it: byte-order mark, UTF-16LE
// units, every line ended by CR LF.
inline std::string MergeDictBytes(const std::vector<std::wstring>& lines) {
    std::string out("\xFF\xFE", 2);
    auto unit = [&out](unsigned u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (const std::wstring& line : lines) {
        for (wchar_t c : line) unit(static_cast<unsigned>(c) & 0xFFFF);
        unit(0x0D);
        unit(0x0A);
    }
    return out;
}

}  // namespace pxfuzz
