// Checks, or with --write rewrites, the blocks of committed files that are
// made from the parameter table:
//   declared_blocks SOURCE_DIR            exit 1 naming each file out of date
//   declared_blocks --write SOURCE_DIR    rewrite them
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "blocks.h"

namespace {

// Pairs a committed file with the function that makes its block; main calls that function anew for
// each file and splices the result into the file's text.
struct BlockFile {
  const char* path;  // in the source tree
  std::string (*block)();
};

const BlockFile kFiles[] = {
    {"README.md", declared_blocks::ReadmeTable},
    {"docs/parameters.md", declared_blocks::DeclarationsTable},
    {"docs/video-hosts.md", declared_blocks::Frei0rTable},
    {"frei0r/kdenlive/frei0r_prismdrifter.xml", declared_blocks::KdenliveParameters},
    {"frei0r/shotcut/prismdrifter/meta.qml", declared_blocks::ShotcutKeyframes},
    {"frei0r/shotcut/prismdrifter/ui.qml", declared_blocks::ShotcutControls},
};

bool ReadFile(const std::string& path, std::string& text) {
  // Binary, as in WriteFile, so that line endings pass through untranslated and main compares the
  // exact bytes.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  // Reading through rdbuf leaves the state of `in` alone, so this mainly reports a failed open; an
  // empty file passes here and is turned away by main's text.empty().
  return in.good() || in.eof();
}

bool WriteFile(const std::string& path, const std::string& text) {
  // The text goes to a sibling file first and is renamed over the target only once complete, so a
  // failed write leaves the committed file as it was.
  const std::string partial = path + ".partial";
  std::ofstream out(partial, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the last buffered bytes, so it must come before good() for a full disk to
  // show.
  out.close();
  return out.good() && std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool write = argc == 3 && std::strcmp(argv[1], "--write") == 0;
  if (argc != 2 && !write) {
    std::fprintf(stderr, "usage: declared_blocks [--write] SOURCE_DIR\n");
    return 2;
  }
  // The directory is the last argument in both forms: argv[1] of two, argv[2] of three.
  const std::string source = argv[argc - 1];
  int result = 0;
  for (const BlockFile& file : kFiles) {
    const std::string path = source + "/" + file.path;
    std::string text;
    if (!ReadFile(path, text) || text.empty()) {
      std::fprintf(stderr, "declared_blocks: cannot read %s\n", path.c_str());
      return 2;
    }
    const std::optional<std::string> made = declared_blocks::WithBlock(text, file.block());
    if (!made) {
      std::fprintf(stderr,
                   "declared_blocks: %s needs one pair of marker lines, parameters:begin and "
                   "then parameters:end\n",
                   path.c_str());
      // Stops at once, unlike a stale block; with --write, files earlier in kFiles stay rewritten.
      return 2;
    }
    // Files already up to date are not touched, even with --write.
    if (*made == text) continue;
    if (write) {
      if (!WriteFile(path, *made)) {
        std::fprintf(stderr, "declared_blocks: cannot write %s\n", path.c_str());
        return 2;
      }
      std::printf("rewrote %s\n", file.path);
    } else {
      std::fprintf(stderr,
                   "%s: the block between parameters:begin and parameters:end is not what the "
                   "parameter table gives; run declared_blocks --write SOURCE_DIR and commit it\n",
                   file.path);
      // No return here, so one check names every stale file; with --write the result stays 0.
      result = 1;
    }
  }
  return result;
}
