#include <gtest/gtest.h>

#include "actions/link_action.hpp"
#include "platform/linux/posix_processes.hpp"
#include "platform/processes_test_tools.hpp"
#include "platform/sim/sim_processes.hpp"

namespace vl {
namespace {

std::string link_of_bytes(std::size_t size) {
    std::string link = "https://example.com/";
    link.resize(size, 'a');
    return link;
}

TEST(LinkProblem, ChecksInOrder) {
    struct Case {
        std::string url;
        std::optional<std::string> problem;
    } cases[] = {
        {"https://example.com/path?q=1#top", std::nullopt},
        {"HTTPS://Example.COM", std::nullopt},
        {"http://exa mple.com/", std::nullopt},
        {"http://[::1]:8080/x", std::nullopt},
        {"https://example.com/user@host", std::nullopt},
        {link_of_bytes(2048), std::nullopt},
        {"", "Link URL is empty"},
        {link_of_bytes(2049), "Link URL too long"},
        {"ftp://example.com", "Link URL must start with http:// or https:// (got: ftp://example.com)"},
        {"javascript:alert(1)", "Link URL must start with http:// or https:// (got: javascript:alert(1))"},
        {"Example.com", "Link URL must start with http:// or https:// (got: Example.com)"},
        {"https://example.com/\x01", "Link URL contains control characters"},
        {"https://example.com/\x7f", "Link URL contains control characters"},
        {"https://example.com/\u0085", "Link URL contains control characters"},
        {"https://example.com/\u00a0", std::nullopt},
        {"https:///path", "Link URL is missing a host"},
        {"https://?q", "Link URL is missing a host"},
        {"http://", "Link URL is missing a host"},
        {"https://user:pass@example.com/", "Link URL must not contain credentials (user:pass@)"},
        {"https://@example.com", "Link URL must not contain credentials (user:pass@)"},
        // The length is checked before the scheme, the scheme before control characters.
        {"ftp://" + link_of_bytes(2048), "Link URL too long"},
        {"ftp://\x01", "Link URL must start with http:// or https:// (got: ftp://\x01)"},
    };
    for (const auto& c : cases) EXPECT_EQ(link_problem(c.url), c.problem) << c.url;
}

TEST(OpenLink, TrimmedLinkIsTheOpenersOneArgument) {
    SimProcesses port;
    EXPECT_TRUE(open_link(port, "  https://Example.com/a b?q=$(id)&x='y'\n"));
    EXPECT_EQ(open_link(port, "  ").error(), "Link URL is empty");
    auto spawns = port.spawns();
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_TRUE(spawns[0].detached);
    EXPECT_EQ(spawns[0].command,
              (ProcessCommand{"xdg-open", {"https://Example.com/a b?q=$(id)&x='y'"}, ProgramLookup::search_path}));

    SimProcesses failing(SimProcessesOptions{.spawn_error = 2});
    EXPECT_EQ(open_link(failing, "https://example.com").error(),
              "Failed to open link via xdg-open: No such file or directory (os error 2)");
}

TEST(OpenLink, RealOpenerOnPath) {
    test::StandInTools tools;
    tools.add_recorder("xdg-open");
    PosixProcesses port;
    ASSERT_TRUE(open_link(port, " https://example.com/a b;touch x?q=\"$(id)\" "));
    EXPECT_EQ(tools.recorded("xdg-open"), "https://example.com/a b;touch x?q=\"$(id)\"\n");
    EXPECT_FALSE(std::filesystem::exists(tools.dir() / "x"));
}

}  // namespace
}  // namespace vl
