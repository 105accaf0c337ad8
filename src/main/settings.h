// Build settings, each overridable by an environment variable so tests and
// deployments can point the host at loopback services.
#pragma once

#include <string>

namespace kestrium {

struct Settings {
    std::string product_name;        // "Kestrium"
    std::string version;             // "1.0.2"
    std::string identifier;          // "com.vantrel.kestrium"
    std::string authors;             // KESTRIUM_AUTHORS
    std::string service_base_url;    // KESTRIUM_SERVICE_URL: the maker's web service, e.g. http://127.0.0.1:8787
    std::string gemini_api_base;     // KESTRIUM_GEMINI_API_BASE: the AI provider's API origin
    std::string update_public_key;   // KESTRIUM_UPDATE_PUBKEY: minisign public key (base64)
    std::string legacy_key_passphrase;  // KESTRIUM_LEGACY_KEY_PASSPHRASE: empty = none
    std::string legacy_key_salt;        // KESTRIUM_LEGACY_KEY_SALT: empty = none
};

// Read once from the build defaults and the environment.
const Settings& settings();

}  // namespace kestrium
