/*
 * Serves the online commands of the host: asking the AI provider, managing the provider key and
 * fetching announcements. Each handler turns its arguments into calls on the key store, gateway or
 * announcements code and maps the result to an Outcome, catching standard exceptions so that they
 * become one too. Key stores are built afresh per use, so a changed setting or a newly started
 * Secret Service takes effect on the next command.
 */
#include "online/online_commands.h"

#include "db/app_data_dir.h"
#include "base/device_id.h"
#include "base/settings.h"
#include "online/announcements.h"
#include "online/service_url.h"

#include <exception>

namespace kestrium::online {
namespace {

Outcome from(const StoreResult& r) { return r.ok ? Outcome::success() : Outcome::failure(r.error); }

// The environment still counts when the data folder is unavailable.
std::optional<std::string> lookup_key() {
    try {
        return default_key_store().load();
    } catch (const std::exception&) {
        // Keep this order in step with KeyStore::load, so the same variable wins with or without
        // the data folder.
        if (auto key = key_from_env("GEMINI_API_KEY")) return key;
        return key_from_env("API_KEY");
    }
}

}  // namespace

KeyStore default_key_store() {
    const Settings& s = settings();
    return KeyStore(app_data_dir(), LegacyKeySource{s.legacy_key_passphrase, s.legacy_key_salt},
                    running_secret_service());
}

Outcome invoke_gemini(const Args& args, const HostServices&) {
    try {
        InvokeGeminiParams params = decode_invoke_gemini_params(args.raw("params"));
        GatewayConfig config;
        config.api_base = settings().gemini_api_base;
        config.remote_api_base_url = remote_api_base_url();
        // Handed over as a function: the key is looked up only if and when the gateway calls it.
        config.load_key = lookup_key;
        config.device_id = [] { return device_identifier(); };
        const std::string api_base = config.remote_api_base_url;
        // The lambda owns its copy of the base URL, so it does not depend on config staying in
        // place.
        config.service_credentials = [api_base](bool renew) {
            return service_credentials(api_base, device_identifier(), default_key_store(), renew);
        };
        GatewayResult r = call_gemini(params, config);
        // r.text carries the answer on success and the error message otherwise.
        return r.ok ? Outcome::success(r.text) : Outcome::failure(r.text);
    } catch (const std::exception& e) {
        return Outcome::failure(std::string("HTTP client error: ") + e.what());
    }
}

Outcome get_gemini_key_status(const Args&, const HostServices&) {
    try {
        return Outcome::success(key_status(lookup_key()));
    } catch (const std::exception&) {
        // A failed lookup is reported as "not configured", not as an error.
        return Outcome::success(key_status(std::nullopt));
    }
}

Outcome set_gemini_key(const Args& args, const HostServices&) {
    try {
        return from(default_key_store().set(args.text("key")));
    } catch (const std::exception& e) {
        return Outcome::failure(e.what());
    }
}

Outcome clear_gemini_key(const Args&, const HostServices&) {
    try {
        return from(default_key_store().clear());
    } catch (const std::exception& e) {
        return Outcome::failure(e.what());
    }
}

Outcome get_announcements(const Args&, const HostServices&) {
    try {
        AnnouncementsResult r = fetch_announcements(remote_api_base_url());
        return r.ok ? Outcome::success(std::move(r.value)) : Outcome::failure(r.error);
    } catch (const std::exception& e) {
        return Outcome::failure("Failed to create HTTP client: " + std::string(e.what()));
    }
}

}  // namespace kestrium::online
