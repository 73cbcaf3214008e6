/*
 * Settles which colour spaces an image passes through on its way in, through the effect and out,
 * and does the conversions. Names from the command line are first turned into the configuration's
 * own spelling; PlanColour then combines them with the file's tag and the formats' conventions.
 * ColourTransform makes a processor for a pair of spaces, and ConvertRgbRows applies one in place.
 * An empty space name stands for an unknown space and is an error only when a conversion is
 * needed.
 */
#include "images/colour_spaces.h"

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/errors.h"

namespace prismdrifter {
namespace {

// The library's configuration: $OCIO's when it names one, else its built-in
// transforms. Read once; the library keeps it safe for several threads.
const OIIO::ColorConfig& Config() {
  static const OIIO::ColorConfig config;
  return config;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  // The size test must come first, as std::equal would read past a shorter `b`.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
           return std::tolower(static_cast<unsigned char>(p)) ==
                  std::tolower(static_cast<unsigned char>(q));
         });
}

// The configuration's own name for `name`: itself, the same in another case,
// or the space a role of that name stands for.
std::optional<std::string> KnownSpace(const std::string& name) {
  // The strictest match wins: if the configuration held both "Raw" and "raw", asking for "raw"
  // would give the second even when the first is listed earlier. Roles come last, so a space's own
  // name beats a role.
  const std::vector<std::string> names = Config().getColorSpaceNames();
  for (const std::string& known : names)
    if (known == name) return known;
  for (const std::string& known : names)
    if (EqualIgnoringCase(known, name)) return known;
  const char* byRole = Config().getColorSpaceNameByRole(name);
  if (byRole && *byRole) return std::string(byRole);
  return std::nullopt;
}

std::string KnownNames() {
  std::string list;
  for (const std::string& name : Config().getColorSpaceNames())
    list += (list.empty() ? "" : ", ") + name;
  return list;
}

// The space a format's files hold by convention; empty for formats without one
// (TIFF holds either) or when the configuration has no such space.
std::string Convention(const std::string& format) {
  // Looked up through KnownSpace, so a role or another spelling will do and a missing space gives
  // an empty name.
  if (format == "openexr" || format == "hdr") return KnownSpace("linear").value_or("");
  if (format == "png" || format == "jpeg") return KnownSpace("sRGB").value_or("");
  return "";
}

std::optional<std::string> CheckedName(const char* option, const std::optional<std::string>& name,
                                       bool asWorkingAllowed) {
  if (!name) return std::nullopt;
  // Tested before the configuration, so the keyword wins over a space of the same name.
  if (asWorkingAllowed && EqualIgnoringCase(*name, kAsWorking)) return std::string(kAsWorking);
  if (std::optional<std::string> known = KnownSpace(*name)) return known;
  throw UsageError(std::string(option) + " takes one of the colour spaces " + KnownNames() +
                   (asWorkingAllowed ? std::string(", or ") + kAsWorking : std::string()) +
                   "; not '" + *name + "'");
}

}  // namespace

// Returns the names in the configuration's spelling, which PlanColour relies on: it compares
// spaces with plain ==, and "SRGB" would differ from "sRGB".
ColourRequest CheckColourRequest(const ColourRequest& request) {
  ColourRequest checked;
  checked.input = CheckedName("--input-colorspace", request.input, false);
  checked.working = CheckedName("--working-colorspace", request.working, false);
  checked.output = CheckedName("--output-colorspace", request.output, true);
  return checked;
}

