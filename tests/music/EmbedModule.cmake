# cmake -DINPUT=module.fc -DOUTPUT=file.cpp -P EmbedModule.cmake
# Writes the module's bytes as the array behind MusicModule() / MusicModuleSize().
file(READ "${INPUT}" _hex HEX)
string(LENGTH "${_hex}" _digits)
math(EXPR _size "${_digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " _bytes "${_bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from the assembled music; do not edit.\n"
  "#include \"music/MusicModule.h\"\n\n"
  "namespace {\nconst uint8_t moduleBytes[] = {\n    ${_bytes}\n};\n}  // namespace\n\n"
  "const uint8_t* MusicModule() { return moduleBytes; }\n"
  "size_t MusicModuleSize() { return ${_size}; }\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
