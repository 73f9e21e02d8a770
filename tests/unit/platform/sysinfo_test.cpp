#include <gtest/gtest.h>

#include <string>

#include "platform/linux/proc_sysinfo.hpp"
#include "platform/sysinfo.hpp"

namespace vl {
namespace {

const std::filesystem::path kProcFixtures = std::filesystem::path(VELMORA_FIXTURES) / "proc";

TEST(ProcSystemInfo, BusyShareBetweenTwoReadsCountsIowaitAsIdle) {
    // Between the two files: 600 ticks busy (guest time already inside user),
    // 1400 idle of which 500 waiting for input or output.
    ProcSystemInfo first(kProcFixtures / "first");
    ProcSystemInfo second(kProcFixtures / "second");
    auto before = first.cpu_times();
    auto after = second.cpu_times();
    ASSERT_TRUE(before) << before.error();
    ASSERT_TRUE(after) << after.error();
    EXPECT_EQ(*before, (CpuTimes{1400, 8400}));
    EXPECT_EQ(*after, (CpuTimes{2000, 9800}));
    EXPECT_FLOAT_EQ(cpu_busy_percent(*before, *after), 30.0f);
}

TEST(ProcSystemInfo, MemoryLoadFromTotalAndAvailable) {
    auto memory = ProcSystemInfo(kProcFixtures / "first").memory();
    ASSERT_TRUE(memory) << memory.error();
    EXPECT_EQ(*memory, (MemoryFigures{16000000ull * 1024, 4000000ull * 1024}));
    EXPECT_FLOAT_EQ(memory_load_percent(*memory), 75.0f);
}

TEST(ProcSystemInfo, MissingFilesAreErrors) {
    ProcSystemInfo nowhere(kProcFixtures / "missing");
    auto times = nowhere.cpu_times();
    ASSERT_FALSE(times);
    EXPECT_NE(times.error().find("stat: No such file or directory (os error 2)"), std::string::npos) << times.error();
    EXPECT_FALSE(nowhere.memory());
}

TEST(ProcSystemInfo, ThisMachinesFiguresAreInRange) {
    ProcSystemInfo proc;
    auto before = proc.cpu_times();
    auto memory = proc.memory();
    ASSERT_TRUE(before) << before.error();
    ASSERT_TRUE(memory) << memory.error();
    EXPECT_GT(memory->total_bytes, 0u);
    float load = memory_load_percent(*memory);
    EXPECT_GT(load, 0.0f);
    EXPECT_LT(load, 100.0f);
    volatile std::uint64_t spin = 0;
    for (int i = 0; i < 20'000'000; ++i) spin = spin + i;
    auto after = proc.cpu_times();
    ASSERT_TRUE(after);
    EXPECT_GT(after->busy, before->busy) << "the spin above kept a processor busy";
    float cpu = cpu_busy_percent(*before, *after);
    EXPECT_GT(cpu, 0.0f);
    EXPECT_LE(cpu, 100.0f);
}

TEST(ProcStatText, CpuLine) {
    struct Case {
        const char* text;
        std::optional<CpuTimes> times;
        const char* error;
    } cases[] = {
        {"cpu  1 2 3 4 5 6 7 8 9 10\n", CpuTimes{1 + 2 + 3 + 6 + 7 + 8, 4 + 5}, ""},
        {"cpu 10 0 5 100\n", CpuTimes{15, 100}, ""},  // a kernel without iowait and later fields
        {"cpu\t1\t1\t1\t1\t1\n", CpuTimes{3, 2}, ""},
        {"intr 5\ncpu0 9 9 9 9\ncpu  1 1 1 1\n", CpuTimes{3, 1}, ""},
        {"cpu0 1 2 3 4\n", std::nullopt, "the cpu line is missing"},
        {"", std::nullopt, "the cpu line is missing"},
        {"cpu 1 2 3\n", std::nullopt, "the cpu line is too short"},
        {"cpu 1 2 x 4\n", std::nullopt, "the cpu line is malformed"},
        {"cpu 1 2 -3 4\n", std::nullopt, "the cpu line is malformed"},
        {"cpu 1 2 3 99999999999999999999999\n", std::nullopt, "the cpu line is malformed"},
    };
    for (const auto& c : cases) {
        auto times = parse_proc_stat(c.text);
        if (c.times) {
            ASSERT_TRUE(times) << c.text << times.error();
            EXPECT_EQ(*times, *c.times) << c.text;
        } else {
            ASSERT_FALSE(times) << c.text;
            EXPECT_EQ(times.error(), c.error) << c.text;
        }
    }
}

TEST(ProcMeminfoText, TotalAndAvailable) {
    struct Case {
        const char* text;
        std::optional<MemoryFigures> memory;
        const char* error;
    } cases[] = {
        {"MemTotal: 100 kB\nMemFree: 10 kB\nMemAvailable: 40 kB\n", MemoryFigures{102400, 40960}, ""},
        {"MemAvailable:\t40 kB\nMemTotal:\t100 kB", MemoryFigures{102400, 40960}, ""},
        {"MemTotal: 100 kB\nMemFree: 10 kB\n", std::nullopt, "MemAvailable is missing"},
        {"MemTotalX: 100 kB\nMemAvailable: 1 kB\n", std::nullopt, "MemTotal is missing"},
        {"MemTotal: lots kB\nMemAvailable: 1 kB\n", std::nullopt, "MemTotal is malformed"},
        {"MemTotal: 100 MB\nMemAvailable: 1 kB\n", std::nullopt, "MemTotal is malformed"},
        {"MemTotal: 100 kB\nMemAvailable: 18014398509481984 kB\n", std::nullopt, "MemAvailable is malformed"},
    };
    for (const auto& c : cases) {
        auto memory = parse_proc_meminfo(c.text);
        if (c.memory) {
            ASSERT_TRUE(memory) << c.text << memory.error();
            EXPECT_EQ(*memory, *c.memory) << c.text;
        } else {
            ASSERT_FALSE(memory) << c.text;
            EXPECT_EQ(memory.error(), c.error) << c.text;
        }
    }
}

TEST(SystemLoad, BusyShareAndMemoryLoad) {
    struct CpuCase {
        CpuTimes before, after;
        float percent;
    } cpu_cases[] = {
        {{100, 100}, {100, 100}, 0.0f},     // no time passed
        {{100, 100}, {200, 100}, 100.0f},   // only busy
        {{100, 100}, {100, 300}, 0.0f},     // only idle
        {{100, 500}, {150, 450}, 100.0f},   // idle went backwards: counts as unchanged
        {{500, 100}, {400, 200}, 0.0f},     // busy went backwards
        {{0, 0}, {1, 2}, 100.0f / 3.0f},
    };
    for (const auto& c : cpu_cases) {
        EXPECT_FLOAT_EQ(cpu_busy_percent(c.before, c.after), c.percent) << c.after.busy << "/" << c.after.idle;
    }
    struct MemoryCase {
        MemoryFigures memory;
        float percent;
    } memory_cases[] = {
        {{0, 0}, 0.0f},
        {{0, 5}, 0.0f},
        {{1000, 1000}, 0.0f},
        {{1000, 0}, 100.0f},
        {{1000, 2000}, 0.0f},
        {{3, 2}, 100.0f / 3.0f},
    };
    for (const auto& c : memory_cases) {
        EXPECT_FLOAT_EQ(memory_load_percent(c.memory), c.percent) << c.memory.total_bytes << "/" << c.memory.available_bytes;
    }
}

TEST(SystemInfoReader, EachRefreshCoversTheTimeSinceThePreviousOne) {
    struct Scripted final : SystemInfoPort {
        std::vector<std::expected<CpuTimes, std::string>> readings;
        std::size_t next = 0;
        std::expected<CpuTimes, std::string> cpu_times() override { return readings.at(next++); }
        std::expected<MemoryFigures, std::string> memory() override { return std::unexpected(std::string("no memory")); }
    } port;
    port.readings = {CpuTimes{0, 0}, CpuTimes{50, 50}, std::unexpected(std::string("gone")), CpuTimes{150, 50}};
    SystemInfoReader reader(port);
    EXPECT_FLOAT_EQ(reader.refresh_cpu_percent(), 50.0f);
    EXPECT_FLOAT_EQ(reader.refresh_cpu_percent(), 0.0f) << "a failed reading";
    EXPECT_FLOAT_EQ(reader.refresh_cpu_percent(), 100.0f) << "since the last good reading";
    EXPECT_FLOAT_EQ(reader.memory_percent(), 0.0f);
}

}  // namespace
}  // namespace vl