// Settles input, working and output in that order, since each may fall back on an earlier one. An
// untagged PNG written to OpenEXR with no options gets sRGB for input and working and the linear
// space for output, so its one conversion is on the way out.
ColourPlan PlanColour(const ColourRequest& request, const std::string& inputFormat,
                      const std::string& fileTag, const std::string& outputFormat,
                      bool testPattern) {
  // A test pattern has no file to go by and is treated like an untagged PNG.
  const std::string inputConvention = testPattern ? Convention("png") : Convention(inputFormat);
  ColourPlan plan;
  if (request.input) {
    plan.input = *request.input;
  } else if (!fileTag.empty()) {
    // A tag the configuration lacks leaves the space unknown. The format's convention is not used
    // instead, because the file has named something else.
    plan.input = KnownSpace(fileTag).value_or("");
  } else {
    plan.input = inputConvention;
  }
  plan.working = request.working.value_or(plan.input);
  // This test comes first, so without an output format even a requested output space is passed
  // over.
  if (outputFormat.empty()) {
    plan.output = plan.working;
  } else if (request.output) {
    plan.output = *request.output == kAsWorking ? plan.working : *request.output;
  } else {
    // A file that follows its format's convention, written to a format with
    // another, is the one case where the spaces are beyond doubt.
    const std::string outputConvention = Convention(outputFormat);
    // Emptiness is tested because an unknown input would otherwise equal the empty convention of a
    // format such as TIFF.
    const bool followsConvention = !plan.input.empty() && plan.input == inputConvention;
    // In the other cases the output returns to the input's space, undoing a conversion to the
    // working space.
    plan.output = followsConvention && !outputConvention.empty() ? outputConvention : plan.input;
  }
  // Checked last, when it is known whether anything converts; pixels of unknown space may still
  // pass through unchanged.
  if (plan.input.empty() && (plan.ConvertsIn() || plan.ConvertsOut())) {
    throw UsageError("cannot convert the input's colours: its colour space is not known (" +
                     (fileTag.empty()
                          ? std::string("the file names none and its format has no convention")
                          : "the file names '" + fileTag + "', which the image library lacks") +
                     "); name it with --input-colorspace (" + KnownNames() + ")");
  }
  return plan;
}

OIIO::ColorProcessorHandle ColourTransform(const std::string& from, const std::string& to) {
  OIIO::ColorProcessorHandle transform = Config().createColorProcessor(from, to);
  if (!transform) {
    throw UsageError("the image library has no transform from colour space " + from + " to " + to);
  }
  return transform;
}

// `rgb` holds `width` * `rows` * 3 floats without padding. The ImageBuf wraps this memory instead
// of copying it, so converting the buffer into itself changes the caller's values. Alpha has no
// place in it.
void ConvertRgbRows(const OIIO::ColorProcessor& transform, float* rgb, int width, int rows) {
  OIIO::ImageBuf buffer(OIIO::ImageSpec(width, rows, 3, OIIO::TypeDesc::FLOAT), rgb);
  // One thread: the command already runs one conversion per reading or writing thread.
  if (!OIIO::ImageBufAlgo::colorconvert(buffer, buffer, &transform, false, {}, 1)) {
    throw UsageError("the colour conversion failed: " + buffer.geterror());
  }
}

namespace {

std::string ColourReport(const ColourPlan& plan, bool iccDropped) {
  if (!plan.ConvertsIn() && !plan.ConvertsOut()) return "";
  std::string report = "colour: ";
  if (plan.ConvertsIn()) report += plan.input + " -> " + plan.working + " on the way in";
  if (plan.ConvertsIn() && plan.ConvertsOut()) report += ", ";
  if (plan.ConvertsOut()) report += plan.working + " -> " + plan.output + " on the way out";
  if (iccDropped) report += "; the input's ICC profile left out, the pixels are no longer in it";
  return report;
}

// The OpenImageIO name of the format written to `target` (by its extension).
std::string OutputFormatName(const std::string& target) {
  std::unique_ptr<OIIO::ImageOutput> writer = OIIO::ImageOutput::create(target);
  if (!writer) {
    // Reading the error clears it, so it cannot turn up in a later message.
    OIIO::geterror();
    return "";
  }
  return writer->format_name();
}

}  // namespace

// A null `source` means a test pattern. The plan is made by PlanColour, so its UsageError can come
// from here too.
std::string ColourReportFor(const ColourRequest& request, const FileDescription* source,
                            const std::string& target) {
  const ColourPlan plan = PlanColour(request, source ? source->formatName : std::string(),
                                     source ? source->colourSpace : std::string(),
                                     OutputFormatName(target), source == nullptr);
  const bool converted = plan.ConvertsIn() || plan.ConvertsOut();
  // The profile describes the input's space, so it still fits when the pixels are converted to a
  // working space and back again.
  const bool iccDropped = source && converted && plan.output != plan.input &&
                          source->attributes.find("ICCProfile") != source->attributes.end();
  return ColourReport(plan, iccDropped);
}

}  // namespace prismdrifter
