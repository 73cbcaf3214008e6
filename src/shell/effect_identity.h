// Who the effect is: names, maker, version and capabilities as the host
// sees them.
#pragma once

#include "host/effect_api.h"

// The maker's web domain: the effect's category, and named in the About text.
// It is pasted into a printf format, so it must not contain '%'.
#define QZ_MAKER_DOMAIN "qz-effects.example"

constexpr char kEffectName[] = "QZ Prismdrifter";
constexpr char kEffectMatchName[] = "QZ_Prismdrifter";
constexpr char kEffectCategory[] = QZ_MAKER_DOMAIN;
constexpr char kEntryPointName[] = "EffectMain";
constexpr char kSupportAddress[] = "";
constexpr A_long kRegistrationReserved = 8;

// From the project's version in the build, the one place it is set.
constexpr int kMajorVersion = PRISMDRIFTER_VERSION_MAJOR;
constexpr int kMinorVersion = PRISMDRIFTER_VERSION_MINOR;
constexpr int kBugVersion = PRISMDRIFTER_VERSION_PATCH;
constexpr int kBuildVersion = 1;

// Handed to the host's sprintf with the three version numbers.
constexpr char kAboutFormat[] = "QZ Prismdrifter v%d.%d.%d - " QZ_MAKER_DOMAIN
                                "\rRed, green and blue moved, scaled and turned apart.";
// Each single-digit %d prints one character in place of two.
static_assert(sizeof(kAboutFormat) - 3 <= 256, "the About text must fit return_msg");

constexpr A_u_long kEffectVersion =
    PF_VERSION(kMajorVersion, kMinorVersion, kBugVersion, PF_Stage_RELEASE, kBuildVersion);

constexpr PF_OutFlags2 kEffectOutFlags2 =
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_SUPPORTS_SMART_RENDER |
    PF_OutFlag2_FLOAT_COLOR_AWARE | PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
static_assert(kEffectOutFlags2 == 0x08001408, "capability word");
