#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lan_address.hpp"
#include "platform/network.hpp"
#include "platform/linux/linux_network.hpp"
#include "platform/sim/sim_network.hpp"

namespace vl {
namespace {

Ipv4Address ip(const char* text) {
    auto parsed = parse_ipv4(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(Ipv4Address{});
}

struct AdapterRow {
    const char* name;
    std::vector<const char*> addresses;
    bool up = true;
    bool running = true;
    bool loopback = false;
    bool point_to_point = false;
    LinkType link = LinkType::other;
};

NetworkAdapter adapter(const AdapterRow& row) {
    NetworkAdapter a;
    a.name = row.name;
    a.up = row.up;
    a.running = row.running;
    a.loopback = row.loopback;
    a.point_to_point = row.point_to_point;
    a.link = row.link;
    for (const char* address : row.addresses) a.ipv4.push_back(ip(address));
    return a;
}

std::string text_of(const std::optional<Ipv4Address>& address) {
    return address ? address->to_string() : "none";
}

TEST(Ipv4Text, ParseAndFormat) {
    EXPECT_EQ(ip("192.168.1.20").to_string(), "192.168.1.20");
    EXPECT_EQ(ip("0.0.0.0").to_string(), "0.0.0.0");
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "1.2.3.4 ", "::1"}) {
        EXPECT_FALSE(parse_ipv4(bad)) << bad;
    }
}

TEST(LanAddress, UnusableAddresses) {
    struct Case {
        const char* address;
        bool unusable;
    } cases[] = {
        {"0.0.0.0", true},        {"255.255.255.255", true}, {"224.0.0.1", true},   {"239.255.255.255", true},
        {"169.254.10.20", true},  {"127.0.0.1", true},       {"127.255.0.9", true}, {"223.255.255.255", false},
        {"240.0.0.1", false},     {"169.253.1.1", false},    {"192.168.1.20", false}, {"0.0.0.1", false},
        {"255.255.255.254", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_unusable_ipv4(ip(c.address)), c.unusable) << c.address;
}

TEST(LanAddress, VirtualAdapterNames) {
    struct Case {
        const char* name;
        bool is_virtual;
    } cases[] = {
        {"vEthernet (Default Switch)", true}, {"VirtualBox Host-Only Network", true},
        {"VMware Network Adapter VMnet8", true}, {"Tailscale", true}, {"Loopback Pseudo-Interface 1", true},
        {"docker0", true}, {"br-1a2b3c", true}, {"veth9f2e", true}, {"virbr0", true}, {"tun0", true},
        {"tap0", true}, {"WG0", true}, {"zt5u4abc", true}, {"vboxnet0", true}, {"utun3", true},
        {"Wi-Fi", false}, {"Ethernet", false}, {"eth0", false}, {"wlp2s0", false}, {"enp3s0", false},
        {"br0", false}, {"lo", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_virtual_adapter_name(c.name), c.is_virtual) << c.name;
}

TEST(LanAddress, Scores) {
    struct Case {
        LanCandidate candidate;
        int score;
    } cases[] = {
        {{"eth0", ip("192.168.1.20")}, 13},
        {{"eth0", ip("10.0.0.5")}, 12},
        {{"eth0", ip("172.16.0.1")}, 12},
        {{"eth0", ip("172.31.255.255")}, 12},
        {{"eth0", ip("172.32.0.1")}, 11},
        {{"eth0", ip("203.0.113.7")}, 11},
        {{"eth0", ip("169.254.1.1")}, 0},
        {{"docker0", ip("172.17.0.1")}, 2},
        {{"ppp0", ip("10.64.0.1"), true}, 2},
        {{"lo", ip("192.168.200.1"), false, true}, 3},
        {{"lo", ip("127.0.0.1"), false, true}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lan_address_score(c.candidate), c.score) << c.candidate.adapter_name << " " << c.candidate.address.to_string();
    }
}

TEST(LanAddress, CandidatesKeepOrderAndSkipAdaptersThatAreNotUp) {
    std::vector<NetworkAdapter> adapters = {
        adapter({"lo", {"127.0.0.1"}, true, true, true}),
        adapter({"eth0", {"192.168.1.20", "192.168.1.21"}}),
        adapter({"eth1", {"10.0.0.1"}, false}),
        adapter({"eth2", {"10.0.0.2"}, true, false}),
        adapter({"ppp0", {"10.64.0.1"}, true, true, false, true}),
        adapter({"corpvpn", {"10.9.0.2"}, true, true, false, false, LinkType::tunnel}),
        adapter({"dialup", {"10.10.0.2"}, true, true, false, false, LinkType::ppp}),
    };
    auto candidates = lan_candidates(adapters);
    ASSERT_EQ(candidates.size(), 6u);
    std::vector<std::string> seen;
    for (const auto& c : candidates) {
        seen.push_back(c.adapter_name + " " + c.address.to_string() + (c.point_to_point ? " p2p" : "") +
                       (c.loopback ? " loop" : ""));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"lo 127.0.0.1 loop", "eth0 192.168.1.20", "eth0 192.168.1.21",
                                              "ppp0 10.64.0.1 p2p", "corpvpn 10.9.0.2 p2p",
                                              "dialup 10.10.0.2 p2p"}));
}

TEST(LanAddress, ChoiceOverAdapterListsAndProbe) {
    const AdapterRow wifi{"wlp2s0", {"192.168.1.20"}};
    const AdapterRow hyperv{"vEthernet (Default Switch)", {"172.22.80.1"}};
    const AdapterRow vpn{"tun0", {"10.8.0.2"}, true, true, false, true, LinkType::tunnel};
    struct Case {
        const char* what;
        std::vector<AdapterRow> adapters;
        const char* probe;  // nullptr: the probe failed
        const char* expected;
    } cases[] = {
        {"probe through the real adapter wins", {wifi, hyperv}, "192.168.1.20", "192.168.1.20"},
        {"probe through a tunnel is set aside", {wifi, hyperv, vpn}, "10.8.0.2", "192.168.1.20"},
        {"probe through a virtual name is set aside", {{"eth0", {"10.1.2.3"}}, {"docker0", {"172.17.0.1"}}},
         "172.17.0.1", "10.1.2.3"},
        {"probe on a loopback-flagged adapter is set aside",
         {{"lo", {"10.255.0.1"}, true, true, true}, {"eth0", {"172.20.0.4"}}}, "10.255.0.1", "172.20.0.4"},
        {"probe on a ppp link without the flag is set aside",
         {{"dialup", {"10.9.0.2"}, true, true, false, false, LinkType::ppp}, {"eth0", {"172.20.0.4"}}},
         "10.9.0.2", "172.20.0.4"},
        {"probe on the first of two adapters with its address decides",
         {{"docker0", {"192.168.1.20"}}, {"eth0", {"192.168.1.20"}}, {"eth1", {"192.168.56.1"}}},
         "192.168.1.20", "192.168.56.1"},
        {"probe address unknown to a non-empty list is set aside", {{"eth0", {"10.0.0.5"}}}, "192.168.9.9",
         "10.0.0.5"},
        {"probe of a down adapter is not a candidate",
         {{"eth1", {"192.168.0.9"}, false}, {"eth0", {"10.0.0.5"}}}, "192.168.0.9", "10.0.0.5"},
        {"probe with no adapter list", {}, "192.168.1.20", "192.168.1.20"},
        {"public probe with no adapter list", {}, "203.0.113.9", "203.0.113.9"},
        {"link-local probe, scoring decides", {{"eth0", {"10.0.0.5"}}}, "169.254.7.7", "10.0.0.5"},
        {"unspecified probe, scoring decides", {{"eth0", {"10.0.0.5"}}}, "0.0.0.0", "10.0.0.5"},
        {"unusable probe and no list", {}, "127.0.0.1", "none"},
        {"equal scores: the later one wins", {{"eth0", {"192.168.1.20"}}, {"eth1", {"192.168.56.1"}}}, nullptr,
         "192.168.56.1"},
        {"equal virtual scores: the later one wins", {{"docker0", {"172.17.0.1"}}, {"br-5e1", {"172.18.0.1"}}},
         nullptr, "172.18.0.1"},
        {"a higher score listed first stays", {{"eth0", {"192.168.1.20"}}, {"eth1", {"10.0.0.1"}}}, nullptr,
         "192.168.1.20"},
        {"a public real address beats a private virtual one", {{"eth0", {"203.0.113.7"}}, hyperv}, nullptr,
         "203.0.113.7"},
        {"only loopback and link-local", {{"lo", {"127.0.0.1"}, true, true, true}, {"eth0", {"169.254.3.4"}}},
         nullptr, "none"},
        {"nothing at all", {}, nullptr, "none"},
    };
    for (const auto& c : cases) {
        std::vector<NetworkAdapter> adapters;
        for (const auto& row : c.adapters) adapters.push_back(adapter(row));
        SimNetworkInfo network;
        network.set_adapters(adapters);
        network.set_probe(c.probe ? std::optional(ip(c.probe)) : std::nullopt);
        EXPECT_EQ(text_of(preferred_lan_ipv4(network)), c.expected) << c.what;
    }
}

TEST(LinuxNetwork, LoopbackFlagAndProbeAddressOfThisMachine) {
    LinuxNetworkInfo network;
    auto adapters = network.adapters();
    std::vector<Ipv4Address> listed;
    for (const auto& a : adapters) {
        listed.insert(listed.end(), a.ipv4.begin(), a.ipv4.end());
        EXPECT_FALSE(a.name.empty());
        if (a.name != "lo") continue;
        EXPECT_TRUE(a.loopback);
        EXPECT_FALSE(a.point_to_point);
        if (a.up) {
            EXPECT_NE(std::find(a.ipv4.begin(), a.ipv4.end(), ip("127.0.0.1")), a.ipv4.end());
        }
    }
    // Without a route the probe gives nothing; with one, it is the address of a listed interface.
    if (auto probe = network.probe_local_ipv4()) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), *probe), listed.end()) << probe->to_string();
    }
}

}  // namespace
}  // namespace vl
