// The script engine's limits: a script that never ends is stopped at the time
// limit or by the caller's interrupt check, and an ordinary script never notices.
#include "spatial/ScriptEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace brindle::spatial;
using namespace std::chrono_literals;

namespace {

// Far beyond any test's run: only the interrupt check can stop a script under it.
constexpr auto kNoLimit = std::chrono::hours(1);

constexpr const char* kEndless = "function Endless(y, x, sep) { while (true) {} }";
constexpr const char* kSum = "function Sum(y, x, sep) { return y + x; }";

TEST(ScriptEngine, AnEndlessScriptStopsAtItsTimeLimitAndTheEngineRunsOn) {
    ScriptEngine engine(200ms);
    engine.addCode(kEndless);
    engine.addCode(kSum);
    try {
        engine.runCoordsFunction("Endless", 1, 2, ",");
        FAIL() << "returned";
    } catch (const ScriptTimedOut& error) {
        EXPECT_EQ(error.limit(), 200ms);
    }
    EXPECT_EQ(engine.runCoordsFunction("Sum", 1, 2, ","), "3");
    // A second stop is as sound as the first.
    EXPECT_THROW(engine.runCoordsFunction("Endless", 1, 2, ","), ScriptTimedOut);
    EXPECT_EQ(engine.runCoordsFunction("Sum", 3, 4, ","), "7");
}

TEST(ScriptEngine, AScriptCannotCatchItsStop) {
    ScriptEngine engine(200ms);
    engine.addCode("function Stubborn() { for (;;) { try { while (true) {} } catch (e) {} finally { continue; } } }");
    EXPECT_THROW(engine.runCoordsFunction("Stubborn", 1, 2, ","), ScriptTimedOut);
}

TEST(ScriptEngine, EndlessCodeAtLoadTimeIsStoppedToo) {
    ScriptEngine engine(200ms);
    EXPECT_THROW(engine.addCode("while (true) {}"), ScriptTimedOut);
    engine.addCode(kSum);
    EXPECT_EQ(engine.runCoordsFunction("Sum", 1, 2, ","), "3");
}

TEST(ScriptEngine, AnInterruptCheckThatSaysTrueStopsTheScriptAtOnce) {
    ScriptEngine engine(kNoLimit);
    engine.addCode(kEndless);
    int asked = 0;
    engine.setInterruptCheck([&] { return ++asked == 3; });
    EXPECT_THROW(engine.runCoordsFunction("Endless", 1, 2, ","), ScriptInterrupted);
    EXPECT_EQ(asked, 3) << "asked while the script ran, and not again after it said true";

    engine.setInterruptCheck([] { return false; });
    engine.addCode(kSum);
    EXPECT_EQ(engine.runCoordsFunction("Sum", 1, 2, ","), "3");
}

TEST(ScriptEngine, WhatACheckThrowsStopsTheScriptAndLeavesTheCall) {
    ScriptEngine engine(kNoLimit);
    engine.addCode(kEndless);
    engine.setInterruptCheck([]() -> bool { throw std::logic_error("the run is gone"); });
    try {
        engine.runCoordsFunction("Endless", 1, 2, ",");
        FAIL() << "returned";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "the run is gone");
    }
}

// Loops that live in built-in functions (join, push): the time limit holds
// inside them, where the engine's own count of instructions hardly moves, and
// the memory limit ends a script that grows well before the machine's memory.
TEST(ScriptEngine, AScriptThatAllocatesWithoutEndStopsAtItsTimeOrMemoryLimit) {
    // The same string again and again: the engine keeps it once, so only the time stops it.
    ScriptEngine timed(300ms, kScriptMemoryLimit);
    timed.addCode("function Hoard() { var a = []; for (;;) { a.push(new Array(100000).join('x')); } }");
    auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(timed.runCoordsFunction("Hoard", 1, 2, ","), ScriptTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    ScriptEngine bounded(kNoLimit, std::size_t{16} << 20);
    bounded.addCode("function Grow() { var a = []; for (;;) { a.push(new Array(100000).join('x') + a.length); } }");
    bounded.addCode(kSum);
    started = std::chrono::steady_clock::now();
    try {
        bounded.runCoordsFunction("Grow", 1, 2, ",");
        ADD_FAILURE() << "returned";
    } catch (const ScriptTooLarge& error) {
        EXPECT_EQ(error.limit(), std::size_t{16} << 20);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_EQ(bounded.runCoordsFunction("Sum", 1, 2, ","), "3") << "the engine runs on";
}

// A long but finite script is asked about and let be; its errors stay script errors.
TEST(ScriptEngine, AScriptThatEndsIsUnaffectedByTheCheck) {
    ScriptEngine engine(kNoLimit);
    int asked = 0;
    engine.setInterruptCheck([&] {
        ++asked;
        return false;
    });
    engine.addCode(
        "function Count(y, x, sep) { var n = 0; for (var i = 0; i < 3000000; i++) { n += i % 3; } return n; }");
    EXPECT_EQ(engine.runCoordsFunction("Count", 0, 0, ","), "3000000");
    EXPECT_GT(asked, 0);
    engine.addCode("function Broken() { return missing; }");
    EXPECT_THROW(engine.runCoordsFunction("Broken", 0, 0, ","), ScriptError);
}

// A text with a NUL once came back cut at it: "3920" for "3920\0" "324".
TEST(ScriptEngine, AResultWithANulIsAScriptErrorNotATextCutShort) {
    ScriptEngine engine(kNoLimit);
    engine.addCode("function Nul(y, x, sep) { return '3920\\u0000324'; }");
    engine.addCode("function Whole(y, x, sep) { return '3920' + sep + '324'; }");
    try {
        engine.runCoordsFunction("Nul", 0, 0, ",");
        FAIL() << "returned";
    } catch (const ScriptError& error) {
        EXPECT_STREQ(error.what(), "The function Nul gave a text with a NUL character.");
    }
    EXPECT_EQ(engine.runCoordsFunction("Whole", 0, 0, "/"), "3920/324");
}

}  // namespace
