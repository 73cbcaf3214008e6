// Our own declarations of the host's effect records, commands, codes and
// callbacks, under the host's published names. Only what this module and our
// host runtime use is declared; field order is shared by both sides.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Exactly 32 bits on every platform, even where the compiler's own long has 64. Sums and
// differences of two such values can overflow, so code such as SaturatedSpan and LocateTap widens
// to int64_t first.
typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef unsigned char A_u_char;
typedef unsigned char PF_Boolean;
typedef double PF_FpLong;
typedef float PF_FpShort;
// One whole unit is 65536: 90 degrees is stored as 5898240. The whole part spans -32768 to 32767,
// so larger values cannot be held.
typedef A_long PF_Fixed;  // 16.16 fixed point
// An alias of int32_t, not a type of its own, and exception matching converts no enumerator to an
// integer. A code must therefore be thrown as a PF_Err value for `catch (PF_Err)` in EffectMain to
// take it; a bare PF_Err_ enumerator would not match.
typedef A_long PF_Err;
typedef A_long PF_Cmd;
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamType;
typedef A_long PF_ParamFlags;
typedef A_long PF_ParamUIFlags;
typedef A_long PF_OutFlags;
typedef A_long PF_OutFlags2;
typedef A_long PF_InFlags;
typedef A_long PF_WorldFlags;
typedef A_long PF_Field;
typedef A_long PF_ChannelMask;
typedef A_long PF_Quality;
typedef A_long PF_PixelFormat;
typedef A_long PF_RenderOutputFlags;
typedef void** PF_Handle;

// Opaque to the effect: the host's context for one command.
typedef struct _PF_ProgressInfo* PF_ProgPtr;
typedef struct PF_PluginData* PF_PluginDataPtr;

enum {
  PF_Err_NONE = 0,
  PF_Err_OUT_OF_MEMORY = 4,
  PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
  PF_Err_INVALID_INDEX = 513,
  PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
  PF_Err_INVALID_CALLBACK = 515,
  PF_Err_BAD_CALLBACK_PARAM = 516,
  PF_Interrupt_CANCEL = 517,
};

// EffectMain uses these values directly as indexes into kCommandTable, so their numbers and the
// table's order must agree.
enum {
  PF_Cmd_ABOUT = 0,
  PF_Cmd_GLOBAL_SETUP = 1,
  PF_Cmd_UNUSED_0 = 2,
  PF_Cmd_GLOBAL_SETDOWN = 3,
  PF_Cmd_PARAMS_SETUP = 4,
  PF_Cmd_SEQUENCE_SETUP = 5,
  PF_Cmd_SEQUENCE_RESETUP = 6,
  PF_Cmd_SEQUENCE_FLATTEN = 7,
  PF_Cmd_SEQUENCE_SETDOWN = 8,
  PF_Cmd_DO_DIALOG = 9,
  PF_Cmd_FRAME_SETUP = 10,
  PF_Cmd_RENDER = 11,
  PF_Cmd_FRAME_SETDOWN = 12,
  PF_Cmd_USER_CHANGED_PARAM = 13,
  PF_Cmd_UPDATE_PARAMS_UI = 14,
  PF_Cmd_EVENT = 15,
  PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
  PF_Cmd_COMPLETELY_GENERAL = 17,
  PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
  PF_Cmd_AUDIO_RENDER = 19,
  PF_Cmd_AUDIO_SETUP = 20,
  PF_Cmd_AUDIO_SETDOWN = 21,
  PF_Cmd_ARBITRARY_CALLBACK = 22,
  PF_Cmd_SMART_PRE_RENDER = 23,
  PF_Cmd_SMART_RENDER = 24,
};

// The numbers are shared with the host and have gaps (8, 9, 11 and 12 are not declared here), so
// they cannot serve as dense array indexes.
enum {
  PF_Param_LAYER = 0,
  PF_Param_SLIDER = 1,
  PF_Param_FIX_SLIDER = 2,
  PF_Param_ANGLE = 3,
  PF_Param_CHECKBOX = 4,
  PF_Param_COLOR = 5,
  PF_Param_POINT = 6,
  PF_Param_POPUP = 7,
  PF_Param_FLOAT_SLIDER = 10,
  PF_Param_GROUP_START = 13,
  PF_Param_GROUP_END = 14,
};

enum {
  PF_ParamFlag_START_COLLAPSED = 0x20,
};

// The percent flag concerns display: the value itself stays in percent, and BuildSplitInfo divides
// scale and weights by 100.
enum {
  PF_ValueDisplayFlag_NONE = 0,
  PF_ValueDisplayFlag_PERCENT = 1,
};

