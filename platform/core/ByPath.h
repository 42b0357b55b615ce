// The path forms of the program's own file calls are deprecated ("by path:
// use …"), so that -Werror refuses a new caller: a write reaches a file
// beneath a held folder, or a chosen item (platform/system/HeldFolder.h,
// OwnWrite.h). A call that must stay says why beside it, between these two
// lines, so that every one is found by looking for KX_BY_PATH:
//
//     KX_BY_PATH("the probe's own attribute, on the file it was just written on")
//     const auto removed = kx::xattr::remove(path, name, Links::NoFollow);
//     KX_BY_PATH_END
//
// They stand around whole statements: the compiler takes no pragma inside
// an expression.
#pragma once

#define KX_BY_PATH(why)                                                                                                \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")
#define KX_BY_PATH_END _Pragma("GCC diagnostic pop")
