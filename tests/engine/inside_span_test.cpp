// The inside span on rows whose range of columns is degenerate: a tiny
// coefficient puts the real-valued range near 1e40, beyond any integer.
#include "engine/fast/rows/inside_span.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct DegenerateRow {
  const char* what;
  AffineRow row;
};

// m00 1e-40 puts the columns the x axis keeps near 5e40; a row axis that
// keeps no column (m10 = 0, its coordinate outside) or an empty area must
// still give no span, with no conversion of such a column to an integer.
const DegenerateRow kRows[] = {
    {"no readable columns, row axis outside",
     {1.08222e-40, 0.0, -5.89062, -0.0, 1.77721e-31, -19.8311, 0.0, -1.0, 0.0, -1.0}},
    {"columns kept far away, row axis outside",
     {1e-40, 0.0, -5.0, 0.0, 0.0, -20.0, 0.0, 30.0, 0.0, 30.0}},
    {"columns kept far away, row axis inside",
     {1e-40, 0.0, -5.0, 0.0, 0.0, 4.0, 0.0, 30.0, 0.0, 30.0}},
    {"negative tiny coefficient", {-1e-40, 0.0, 5.0, 0.0, 0.0, -20.0, 0.0, 30.0, 0.0, 30.0}},
};

TEST(InsideSpan, ColumnsBeyondAnyIntegerGiveNoSpan) {
  for (const DegenerateRow& c : kRows) {
    for (const int64_t first : {int64_t{0}, int64_t{1642193377}, int64_t{-2000000000}}) {
      const int64_t end = first + 7;
      const InsideSpan span = InsideColumns(c.row, first, end);
      EXPECT_GE(span.first, span.end) << c.what << ", from column " << first;
      for (int64_t x = first; x < end; ++x) EXPECT_FALSE(FourTapsInside(c.row, x)) << c.what;
    }
  }
}

}  // namespace
