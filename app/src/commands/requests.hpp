// The request records that commands read from one argument, field by field
// in the order of their array form. The command table (dispatch.cpp) names
// them for the argument reader; the command reading one indexes its fields
// in this order.
#pragma once

#include <quorvel/app/command_table.hpp>

#include <cstddef>

namespace quorvel::app::commands {

inline constexpr FieldSpec kScrubTextRequest[] = {{"text", true}, {"anchorDateIso", false}, {"languageHint", false}};
inline constexpr FieldSpec kScrubClipboardRequest[] = {{"languageHint", false}};
inline constexpr FieldSpec kScrubPdfRequest[] = {{"path", true}, {"languageHint", false}};
inline constexpr FieldSpec kAddManualSpanRequest[] = {
    {"startUtf16", true}, {"endUtf16", true}, {"kind", false}, {"applyToMatches", false}};

// One field per line, and the indices below in the same order.
// clang-format off
inline constexpr FieldSpec kUpdateSettingsRequest[] = {
    {"language", false},
    {"hotkey", false},
    {"autoClearMinutes", false},
    {"onboardingComplete", false, "onboardingCompleted"},
    {"legendTipDismissed", false},
    {"clinicalDateMode", false},
    {"defaultDomain", false},
    {"aiShortcuts", false},
    {"visiblePacks", false},
    {"modeToggleVisibility", false},
    {"showAiShortcuts", false},
    {"autoDetectPack", false},
};
namespace update_settings_field {
enum : std::size_t {
  kLanguage, kHotkey, kAutoClear, kOnboarding, kLegendTip, kDateMode, kDefaultDomain,
  kAiShortcuts, kVisiblePacks, kModeToggle, kShowAiShortcuts, kAutoDetect,
};
}  // namespace update_settings_field
// clang-format on

}  // namespace quorvel::app::commands
