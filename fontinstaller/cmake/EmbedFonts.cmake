# Writes a C++ source that holds font files as byte arrays, so the installer carries
# them inside its executable and needs nothing beside it at run time.
# Called at build time as:
#   cmake -DOUTPUT=<file.cpp> -DFONTS=<path1>|<path2>|... -P EmbedFonts.cmake
# Each font keeps the file name it has in the package it came from.
if(NOT OUTPUT OR NOT FONTS)
    message(FATAL_ERROR "EmbedFonts: OUTPUT and FONTS are required")
endif()
string(REPLACE "|" ";" font_paths "${FONTS}")

set(arrays "")
set(rows "")
set(index 0)
foreach(path IN LISTS font_paths)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "EmbedFonts: font file not found: ${path}")
    endif()
    get_filename_component(name "${path}" NAME)
    file(READ "${path}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    if(hex_length EQUAL 0)
        message(FATAL_ERROR "EmbedFonts: font file is empty: ${path}")
    endif()
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "const unsigned char font${index}[${size}] = {${bytes}};\n")
    string(APPEND rows "    {\"${name}\", {font${index}, ${size}}},\n")
    math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated at build time from the installed font package; do not edit.
#include \"EmbeddedFonts.h\"

namespace {
${arrays}
const embeddedfonts::EmbeddedFont fonts[] = {
${rows}};
}

std::span<const embeddedfonts::EmbeddedFont> embeddedfonts::All()
{
    return fonts;
}
")
# Rewrite only on change, so an unchanged font does not force a rebuild.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${content}" @ONLY)
