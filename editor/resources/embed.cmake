# Writes files into a C++ header as byte arrays, so that window tables can point at them:
#   cmake -DOUTPUT=<header> -DNAMES=<name,...> -DFILES=<file,...> -P embed.cmake
# Each file becomes `inline constexpr unsigned char <name>[]`.
string(REPLACE "," ";" NAMES "${NAMES}")
string(REPLACE "," ";" FILES "${FILES}")
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
set(text "// Generated from editor/resources by embed.cmake.\n#pragma once\n\nnamespace zanvo::editor::pictures {\n")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Sixteen bytes a line.
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND text "\ninline constexpr unsigned char ${name}[] = {\n    ${bytes}\n};\n")
endforeach()
string(APPEND text "\n}  // namespace zanvo::editor::pictures\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
