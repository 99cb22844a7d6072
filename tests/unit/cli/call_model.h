// call_model.h: the small model the cli tests run whole checks on.
#pragma once

namespace testutil {

/// A call inside a loop (its summary edge is what the loop follows), a return
/// that flips g back, labels empty and not, and a target: "q:x" is reached,
/// "q:r" never (r stays below x).
inline const char* const kCallModel =
    "global bool g;\n"
    "( p < m # > )\n"
    "p < m > --> p < f r >      ( g' == g )\n"
    "p < f > --> p < h fr >  \"call\"   ( g' == g )\n"
    "p < h > --> p < >          ( g' == !g )\n"
    "p < fr > --> p < f >  \"\"     ( g' == !g )\n"
    "p < f > --> q < x >        ( g )\n"
    "q < x > --> q < x >        ( g' == g )\n";

}  // namespace testutil
