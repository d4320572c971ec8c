// The request records that commands read from one argument; a record's
// array form gives its fields in this order. The command table
// (dispatch.cpp) names them for the argument reader; the command reading
// one reads its fields by key.
#pragma once

#include <quorvel/app/command_table.hpp>

namespace quorvel::app::commands {

inline constexpr FieldSpec kScrubTextRequest[] = {{"text", true}, {"anchorDateIso", false}, {"languageHint", false}};
inline constexpr FieldSpec kScrubClipboardRequest[] = {{"languageHint", false}};
inline constexpr FieldSpec kScrubPdfRequest[] = {{"path", true}, {"languageHint", false}};
inline constexpr FieldSpec kAddManualSpanRequest[] = {
    {"startUtf16", true}, {"endUtf16", true}, {"kind", false}, {"applyToMatches", false}};

// One field per line.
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
// clang-format on

}  // namespace quorvel::app::commands
