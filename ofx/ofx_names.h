// The strings of the OpenFX standard this plug-in and its test host use:
// suite names, actions, property names and their values. Several properties
// are spelled differently from what their purpose suggests (the
// premultiplied value, the multiple-depths property); these are the strings
// hosts compare against.
#pragma once

namespace ofx_name {

// Suites and the plug-in kind.
inline constexpr char kPropertySuite[] = "OfxPropertySuite";
// The render gets its images and the source's region of definition through this suite, and asks it
// whether the host wants to abort.
inline constexpr char kImageEffectSuite[] = "OfxImageEffectSuite";
inline constexpr char kParameterSuite[] = "OfxParameterSuite";
inline constexpr char kMemorySuite[] = "OfxMemorySuite";
inline constexpr char kMultiThreadSuite[] = "OfxMultiThreadSuite";
inline constexpr char kMessageSuite[] = "OfxMessageSuite";
inline constexpr char kImageEffectPluginApi[] = "OfxImageEffectPluginAPI";
// Goes into the plug-in record beside the API string. It is the version of the API that the host
// must support, not the version of this plug-in.
inline constexpr int kImageEffectPluginApiVersion = 1;

// Actions.
inline constexpr char kActionLoad[] = "OfxActionLoad";
// Load and unload are matched before the check for a loaded effect: load is what creates it, and
// unload succeeds even when there is none.
inline constexpr char kActionUnload[] = "OfxActionUnload";
inline constexpr char kActionDescribe[] = "OfxActionDescribe";
inline constexpr char kActionCreateInstance[] = "OfxActionCreateInstance";
inline constexpr char kActionDestroyInstance[] = "OfxActionDestroyInstance";
inline constexpr char kActionPurgeCaches[] = "OfxActionPurgeCaches";
// From here on the actions belong to image effects and their values say so. The ones above are
// common to OpenFX plug-ins of other kinds and have the shorter prefix.
inline constexpr char kActionDescribeInContext[] = "OfxImageEffectActionDescribeInContext";
inline constexpr char kActionGetRegionOfDefinition[] = "OfxImageEffectActionGetRegionOfDefinition";
inline constexpr char kActionGetRegionsOfInterest[] = "OfxImageEffectActionGetRegionsOfInterest";
inline constexpr char kActionGetClipPreferences[] = "OfxImageEffectActionGetClipPreferences";
// The entry point has no branch for this one. With an effect loaded it falls through to
// kReplyDefault, and the host renders as usual.
inline constexpr char kActionIsIdentity[] = "OfxImageEffectActionIsIdentity";
inline constexpr char kActionRender[] = "OfxImageEffectActionRender";

// General properties.
inline constexpr char kPropApiVersion[] = "OfxPropAPIVersion";
// Render reads one time from its arguments and uses it for the output image, the source image and
// the controls, so they belong to the same frame.
inline constexpr char kPropTime[] = "OfxPropTime";
inline constexpr char kPropName[] = "OfxPropName";
inline constexpr char kPropLabel[] = "OfxPropLabel";
inline constexpr char kPropPluginDescription[] = "OfxPropPluginDescription";
inline constexpr char kPropInstanceData[] = "OfxPropInstanceData";
inline constexpr char kPropVersion[] = "OfxPropVersion";
inline constexpr char kPropVersionLabel[] = "OfxPropVersionLabel";

// Effect descriptor properties.
inline constexpr char kGrouping[] = "OfxImageEffectPluginPropGrouping";
inline constexpr char kSupportedContexts[] = "OfxImageEffectPropSupportedContexts";
inline constexpr char kSupportedPixelDepths[] = "OfxImageEffectPropSupportedPixelDepths";
inline constexpr char kSupportedComponents[] = "OfxImageEffectPropSupportedComponents";
// Tells the host whether clips may differ in depth. The render refuses a source image whose depth
// is not the output's.
inline constexpr char kSupportsMultipleClipDepths[] = "OfxImageEffectPropMultipleClipDepths";
inline constexpr char kSupportsMultiResolution[] = "OfxImageEffectPropSupportsMultiResolution";
// With tiles a render window may be smaller than the frame. A window that does not cover the whole
// layer takes the smart render instead of the plain one.
inline constexpr char kSupportsTiles[] = "OfxImageEffectPropSupportsTiles";
inline constexpr char kTemporalClipAccess[] = "OfxImageEffectPropTemporalClipAccess";
inline constexpr char kRenderThreadSafety[] = "OfxImageEffectPluginRenderThreadSafety";
// A value of the property above: the host may run several renders on one instance at once. Each
// render therefore takes its worlds out of the instance under a mutex.
inline constexpr char kRenderFullySafe[] = "OfxImageEffectRenderFullySafe";
inline constexpr char kHostFrameThreading[] = "OfxImageEffectPluginPropHostFrameThreading";
inline constexpr char kSingleInstance[] = "OfxImageEffectPluginPropSingleInstance";

// Contexts.
inline constexpr char kContext[] = "OfxImageEffectPropContext";
inline constexpr char kContextFilter[] = "OfxImageEffectContextFilter";
inline constexpr char kContextGeneral[] = "OfxImageEffectContextGeneral";

// Clips and images.
inline constexpr char kOutputClip[] = "Output";
inline constexpr char kSourceClip[] = "Source";
inline constexpr char kClipOptional[] = "OfxImageClipPropOptional";
inline constexpr char kClipConnected[] = "OfxImageClipPropConnected";
// The depth one clip or image really has, whereas the supported depths on the descriptor are a
// list of what the host may choose from.
inline constexpr char kPixelDepth[] = "OfxImageEffectPropPixelDepth";
inline constexpr char kComponents[] = "OfxImageEffectPropComponents";
inline constexpr char kPreMultiplication[] = "OfxImageEffectPropPreMultiplication";
inline constexpr char kBitDepthByte[] = "OfxBitDepthByte";
inline constexpr char kBitDepthShort[] = "OfxBitDepthShort";
inline constexpr char kBitDepthFloat[] = "OfxBitDepthFloat";
inline constexpr char kComponentRgba[] = "OfxImageComponentRGBA";
// ViewOf compares with the premultiplied value alone, so an opaque image is handled as straight
// alpha.
inline constexpr char kImageOpaque[] = "OfxImageOpaque";
inline constexpr char kImagePreMultiplied[] = "OfxImageAlphaPremultiplied";
inline constexpr char kImageUnPreMultiplied[] = "OfxImageAlphaUnPremultiplied";
// Points at the first pixel of row y1 of the bounds. With y1 = 10 and 400 bytes a row, row 12
// starts 800 bytes further on.
inline constexpr char kImageData[] = "OfxImagePropData";
// Four integers in the order x1, y1, x2, y2, with the upper edges excluded: x from 10 to 110 is
// 100 pixels.
inline constexpr char kImageBounds[] = "OfxImagePropBounds";
// Signed, as rows may run backwards in memory. ViewOf therefore compares its magnitude with the
// width: 100 RGBA byte pixels need at least 400 bytes.
inline constexpr char kImageRowBytes[] = "OfxImagePropRowBytes";
inline constexpr char kPixelAspectRatio[] = "OfxImagePropPixelAspectRatio";
// Two doubles, x then y. The render starts from 1.0 for both, so a host that gives none gets full
// size.
inline constexpr char kRenderScale[] = "OfxImageEffectPropRenderScale";
// Four integers in pixels, in the same coordinates as the image bounds. There is no fallback: the
// render fails without them.
inline constexpr char kRenderWindow[] = "OfxImageEffectPropRenderWindow";
inline constexpr char kRegionOfDefinition[] = "OfxImageEffectPropRegionOfDefinition";
inline constexpr char kProjectExtent[] = "OfxImageEffectPropProjectExtent";
inline constexpr char kFrameRate[] = "OfxImageEffectPropFrameRate";
// Clip preferences and regions of interest: the clip's name follows.
inline constexpr char kRegionOfInterestPrefix[] = "OfxImageClipPropRoI_";
// The underscore belongs to the prefix, so the name is appended as it is: the source clip gives
// OfxImageClipPropDepth_Source.
inline constexpr char kClipDepthPrefix[] = "OfxImageClipPropDepth_";
inline constexpr char kClipComponentsPrefix[] = "OfxImageClipPropComponents_";

// Parameters.
inline constexpr char kParamTypeDouble[] = "OfxParamTypeDouble";
// Values are read through a variadic call, so the pointers passed must match the type: two doubles
// here, one int for a choice, one double for a plain number.
inline constexpr char kParamTypeDouble2D[] = "OfxParamTypeDouble2D";
inline constexpr char kParamTypeChoice[] = "OfxParamTypeChoice";
// A group has no value of its own, so ReadControls skips it.
inline constexpr char kParamTypeGroup[] = "OfxParamTypeGroup";
inline constexpr char kParamPropType[] = "OfxParamPropType";
inline constexpr char kParamPropScriptName[] = "OfxParamPropScriptName";
inline constexpr char kParamPropHint[] = "OfxParamPropHint";
inline constexpr char kParamPropDefault[] = "OfxParamPropDefault";
inline constexpr char kParamPropMin[] = "OfxParamPropMin";
inline constexpr char kParamPropMax[] = "OfxParamPropMax";
// The display limits set the range of the slider, while the minimum and maximum above bound the
// value itself.
inline constexpr char kParamPropDisplayMin[] = "OfxParamPropDisplayMin";
inline constexpr char kParamPropDisplayMax[] = "OfxParamPropDisplayMax";
inline constexpr char kParamPropDigits[] = "OfxParamPropDigits";
inline constexpr char kParamPropIncrement[] = "OfxParamPropIncrement";
inline constexpr char kParamPropAnimates[] = "OfxParamPropAnimates";
inline constexpr char kParamPropParent[] = "OfxParamPropParent";
inline constexpr char kParamPropGroupOpen[] = "OfxParamPropGroupOpen";
// One string for each option, set by index. The value of the choice is that index, counted from 0,
// so reordering options changes what saved projects mean.
inline constexpr char kParamPropChoiceOption[] = "OfxParamPropChoiceOption";
inline constexpr char kParamPropDoubleType[] = "OfxParamPropDoubleType";
inline constexpr char kParamDoubleTypePlain[] = "OfxParamDoubleTypePlain";
inline constexpr char kParamDoubleTypeAngle[] = "OfxParamDoubleTypeAngle";
inline constexpr char kParamDoubleTypeXYAbsolute[] = "OfxParamDoubleTypeXYAbsolute";
inline constexpr char kParamPropDefaultCoordinateSystem[] = "OfxParamPropDefaultCoordinateSystem";
// Defaults given this way are fractions of the project's size, so 0.5, 0.5 is its centre whatever
// the resolution.
inline constexpr char kParamCoordinatesNormalised[] = "OfxParamCoordinatesNormalised";

// Message types.
inline constexpr char kMessageError[] = "OfxMessageError";

}  // namespace ofx_name
