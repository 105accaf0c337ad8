// Build settings, each overridable by an environment variable so tests and
// deployments can point the host at loopback services.
#pragma once

#include <string>

namespace kestrium {

// Host sources of the page's content security policy, by kind. Each value is
// one or more CSP sources separated by blanks; KESTRIUM_POLICY_* replace them.
struct PolicyHosts {
    std::string fonts_stylesheets;     // KESTRIUM_POLICY_FONTS_CSS
    std::string font_files;            // KESTRIUM_POLICY_FONT_FILES
    std::string maps_api;              // KESTRIUM_POLICY_MAPS_API
    std::string maps_static;           // KESTRIUM_POLICY_MAPS_STATIC
    std::string google_api_domain;     // KESTRIUM_POLICY_GOOGLE_API_DOMAIN
    std::string google_static_domain;  // KESTRIUM_POLICY_GOOGLE_STATIC_DOMAIN
    std::string tile_hosts;            // KESTRIUM_POLICY_TILES
    std::string script_cdn;            // KESTRIUM_POLICY_SCRIPT_CDN (map marker images)
    std::string geolocation_api;       // KESTRIUM_POLICY_GEOLOCATION_API
    std::string geocoding_api;         // KESTRIUM_POLICY_GEOCODING_API
    std::string geocoder;              // KESTRIUM_POLICY_GEOCODER (BTS search)
    std::string frames;                // KESTRIUM_POLICY_FRAMES
    std::string extra_connect;         // KESTRIUM_POLICY_EXTRA_CONNECT: loopback fakes in tests
};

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
    PolicyHosts policy_hosts;
};

// Read once from the build defaults and the environment.
const Settings& settings();

}  // namespace kestrium
