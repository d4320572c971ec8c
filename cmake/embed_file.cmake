# cmake -DIN=file -DOUT=file.cpp -DSYM=name -DNS=namespace -DHEADER=h -P embed_file.cmake
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}" "#include \"${HEADER}\"\nnamespace ${NS} {\nnamespace {\nconst unsigned char ${SYM}_data[${size} + 1] = {\n${bytes}0x00};\n}\nconst std::string_view ${SYM}{reinterpret_cast<const char*>(${SYM}_data), ${size}};\n}\n")
