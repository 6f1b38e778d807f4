# Script mode: writes one .glsl file as the C++ string constant SYMBOL.
# The text is emitted as hex bytes so that every byte (leading newline, quotes,
# backslashes) survives exactly.
file(READ ${IN} bytes HEX)
string(LENGTH "${bytes}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${bytes}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " body "${body}")
file(WRITE ${HEADER} "// Generated from ${IN}; do not edit.\n#pragma once\n\nextern const char* const ${SYMBOL};\n")
file(WRITE ${SOURCE} "// Generated from ${IN}; do not edit.\n#include \"shaders/${NAME}.h\"\n\nnamespace {\nconst char kText[${size} + 1] = {\n    ${body}'\\0'};\n}\n\nconst char* const ${SYMBOL} = kText;\n")
