#include <chrono>
#include <future>

#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include "test_app.hpp"
#include "actions/action_runner.hpp"
#include "actions/main_thread_call.hpp"
#include "actions/media_key.hpp"
#include "actions/press_check.hpp"
#include "actions/text_input.hpp"
#include "platform/input_event_text.hpp"

namespace vl {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

ButtonConfig button(std::string action_type) { return test_button("btn_7", std::move(action_type)); }

ActionStep shortcut_step(std::string keys, std::uint64_t delay_ms = 0) {
    ActionStep step;
    step.action_type = "shortcut";
    step.shortcut_value = std::move(keys);
    step.delay_ms = delay_ms;
    return step;
}

class RunnerTest : public ::testing::Test {
protected:
    ActionResult run(ButtonConfig b) { return app.run(run_button_action(app.app, std::move(b))); }

    TestApp app;
};

TEST_F(RunnerTest, AFailureIsReportedOnAllThreeChannels) {
    testing::internal::CaptureStderr();
    auto result = run(button("shortcut"));
    std::string stderr_text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.error(), "Missing shortcut value");
    EXPECT_EQ(stderr_text, "Action failed (shortcut): Missing shortcut value\n");
    Json payload = {{"buttonId", "btn_7"}, {"error", "Missing shortcut value"}, {"kind", "error"}};
    EXPECT_EQ(app.shell.events(), (std::vector<std::pair<std::string, Json>>{{"action-error", payload}}));
    EXPECT_EQ(app.pad_messages(),
              Texts{R"({"type":"toast","payload":{"buttonId":"btn_7","error":"Missing shortcut value","kind":"error"}})"});
}

TEST_F(RunnerTest, SuccessAndDisplayOnlyButtonsReportNothing) {
    auto shortcut = button("shortcut");
    shortcut.shortcut_value = "Ctrl+C";
    EXPECT_TRUE(run(shortcut));
    auto clock = button("command");
    clock.button_kind = "clock";
    EXPECT_TRUE(run(clock));
    auto page = button("page");
    page.steps = std::vector<ActionStep>{};
    EXPECT_TRUE(run(page));
    EXPECT_EQ(event_texts(app.input.events()), (Texts{"Control down", "Unicode('c') down", "Unicode('c') up",
                                                      "Control up"}));
    EXPECT_TRUE(app.shell.events().empty());
    EXPECT_TRUE(app.pad_messages().empty());
    // Only the exact kinds are display-only.
    auto capital = button("macro");
    capital.button_kind = "Clock";
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(capital).error(), "Unsupported action type: macro");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Action failed (macro): Unsupported action type: macro\n");
}

// The first step's keys stay pressed-and-released, the third never runs, and
// the one report names the button's own type with the second step's failure.
TEST_F(RunnerTest, AFailingStepEndsTheSequence) {
    auto b = button("page");
    b.shortcut_value = "Ctrl+Z";  // ignored: the steps run instead
    b.steps = {shortcut_step("A"), shortcut_step("Ctrl+Foo", 20), shortcut_step("B")};
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(b).error(), "Unrecognized key token: 'Foo'");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Action failed (page): Unrecognized key token: 'Foo'\n");
    EXPECT_EQ(event_texts(app.input.events()), (Texts{"Unicode('a') down", "Unicode('a') up"}));
    EXPECT_EQ(app.pad_messages().size(), 1u);
}

TEST_F(RunnerTest, StepsWaitTheirDelaysInOrder) {
    auto b = button("shortcut");
    b.steps = {shortcut_step("A", 0), shortcut_step("B", 300), shortcut_step("C", 0)};
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(run(b));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_EQ(event_texts(app.input.events()),
              (Texts{"Unicode('a') down", "Unicode('a') up", "Unicode('b') down", "Unicode('b') up",
                     "Unicode('c') down", "Unicode('c') up"}));
}

