// The blocks of committed files that are made from the parameter table: the
// parameter tables of README.md, docs/parameters.md and docs/video-hosts.md
// (the frei0r filter's), Kdenlive's
// description of the frei0r filter and Shotcut's numbers for it. Each block
// stands between two marker lines, "parameters:begin" and "parameters:end",
// inside a comment of the file's own language.
#pragma once

#include <optional>
#include <string>

namespace declared_blocks {

// The block each kind of file gets, without its marker lines.
std::string ReadmeTable();        // README.md: name, default, unit, what it does
std::string DeclarationsTable();  // docs/parameters.md: index, id, type, ranges, items
std::string Frei0rTable();        // docs/video-hosts.md: the filter's values and mapping
std::string KdenliveParameters();
std::string ShotcutKeyframes();  // meta.qml
std::string ShotcutControls();   // ui.qml

// `text` with the lines between its marker lines replaced by `block`, or
// none when the markers are missing or out of order.
std::optional<std::string> WithBlock(const std::string& text, const std::string& block);

}  // namespace declared_blocks
