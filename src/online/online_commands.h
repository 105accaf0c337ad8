// Bodies of the online commands: the AI gateway, the key commands and the
// announcements fetch. Each answers one Outcome and never throws.
#pragma once

#include "base/command.h"
#include "online/gemini_gateway.h"
#include "online/key_store.h"

namespace kestrium::online {

Outcome invoke_gemini(const Args& args, const HostServices& host);
Outcome get_gemini_key_status(const Args& args, const HostServices& host);
Outcome set_gemini_key(const Args& args, const HostServices& host);
Outcome clear_gemini_key(const Args& args, const HostServices& host);
Outcome get_announcements(const Args& args, const HostServices& host);

inline constexpr ArgSpec kInvokeGeminiArgs[] = {{"params", ArgKind::Custom, false, &check_invoke_gemini_params}};
inline constexpr ArgSpec kSetGeminiKeyArgs[] = {{"key", ArgKind::Text}};

// The store in the application-data folder with the configured legacy
// pass phrase (throws AppDataDirError when the folder is unavailable).
KeyStore default_key_store();

}  // namespace kestrium::online
