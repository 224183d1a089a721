# Writes the source of kit::DefaultFont::bytes(): the bytes of INPUT as a C++ array in OUTPUT.
# Run as `cmake -DINPUT=... -DOUTPUT=... -P EmbedFont.cmake` at build time; needs nothing but CMake.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "The font file ${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keep the generated file readable in a debugger (CMake's regular
# expressions have no counted repetition, so the pattern is spelt out).
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT} by cmake/EmbedFont.cmake; do not edit.
#include \"kit/DefaultFont.hpp\"

namespace kit {

namespace {

constexpr std::uint8_t FONT_FILE[] = {
    ${bytes}
};

} // namespace

std::span<const std::uint8_t> DefaultFont::bytes() {
    return FONT_FILE;
}

} // namespace kit
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
