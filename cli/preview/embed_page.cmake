# Writes the page as a byte array into a C++ source: cmake -DIN=... -DOUT=... -P embed_page.cmake
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUT} "// Made by embed_page.cmake from preview.html.\n#include \"preview/page_asset.h\"\n\nnamespace prismdrifter {\nnamespace {\nconst char kPage[] = {${bytes}};\n}  // namespace\n\nstd::string_view PreviewPage() { return std::string_view(kPage, sizeof(kPage)); }\n\n}  // namespace prismdrifter\n")
