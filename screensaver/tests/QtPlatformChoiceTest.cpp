// Which window system a run takes: the user's QT_QPA_PLATFORM first, X11 for every run
// in a host's window, native Wayland for the others on a Wayland desktop.
#include "platform/QtPlatformChoice.h"

#include <gtest/gtest.h>

namespace {

struct ChoiceCase {
    const char *name;
    std::vector<std::string> arguments;
    std::string xscreensaverWindow;
    qtplatform::Session session;
    std::string platform;
};

class QtPlatformChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(QtPlatformChoice, Chooses)
{
    const ChoiceCase &c = GetParam();
    EXPECT_EQ(qtplatform::Choose(commandline::Parse(c.arguments, c.xscreensaverWindow), c.session), c.platform);
}

const qtplatform::Session kSway{"", "wayland-1", "wayland", ""};
const qtplatform::Session kSwayWithXWayland{"", "wayland-1", "wayland", ":0"};
const qtplatform::Session kX11{"", "", "x11", ":0"};

INSTANTIATE_TEST_SUITE_P(
    , QtPlatformChoice,
    ::testing::Values(
        ChoiceCase{"FullScreenOnWayland", {"/s"}, "", kSway, "wayland"},
        ChoiceCase{"NoArgumentOnWayland", {}, "", kSway, "wayland"},
        ChoiceCase{"SettingsOnWayland", {"/c"}, "", kSway, "wayland"},
        ChoiceCase{"XWaylandIsTheFallback", {"/s"}, "", kSwayWithXWayland, "wayland;xcb"},
        ChoiceCase{"OnlyTheSessionTypeSaysWayland", {"/s"}, "", {"", "", "wayland", ":0"}, "wayland;xcb"},
        ChoiceCase{"OnlyTheSocketSaysWayland", {"/s"}, "", {"", "wayland-0", "", ""}, "wayland"},
        ChoiceCase{"PreviewStaysOnX11", {"/p", "1234"}, "", kSwayWithXWayland, "xcb"},
        ChoiceCase{"WindowIdStaysOnX11", {"-window-id", "0x400001"}, "", kSwayWithXWayland, "xcb"},
        ChoiceCase{"RootStaysOnX11", {"-root"}, "", kSwayWithXWayland, "xcb"},
        ChoiceCase{"HostWindowFromTheEnvironmentStaysOnX11", {}, "0x400001", kSwayWithXWayland, "xcb"},
        ChoiceCase{"X11Session", {"/s"}, "", kX11, "xcb"}, ChoiceCase{"NothingKnownIsX11", {"/s"}, "", {}, "xcb"},
        ChoiceCase{"TheUsersChoiceWinsOnWayland", {"/s"}, "", {"xcb", "wayland-1", "wayland", ":0"}, "xcb"},
        ChoiceCase{"TheUsersChoiceWinsForAHost", {"-root"}, "", {"wayland", "wayland-1", "wayland", ":0"}, "wayland"}),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) { return info.param.name; });

TEST(QtPlatformName, WaylandAndItsVariantsAreWayland)
{
    EXPECT_TRUE(qtplatform::IsWayland("wayland"));
    EXPECT_TRUE(qtplatform::IsWayland("wayland-egl"));
    EXPECT_FALSE(qtplatform::IsWayland("xcb"));
    EXPECT_FALSE(qtplatform::IsWayland("offscreen"));
}

} // namespace