// With one runtime worker, a second press completes while the first waits in
// its delay: the waiting step holds no thread.
TEST(RunnerDelay, AWaitingStepHoldsNoWorker) {
    TestApp one_worker({.workers = 1});
    auto slow = button("shortcut");
    slow.steps = {shortcut_step("A", 60'000)};
    auto waiting = asio::co_spawn(one_worker.runtime.executor(), run_button_action(one_worker.app, slow),
                                  asio::use_future);
    auto quick = button("shortcut");
    quick.shortcut_value = "B";
    auto done = asio::co_spawn(one_worker.runtime.executor(), run_button_action(one_worker.app, quick),
                               asio::use_future);
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(done.get());
    EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);
    one_worker.runtime.stop();
}

TEST_F(RunnerTest, InputRunsOnTheMainThread) {
    EXPECT_TRUE(app.run(call_on_main_thread(app.app, {type_text, "x"})));
    EXPECT_TRUE(app.run(call_on_main_thread(app.app, MainThreadAction::paste())));
    EXPECT_EQ(event_texts(app.input.events()), (Texts{"text 'x' down", "text 'x' up", "Control down",
                                                      "Unicode('v') down", "Unicode('v') up", "Control up"}));
    // A closure that the event loop drops gives its own failure, not a hang.
    app.shell.drop_main_jobs = true;
    EXPECT_EQ(app.run(call_on_main_thread(app.app, {press_media_key, "mute"})).error(),
              kMainThreadResultLost);
}

TEST_F(RunnerTest, MediaAndTextFailuresComeFromTheirOperations) {
    auto media = button("media");
    media.media_action = "Play_Pause";
    auto text = button("text");
    text.text_value = "";
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(media).error(), "Unsupported media key: Play_Pause");
    EXPECT_EQ(run(text).error(), "natv.textMissing|");
    EXPECT_EQ(run(button("apple_shortcut")).error(), "natv.appleShortcutMissing|");
    auto app_button = button("app");
    app_button.app_path = "/usr/bin/true";
    EXPECT_EQ(run(app_button).error(), "Failed to spawn App process: process creation is unavailable");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.pad_messages().size(), 4u);
}

class TriggerMacroTest : public RunnerTest {
protected:
    void SetUp() override {
        Json layout = {{"boards", {{{"id", "board_1"},
                                    {"pages", {{{"id", "page_1"},
                                                {"buttons", {{{"id", "btn_7"},
                                                              {"actionType", "shortcut"},
                                                              {"shortcutValue", "Ctrl+C"}}}}}}}}}},
                       {"activeBoardId", "board_1"}};
        ASSERT_FALSE(app.core.layout.save_layout(app.config_dir(), layout));
    }

    // Presses as a pad does and waits until its report or all four key events of Ctrl+C have arrived.
    void press(const Json& payload) {
        on_trigger_macro(app.app, payload);
        for (int i = 0; i < 1000 && app.input.events().size() < 4 && app.shell.events().empty(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }
};

TEST_F(TriggerMacroTest, ASavedButtonRuns) {
    press(parse_strict(R"({"id":"btn_7","label":"x","backgroundColor":"#000","actionType":"shortcut","shortcutValue":"Ctrl+C"})").value());
    EXPECT_EQ(event_texts(app.input.events()).size(), 4u);
    EXPECT_TRUE(app.shell.events().empty());
}

TEST_F(TriggerMacroTest, APressUnlikeTheSavedButtonIsRefusedAndReported) {
    testing::internal::CaptureStderr();
    press(Json{{"id", "btn_7"}, {"label", "x"}, {"backgroundColor", "#000"}, {"actionType", "command"},
               {"commandValue", "rm -rf ~"}});
    std::string stderr_text = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.input.events().empty());
    ASSERT_EQ(app.shell.events().size(), 1u);
    EXPECT_EQ(app.shell.events()[0].second["error"], std::string(kPressRefused));
    EXPECT_NE(stderr_text.find("[actions] refused a press: button \"btn_7\" holds no \"command\" action"),
              std::string::npos)
        << stderr_text;
    EXPECT_NE(stderr_text.find("Action failed (command): " + std::string(kPressRefused)), std::string::npos);
}

TEST_F(TriggerMacroTest, PayloadsThatDoNotReadAreDropped) {
    testing::internal::CaptureStderr();
    // A text is no button, whatever it holds.
    for (const Json& payload : {Json("{\"id\":1}"), Json("not json"), Json{{"id", "btn_7"}}, Json(nullptr),
                                Json(R"({"id":"btn_7","id":"btn_7","label":"x","backgroundColor":"#000","actionType":"shortcut","shortcutValue":"Ctrl+C"})")}) {
        on_trigger_macro(app.app, payload);
    }
    // A valid press afterwards is the only one that runs.
    press(Json{{"id", "btn_7"}, {"label", "x"}, {"backgroundColor", "#000"}, {"actionType", "shortcut"},
               {"shortcutValue", "Ctrl+C"}});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(app.shell.events().empty());
    EXPECT_EQ(event_texts(app.input.events()).size(), 4u);
}

}  // namespace
}  // namespace vl
