// Which colour conversions a render runs: the input's space (as asked, as the
// file says, or as its format's convention has it), the working space and
// the space written, and the image library's transforms between them.
#pragma once

#include <OpenImageIO/color.h>

#include <string>

#include "images/colour_request.h"
#include "images/image_metadata.h"

namespace prismdrifter {

// The request with every name as the image library spells it ("LINEAR"
// becomes "linear"). Throws UsageError naming a value that is no colour space
// of the library's configuration, with the names it has.
ColourRequest CheckColourRequest(const ColourRequest& request);

// Where the pixels of one picture are on the way in, through the render and
// out. A name is empty where the space is not known.
struct ColourPlan {
  std::string input;
  std::string working;
  std::string output;
  bool ConvertsIn() const { return working != input; }
  bool ConvertsOut() const { return output != working; }
};

// The plan for a picture read from a file of OpenImageIO format
// `inputFormat` tagged `fileTag` (its oiio:ColorSpace, may be empty), written
// as `outputFormat` (empty: not known yet, only the way in is planned). The
// test pattern has no file and counts as an sRGB one (`testPattern`).
// OpenEXR and HDR hold linear light by convention, PNG and JPEG sRGB; by
// default the output is converted only when the input is in its format's
// convention and the output format has a different one. Throws UsageError
// when a conversion is asked from an input whose space is not known.
ColourPlan PlanColour(const ColourRequest& request, const std::string& inputFormat,
                      const std::string& fileTag, const std::string& outputFormat,
                      bool testPattern);

// The transform between two known spaces of the plan.
OIIO::ColorProcessorHandle ColourTransform(const std::string& from, const std::string& to);

// Converts `pixels` rows of `width` red, green, blue floats in place.
void ConvertRgbRows(const OIIO::ColorProcessor& transform, float* rgb, int width, int rows);

// One line for -v and --stats: the conversions a picture of `source` (none:
// the test pattern) written to `target` goes through and whether its ICC
// profile was left out; empty when nothing is converted.
std::string ColourReportFor(const ColourRequest& request, const FileDescription* source,
                            const std::string& target);

}  // namespace prismdrifter
