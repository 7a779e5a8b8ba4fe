#include "DialogTemplate.h"

#include <cstring>

namespace {

// Appends to a byte buffer with the alignment the template format asks for.
class Writer {
public:
    void Word(WORD value) { Raw(&value, sizeof value); }
    void Dword(DWORD value) { Raw(&value, sizeof value); }
    void Short(short value) { Raw(&value, sizeof value); }
    void Byte(BYTE value) { Raw(&value, sizeof value); }
    void Text(const std::wstring &text) { Raw(text.c_str(), (text.size() + 1) * sizeof(wchar_t)); }
    void AlignTo(std::size_t boundary)
    {
        while (m_bytes.size() % boundary)
            m_bytes.push_back(0);
    }
    const std::vector<unsigned char> &Bytes() const { return m_bytes; }

private:
    void Raw(const void *data, std::size_t size)
    {
        const auto *bytes = static_cast<const unsigned char *>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    std::vector<unsigned char> m_bytes;
};

} // namespace

DialogTemplate::DialogTemplate(DWORD style, DWORD exStyle, short width, short height, std::wstring fontFace,
                               WORD pointSize)
    : m_style(style | DS_SETFONT), m_exStyle(exStyle), m_width(width), m_height(height),
      m_fontFace(std::move(fontFace)), m_pointSize(pointSize)
{
}

const DLGTEMPLATE *DialogTemplate::Get()
{
    Writer out;
    out.Word(1);      // dlgVer
    out.Word(0xFFFF); // signature: the extended form
    out.Dword(0);     // helpID
    out.Dword(m_exStyle);
    out.Dword(m_style);
    out.Word(static_cast<WORD>(m_items.size()));
    out.Short(0); // x, y: placed by the dialog itself
    out.Short(0);
    out.Short(m_width);
    out.Short(m_height);
    out.Word(0);   // no menu
    out.Word(0);   // the dialog class
    out.Text(L""); // no title
    out.Word(m_pointSize);
    out.Word(FW_NORMAL);
    out.Byte(FALSE); // italic
    out.Byte(DEFAULT_CHARSET);
    out.Text(m_fontFace);

    for (const Item &item : m_items) {
        out.AlignTo(sizeof(DWORD));
        out.Dword(0); // helpID
        out.Dword(item.exStyle);
        out.Dword(item.style | WS_CHILD | WS_VISIBLE);
        out.Short(item.x);
        out.Short(item.y);
        out.Short(item.width);
        out.Short(item.height);
        out.Dword(static_cast<DWORD>(item.id));
        if (item.className.empty()) {
            out.Word(0xFFFF);
            out.Word(static_cast<WORD>(item.classAtom));
        } else {
            out.Text(item.className);
        }
        out.Text(item.text);
        out.Word(0); // no creation data
    }

    m_bytes.assign((out.Bytes().size() + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    std::memcpy(m_bytes.data(), out.Bytes().data(), out.Bytes().size());
    return reinterpret_cast<const DLGTEMPLATE *>(m_bytes.data());
}
