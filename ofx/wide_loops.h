// The pixel conversions' loops built for the wider vector units of newer
// x86-64 processors too, the loader picking the widest the machine has: one
// source, the same integer and floating-point steps in every build of it.
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define PRISMDRIFTER_OFX_WIDE_LOOPS \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define PRISMDRIFTER_OFX_WIDE_LOOPS
#endif
