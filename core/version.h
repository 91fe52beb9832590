#pragma once

namespace quorl {

// Constants of this build, written by the runtime log, crash records, the diagnostics manifest,
// the support report and the about page.
inline constexpr wchar_t kProgramVersion[] = L"1.0.56";
inline constexpr char kProgramVersionA[] = "1.0.56";
inline constexpr wchar_t kArchitecture[] = L"x64";
inline constexpr char kArchitectureA[] = "x64";
// UTC build time as yyyyMMdd "T" HHmmss "Z", then "-" and eight upper-case hexadecimal digits.
inline constexpr wchar_t kBuildId[] = L"20261016T005022Z-C715C169";
inline constexpr char kBuildIdA[] = "20261016T005022Z-C715C169";
inline constexpr wchar_t kProductName[] = L"Quorl";

}  // namespace quorl
