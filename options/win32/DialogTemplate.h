#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// An extended dialog template (DLGTEMPLATEEX with its DLGITEMTEMPLATEEX items) built in
// memory, so a dialog reaches any program that links the library, with no resource
// script of its own. Places and sizes are in dialog units of the template's font, so the
// dialog grows with the font and the screen's dpi.
class DialogTemplate {
public:
    // Predefined control classes, by their atoms.
    enum class Atom : WORD {
        Button = 0x0080,
        Edit = 0x0081,
        Static = 0x0082,
        ListBox = 0x0083,
        ScrollBar = 0x0084,
        ComboBox = 0x0085
    };

    struct Item {
        int id;
        std::wstring className; // a registered class; empty when classAtom is used
        Atom classAtom;
        std::wstring text;
        DWORD style;
        DWORD exStyle;
        short x, y, width, height;
    };

    DialogTemplate(DWORD style, DWORD exStyle, short width, short height, std::wstring fontFace, WORD pointSize);

    void Add(const Item &item) { m_items.push_back(item); }

    // The template's bytes, DWORD-aligned as DialogBoxIndirectParamW and
    // CreateDialogIndirectParamW want them; valid while this object lives and is unchanged.
    const DLGTEMPLATE *Get();

private:
    DWORD m_style;
    DWORD m_exStyle;
    short m_width;
    short m_height;
    std::wstring m_fontFace;
    WORD m_pointSize;
    std::vector<Item> m_items;
    std::vector<DWORD> m_bytes; // DWORDs keep the start aligned
};
