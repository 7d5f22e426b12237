#pragma once
// The engine's version text, printed in the banner and in the default name.
inline constexpr const char* kszVersion = "0052";
