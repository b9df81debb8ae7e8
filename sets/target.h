// Compiles the code between OMNIUMS_TARGET_BEGIN("feature,...") and OMNIUMS_TARGET_END for those
// instruction-set features, lambdas included; what it inlines from outside is compiled so too.
// Headers must be included before the BEGIN, so that their own code keeps the baseline.
#pragma once

#define OMNIUMS_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define OMNIUMS_TARGET_BEGIN(features)                                                             \
    OMNIUMS_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define OMNIUMS_TARGET_END _Pragma("clang attribute pop")
#elif defined(__GNUC__)
#define OMNIUMS_TARGET_BEGIN(features)                                                             \
    _Pragma("GCC push_options") OMNIUMS_PRAGMA(GCC target(features))
#define OMNIUMS_TARGET_END _Pragma("GCC pop_options")
#endif