// Single bits, joined with | into one word: 0x8, 0x400, 0x1000 and 0x8000000 together give the
// 0x08001408 that effect_identity.h asserts.
enum {
  PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 1 << 3,
  PF_OutFlag2_SUPPORTS_SMART_RENDER = 1 << 10,
  PF_OutFlag2_FLOAT_COLOR_AWARE = 1 << 12,
  PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1 << 27,
};

enum {
  PF_Stage_DEVELOP = 0,
  PF_Stage_ALPHA = 1,
  PF_Stage_BETA = 2,
  PF_Stage_RELEASE = 3,
};

enum {
  PF_WorldFlag_DEEP = 1 << 0,
  PF_WorldFlag_WRITEABLE = 1 << 1,
};

// Four characters, the first in the lowest byte.
enum {
  PF_PixelFormat_ARGB32 = 0x62677261,   // "argb"
  PF_PixelFormat_ARGB64 = 0x36316561,   // "ae16"
  PF_PixelFormat_ARGB128 = 0x32336561,  // "ae32"
};

// 'eFKT' with 'e' in the most significant byte.
enum { PF_Kind_EFFECT = 0x65464B54 };

enum {
  PF_AE_PLUG_IN_VERSION = 13,
  PF_AE_PLUG_IN_SUBVERS = 29,
};

// The numerator is signed and the denominator unsigned, so convert both before dividing: 1/2 in
// integers would be 0, while DownsampleScale gets 0.5 and reads a zero denominator as 1.
typedef struct {
  A_long num;
  A_u_long den;
} PF_RationalScale;

// The right and bottom edges are exclusive: left 10 and right 110 span 100 columns. The edges may
// lie so far apart that the span overflows A_long.
typedef struct {
  A_long left, top, right, bottom;
} PF_LRect;
typedef PF_LRect PF_Rect;

typedef struct {
  A_long h, v;
} PF_Point;

typedef struct {
  A_short major;
  A_short minor;
} PF_SpecVersion;

// Alpha comes first in memory, so red is at index 1 of a pixel, whereas the engine's channel
// arrays start with red at 0. The deeper pixel types below keep the same order.
typedef struct {
  A_u_char alpha, red, green, blue;
} PF_Pixel;
typedef PF_Pixel PF_Pixel8;

typedef struct {
  A_u_short alpha, red, green, blue;
} PF_Pixel16;

typedef struct {
  PF_FpShort alpha, red, green, blue;
} PF_PixelFloat;

// Row r starts r * rowbytes bytes from data. The step counts bytes, not pixels, and data is typed
// as 8-bit pixels, so row arithmetic needs a byte pointer and deeper worlds a cast. Form the
// product in 64 bits, since both factors are 32-bit.
typedef struct {
  void* reserved0;
  void* reserved1;
  PF_WorldFlags world_flags;
  PF_Pixel* data;
  A_long rowbytes;  // signed: a world may store its first row last
  A_long width;
  A_long height;
  PF_LRect extent_hint;
  void* platform_ref;
  PF_RationalScale pix_aspect_ratio;
  A_long origin_x;
  A_long origin_y;
  A_long dephault;
} PF_LayerDef;
typedef PF_LayerDef PF_EffectWorld;

typedef struct {
  PF_Fixed value;
  PF_Fixed dephault;
  PF_Fixed valid_min;
  PF_Fixed valid_max;
} PF_AngleDef;

// The value counts from 1, so the first item is 1 and the last is num_choices. The two members of
// u share storage: setting one overwrites the other.
typedef struct {
  A_long value;
  A_short num_choices;
  A_short dephault;
  union {
    A_long id;
    const A_char* namesptr;  // items separated by "|"
  } u;
} PF_PopupDef;

// Coordinates are 16.16 fixed point: the middle of a layer 1920 pixels wide is 960, stored as
// 62914560.
typedef struct {
  PF_Fixed x_value;
  PF_Fixed y_value;
  A_char reserved[3];
  PF_Boolean restrict_bounds;
  PF_Fixed x_dephault;
  PF_Fixed y_dephault;
} PF_PointDef;

// The value is a double, but the limits and the default are floats, so a default such as 0.1 is
// rounded when stored here. Whole numbers up to 2^24 are exact.
typedef struct {
  PF_FpLong value;
  PF_FpLong phase;
  A_char value_desc[32];
  PF_FpShort valid_min;
  PF_FpShort valid_max;
  PF_FpShort slider_min;
  PF_FpShort slider_max;
  PF_FpShort dephault;
  A_short precision;
  A_short display_flags;
  A_u_long fs_flags;
  PF_FpShort curve_tolerance;
  PF_Boolean useExponent;
  PF_FpShort exponent;
} PF_FloatSliderDef;

// Nothing in the union tells which member is live; param_type in the enclosing PF_ParamDef does,
// so check it before reading.
typedef union {
  PF_LayerDef ld;
  PF_AngleDef ad;
  PF_PopupDef pd;
  PF_PointDef td;
  PF_FloatSliderDef fs_d;
} PF_ParamDefUnion;

