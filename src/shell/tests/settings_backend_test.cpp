#include "shell/settings_backend.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Each test runs in a process of its own (the default back end is chosen
// once per process), so the environment is set up afresh in each.
namespace kestrium::shell {
namespace {

TEST(SettingsBackend, WithoutASessionBusSettingsStayInMemory) {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("GSETTINGS_BACKEND");
    choose_settings_backend();
    GSettingsBackend* backend = g_settings_backend_get_default();
    ASSERT_NE(backend, nullptr);
    // The dconf back end here would try to start a bus for every write.
    EXPECT_EQ(std::string(G_OBJECT_TYPE_NAME(backend)), "GMemorySettingsBackend");
    g_object_unref(backend);
}

TEST(SettingsBackend, ASessionBusOrTheUsersChoiceIsKept) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    unsetenv("GSETTINGS_BACKEND");
    choose_settings_backend();
    EXPECT_EQ(std::getenv("GSETTINGS_BACKEND"), nullptr);

    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    choose_settings_backend();
    EXPECT_STREQ(std::getenv("GSETTINGS_BACKEND"), "keyfile");
}

}  // namespace
}  // namespace kestrium::shell
