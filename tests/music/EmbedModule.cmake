# cmake -DINPUT=module.fc -DOUTPUT=file.cpp -P EmbedModule.cmake
# Writes the module's bytes as the definition of ModuleImage / ModuleImageSize.
file(READ "${INPUT}" _hex HEX)
string(LENGTH "${_hex}" _digits)
math(EXPR _size "${_digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " _bytes "${_bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from the assembled built-in music; do not edit.\n"
  "#include \"assets/Assets.h\"\n\n"
  "extern const uint8_t ModuleImage[] = {\n    ${_bytes}\n};\n"
  "extern const size_t ModuleImageSize = ${_size};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