// In uu, id and change_flags occupy the same four bytes, so a record carries one or the other.
// DeclarationOf reads id and is meant for records that hold a declaration.
typedef struct {
  union {
    A_long id;
    A_long change_flags;
  } uu;
  PF_ParamUIFlags ui_flags;
  A_short ui_width;
  A_short ui_height;
  PF_ParamType param_type;
  // Room for 31 characters and the terminator. DeclarationOf bounds its comparison by this size,
  // so a name that fills the array is not read past its end.
  A_char name[32];
  PF_ParamFlags flags;
  A_long unused;
  PF_ParamDefUnion u;
} PF_ParamDef;
typedef PF_ParamDef* PF_ParamDefPtr;
typedef PF_ParamDef** PF_ParamList;

struct SPBasicSuite;

// The host fills in these pointers and the effect calls through them, so their order and
// signatures are a binary contract: swapping two would call the wrong function.
typedef struct {
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                           A_long time_step, A_u_long time_scale, PF_ParamDef* param);
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
  PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
  PF_Err (*abort)(PF_ProgPtr effect_ref);
  PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
} PF_InteractCallbacks;

typedef struct {
  PF_InteractCallbacks inter;
  void* utils;
  PF_ProgPtr effect_ref;
  PF_Quality quality;
  PF_SpecVersion version;
  A_long serial_num;
  A_long appl_id;
  A_long num_params;
  A_long reserved;
  A_long what_cpu;
  A_long what_fpu;
  A_long current_time;
  A_long time_step;
  A_long total_time;
  A_long local_time_step;
  A_u_long time_scale;
  PF_Field field;
  PF_Fixed shutter_angle;
  A_long width;  // the layer at full resolution
  A_long height;
  PF_Rect extent_hint;
  A_long output_origin_x;
  A_long output_origin_y;
  PF_RationalScale downsample_x;
  PF_RationalScale downsample_y;
  PF_RationalScale pixel_aspect_ratio;
  PF_InFlags in_flags;
  PF_Handle global_data;
  PF_Handle sequence_data;
  PF_Handle frame_data;
  A_long start_sampL;
  A_long dur_sampL;
  A_long total_sampL;
  struct SPBasicSuite* pica_basicP;
  A_long pre_effect_source_origin_x;
  A_long pre_effect_source_origin_y;
  PF_Fixed shutter_phase;
} PF_InData;

typedef struct {
  A_u_long my_version;
  A_char name[32];
  PF_Handle global_data;
  A_long num_params;
  PF_Handle sequence_data;
  A_long flat_sdata_size;
  PF_Handle frame_data;
  A_long width;
  A_long height;
  PF_Point origin;
  PF_OutFlags out_flags;
  // Holds 256 characters with the terminator; effect_identity.h checks at compile time that the
  // About text fits.
  A_char return_msg[256];
  A_long start_sampL;
  A_long dur_sampL;
  PF_OutFlags2 out_flags2;
} PF_OutData;

typedef PF_Err (*PF_PluginDataCB2)(PF_PluginDataPtr inPtr, const A_u_char* inNameZ,
                                   const A_u_char* inMatchNameZ, const A_u_char* inCategoryZ,
                                   const A_u_char* inEntryPointNameZ, A_long inPluginType,
                                   A_long inPluginAPIVersionMajor, A_long inPluginAPIVersionMinor,
                                   A_long inReservedInfo, const A_u_char* inSupportURLZ);

typedef PF_Err (*PF_PluginDataEntryFunction2Ptr)(PF_PluginDataPtr inPtr,
                                                 PF_PluginDataCB2 inPluginDataCallBackPtr,
                                                 struct SPBasicSuite* inSPBasicSuitePtr,
                                                 const char* inHostName, const char* inHostVersion);

typedef PF_Err (*PF_EffectMainPtr)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                   PF_ParamDef* params[], PF_LayerDef* output, void* extra);

}  // extern "C"

// The host's PF_VERSION packing of the effect's version word.
constexpr A_u_long PF_VERSION(A_u_long vers, A_u_long subvers, A_u_long bugvers, A_u_long stage,
                              A_u_long build) {
  // The major version is split: its low three bits go to bit 19, the next four to bit 26. Version
  // 1.2.3, release stage, build 1 gives 524288 + 65536 + 6144 + 1536 + 1 = 597505. Each field is
  // masked, so a value too large wraps silently: a minor version of 16 becomes 0, and a build of
  // 512 does too.
  return ((vers >> 3) & 0xF) << 26 | (vers & 0x7) << 19 | (subvers & 0xF) << 15 |
         (bugvers & 0xF) << 11 | (stage & 0x3) << 9 | (build & 0x1FF);
}
