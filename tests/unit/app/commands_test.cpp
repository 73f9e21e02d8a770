#include <gtest/gtest.h>

#include "app/general_commands.hpp"
#include "app/ipc_dispatch.hpp"

namespace vl {
namespace {

TEST(SetAppLocale, VietnameseOnlyForVi) {
    struct Case {
        const char* locale;
        bool english;
    } cases[] = {
        {"vi", false}, {"VI", false}, {"Vi-VN", false}, {"vi_VN", false}, {"en", true}, {"en-US", true},
        {"", true},    {"vie", true}, {"-vi", true},    {"fr_vi", true},
    };
    for (const auto& c : cases) EXPECT_EQ(locale_is_english(c.locale), c.english) << c.locale;
}

TEST(IpcDispatch, FindsCommandsByTheirExactName) {
    EXPECT_NE(find_ipc_command("get_clients"), nullptr);
    EXPECT_EQ(find_ipc_command("GET_CLIENTS"), nullptr);
}

}  // namespace
}  // namespace vl
