/*
 * Gathers the application's settings into one read-only object. Three fields are fixed when the
 * program is built; the others go through from_env, where an environment variable wins over the
 * compiled-in fallback. The first call to settings does the loading and later calls return the
 * same object, so a variable must be set before that call to have an effect.
 */
#include "base/settings.h"

#include <cstdlib>

// Build defaults come from the build (see src/main/CMakeLists.txt); an
// environment variable of the same name replaces each one.
#ifndef KESTRIUM_DEFAULT_AUTHORS
#define KESTRIUM_DEFAULT_AUTHORS "Vantrel Team"
#endif
#ifndef KESTRIUM_DEFAULT_SERVICE_URL
// Applies only when the build defines no value of its own; the environment is consulted later, at
// run time.
#define KESTRIUM_DEFAULT_SERVICE_URL "https://kestrium.vantrel.com/api"
#endif
#ifndef KESTRIUM_DEFAULT_GEMINI_API_BASE
#define KESTRIUM_DEFAULT_GEMINI_API_BASE "https://generativelanguage.googleapis.com"
#endif
#ifndef KESTRIUM_DEFAULT_UPDATE_PUBKEY
#define KESTRIUM_DEFAULT_UPDATE_PUBKEY ""
#endif
#ifndef KESTRIUM_DEFAULT_LEGACY_KEY_PASSPHRASE
#define KESTRIUM_DEFAULT_LEGACY_KEY_PASSPHRASE ""
#endif
#ifndef KESTRIUM_DEFAULT_LEGACY_KEY_SALT
#define KESTRIUM_DEFAULT_LEGACY_KEY_SALT ""
#endif
#ifndef KESTRIUM_DEFAULT_POLICY_HOSTS
// The other policy hosts have their fallbacks written in load; this one can also be set by the
// build and ends up in extra_connect.
#define KESTRIUM_DEFAULT_POLICY_HOSTS ""
#endif

namespace kestrium {
namespace {

// A variable that is set but empty counts as a value and gives an empty string; only an unset one
// leads to the fallback.
std::string from_env(const char* name, const char* fallback) {
    // The text is copied on return, because a later change of the environment may invalidate the
    // pointer.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string(fallback);
}

Settings load() {
    Settings s;
    s.product_name = "Kestrium";
    // KESTRIUM_VERSION has no fallback above, so the build must define it or this line does not
    // compile.
    s.version = KESTRIUM_VERSION;
    // device_identifier hashes this text, so changing it changes the device identifier of every
    // machine.
    s.identifier = "com.vantrel.kestrium";
    s.authors = from_env("KESTRIUM_AUTHORS", KESTRIUM_DEFAULT_AUTHORS);
    s.service_base_url = from_env("KESTRIUM_SERVICE_URL", KESTRIUM_DEFAULT_SERVICE_URL);
    s.gemini_api_base = from_env("KESTRIUM_GEMINI_API_BASE", KESTRIUM_DEFAULT_GEMINI_API_BASE);
    s.update_public_key = from_env("KESTRIUM_UPDATE_PUBKEY", KESTRIUM_DEFAULT_UPDATE_PUBKEY);
    s.legacy_key_passphrase = from_env("KESTRIUM_LEGACY_KEY_PASSPHRASE", KESTRIUM_DEFAULT_LEGACY_KEY_PASSPHRASE);
    s.legacy_key_salt = from_env("KESTRIUM_LEGACY_KEY_SALT", KESTRIUM_DEFAULT_LEGACY_KEY_SALT);

    // A reference, so the assignments below fill the member of s itself.
    PolicyHosts& h = s.policy_hosts;
    h.fonts_stylesheets = from_env("KESTRIUM_POLICY_FONTS_CSS", "https://fonts.googleapis.com");
    h.font_files = from_env("KESTRIUM_POLICY_FONT_FILES", "https://fonts.gstatic.com");
    h.maps_api = from_env("KESTRIUM_POLICY_MAPS_API", "https://maps.googleapis.com");
    h.maps_static = from_env("KESTRIUM_POLICY_MAPS_STATIC", "https://maps.gstatic.com");
    // One named host each: no page loads the Google Maps script, so Google's
    // API and static domains need no wildcard by default, and OpenStreetMap
    // serves every tile from one host.
    h.google_api_domain = from_env("KESTRIUM_POLICY_GOOGLE_API_DOMAIN", "");
    h.google_static_domain = from_env("KESTRIUM_POLICY_GOOGLE_STATIC_DOMAIN", "");
    h.tile_hosts = from_env("KESTRIUM_POLICY_TILES", "https://tile.openstreetmap.org");
    h.script_cdn = from_env("KESTRIUM_POLICY_SCRIPT_CDN", "https://unpkg.com");
    h.geolocation_api = from_env("KESTRIUM_POLICY_GEOLOCATION_API", "https://us1.unwiredlabs.com");
    h.geocoding_api = from_env("KESTRIUM_POLICY_GEOCODING_API", "https://api.opencagedata.com");
    h.geocoder = from_env("KESTRIUM_POLICY_GEOCODER", "https://nominatim.openstreetmap.org");
    // Two sources in one value. The variable replaces the whole list, so it must repeat a source
    // that is to stay.
    h.frames = from_env("KESTRIUM_POLICY_FRAMES", "https://www.google.com https://maps.google.com");
    h.extra_connect = from_env("KESTRIUM_POLICY_EXTRA_CONNECT", KESTRIUM_DEFAULT_POLICY_HOSTS);
    return s;
}

}  // namespace

const Settings& settings() {
    // Concurrent first callers wait until load has finished; after that the object is only read,
    // so no lock is needed.
    static const Settings s = load();
    return s;
}

}  // namespace kestrium
