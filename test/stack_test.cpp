// How deep into the stack a call of summa, korrutis or erinevad goes, measured: each call runs
// alone on a thread whose stack this test allocates and paints, and the lowest word that no longer
// holds the paint is the deepest that the call went. Over runs of every length up to where
// erinevad's long-run code starts and beyond, and over every pattern of runs.h and every list of
// attacks.h, no call may go deeper than the header says of its function:
// ARRAY_REPORT_<FUNCTION>_STACK_LIMIT in bytes, or ARRAY_REPORT_<FUNCTION>_UNOPTIMIZED_STACK_LIMIT in
// a build without optimization, which CMake reads from the header's own sentences. A sanitizer's
// frames are its own, so in such a build (ARRAY_REPORT_SANITIZED) the peaks are printed and not
// held to the header. Linux only.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <array-report/functions.h>

#include "attacks.h"
#include "oracles.h"
#include "runs.h"

namespace {

// The library and this test are built with the same flags: optimized where this is.
#ifdef __OPTIMIZE__
constexpr std::size_t limits[] = {ARRAY_REPORT_SUMMA_STACK_LIMIT, ARRAY_REPORT_KORRUTIS_STACK_LIMIT,
                                  ARRAY_REPORT_ERINEVAD_STACK_LIMIT};
#else
constexpr std::size_t limits[] = {ARRAY_REPORT_SUMMA_UNOPTIMIZED_STACK_LIMIT,
                                  ARRAY_REPORT_KORRUTIS_UNOPTIMIZED_STACK_LIMIT,
                                  ARRAY_REPORT_ERINEVAD_UNOPTIMIZED_STACK_LIMIT};
#endif

constexpr std::uint64_t paint = 0xA5C3'5A3C'96E1'69E1U;
constexpr std::size_t stack_bytes = std::size_t{1} << 20;  // far more than any call takes

// none calls nothing: what the thread takes of its stack by itself.
enum class Function { none, summa, korrutis, erinevad };
constexpr Function functions[] = {Function::summa, Function::korrutis, Function::erinevad};

const char* name_of(Function function)
{
    switch (function) {
    case Function::none:
        return "nothing";
    case Function::summa:
        return "summa";
    case Function::korrutis:
        return "korrutis";
    case Function::erinevad:
        return "erinevad";
    }
    return "?";
}

struct Call {
    Function function;
    const std::int32_t* run;
    std::int32_t count;
    const std::uint64_t* lowest;  // the stack's lowest word
    std::int32_t answer;
    const volatile std::uint64_t* deepest;  // the deepest word that the thread changed
};

// The thread's body: makes the call, then finds the deepest word it changed, calling nothing more
// that could paint over it. The stack is its own, so the sanitizers have nothing to say of it.
#if defined(__clang__)
__attribute__((noinline, no_sanitize("address", "thread")))
#else
__attribute__((noinline, no_sanitize_address, no_sanitize_thread))
#endif
void*
make_call(void* argument)
{
    Call& call = *static_cast<Call*>(argument);
    switch (call.function) {
    case Function::none:
        break;
    case Function::summa:
        call.answer = summa(call.run, call.count);
        break;
    case Function::korrutis:
        call.answer = korrutis(call.run, call.count);
        break;
    case Function::erinevad:
        call.answer = erinevad(call.run, call.count) ? 1 : 0;
        break;
    }
    const volatile std::uint64_t* word = call.lowest;
    while (*word == paint) ++word;
    call.deepest = word;
    return nullptr;
}

// A stack of stack_bytes above a guard page, painted anew for each call.
class PaintedStack {
public:
    PaintedStack()
    {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // An anonymous mapping has no file: its descriptor is -1, as POSIX asks.
        // cppcheck-suppress invalidFunctionArg
        void* memory = mmap(nullptr, page_ + stack_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return;
        memory_ = static_cast<unsigned char*>(memory);
        if (mprotect(memory_, page_, PROT_NONE) != 0) {
            munmap(memory_, page_ + stack_bytes);
            memory_ = nullptr;
        }
    }
    PaintedStack(const PaintedStack&) = delete;
    PaintedStack& operator=(const PaintedStack&) = delete;
    ~PaintedStack()
    {
        if (memory_ != nullptr) munmap(memory_, page_ + stack_bytes);
    }

    // Runs the call on a thread of this stack and gives how many bytes of it the thread took, from
    // its top; 0 when no such thread could be made, or when the call reached the stack's bottom.
    std::size_t run(Call& call)
    {
        if (memory_ == nullptr) return 0;
        auto* const lowest = reinterpret_cast<std::uint64_t*>(memory_ + page_);
        std::fill(lowest, lowest + stack_bytes / sizeof(std::uint64_t), paint);
        call.lowest = lowest;
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return 0;
        pthread_t thread;
        const bool started = pthread_attr_setstack(&attributes, lowest, stack_bytes) == 0 &&
                             pthread_create(&thread, &attributes, make_call, &call) == 0;
        pthread_attr_destroy(&attributes);
        if (!started) return 0;
        pthread_join(thread, nullptr);
        if (*lowest != paint) return 0;
        return stack_bytes - static_cast<std::size_t>(call.deepest - lowest) * sizeof(std::uint64_t);
    }

private:
    std::size_t page_ = 0;
    unsigned char* memory_ = nullptr;
};

// A run, or the first count elements of one.
struct Shape {
    std::string name;
    const std::vector<std::int32_t>* run;
    std::size_t count;
    bool distinct;
};

// Distinct values at every length up to a few hundred, where the code of each function changes,
// and at the powers of two up to a million, as the starts of one spread run; that run with an
// equal pair as far apart as can be, which the whole run must be checked to find; and every
// pattern and attack at 256 Ki elements.
std::vector<Shape> shapes()
{
    constexpr std::size_t longest = std::size_t{1} << 20;
    static const std::vector<std::int32_t> spread = runs::sparse_run(longest + 1, 31);
    static const std::vector<std::int32_t> with_a_pair = [] {
        std::vector<std::int32_t> run(spread.begin(), spread.end() - 1);
        run.back() = run.front();
        return run;
    }();
    std::vector<Shape> all;
    for (std::size_t length = 0; length <= 320; ++length) all.push_back({"spread", &spread, length, true});
    for (std::size_t length = 512; length <= longest; length *= 2) {
        if (length < 8192) all.push_back({"spread", &spread, length - 1, true});
        all.push_back({"spread", &spread, length, true});
        if (length < 8192) all.push_back({"spread", &spread, length + 1, true});
    }
    all.push_back({"spread, with its first value again at its end", &with_a_pair, with_a_pair.size(), false});
    static const std::vector<std::pair<const char*, std::vector<std::int32_t>>> patterns = [] {
        std::vector<std::pair<const char*, std::vector<std::int32_t>>> made;
        for (const runs::Pattern& pattern : runs::hostile_patterns())
            made.emplace_back(pattern.name, pattern.make(1U << 18));
        for (const std::vector<runs::Pattern>* list :
             {&runs::attack_patterns(), &runs::ordered_attacks(), &runs::presorted_patterns()})
            for (const runs::Pattern& pattern : *list) made.emplace_back(pattern.name, pattern.make(1U << 18));
        return made;
    }();
    for (const auto& [name, run] : patterns) all.push_back({name, &run, run.size(), true});
    // Sub-buckets of 32-bit entries crowded into a few of their values: 300 into 4,096, and, in a
    // shorter run whose sub-buckets are wider, 40 in a row, which agree in every digit but their
    // last and so are parted over the most levels.
    const auto crowded_into = [](std::size_t spread_length, std::int32_t count, std::int32_t step) {
        constexpr std::int32_t cluster = -(1 << 30);
        const auto width = static_cast<std::uint32_t>(count * step);
        std::vector<std::int32_t> run = runs::sparse_run(spread_length, 32);
        run.erase(std::remove_if(run.begin(), run.end(),
                                 [width](std::int32_t x) {
                                     return static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(cluster) < width;
                                 }),
                  run.end());
        for (std::int32_t i = 0; i < count; ++i) run.push_back(cluster + step * i);
        return runs::shuffled(run, 33);
    };
    static const std::vector<std::int32_t> crowded = crowded_into(2'700, 300, 13);
    static const std::vector<std::int32_t> in_a_row = crowded_into(600, 40, 1);
    all.push_back({"a crowded sub-bucket of 32-bit entries", &crowded, crowded.size(), true});
    all.push_back({"a sub-bucket of 32-bit entries crowded into 40 values in a row", &in_a_row, in_a_row.size(), true});
    return all;
}

std::string describe(const Shape& shape)
{
    return shape.name + " of " + std::to_string(shape.count) + " elements";
}

std::int32_t expected_answer(Function function, const Shape& shape)
{
    const std::vector<std::int32_t> run(shape.run->begin(),
                                        shape.run->begin() + static_cast<std::ptrdiff_t>(shape.count));
    switch (function) {
    case Function::none:
        break;
    case Function::summa:
        return oracle_sum(run);
    case Function::korrutis:
        return oracle_product(run);
    case Function::erinevad:
        return shape.distinct ? 1 : 0;
    }
    return -1;
}

// How deep one call went: what its thread took beyond what a thread that calls nothing takes
// (harness). A call without a thread, or through all of its stack, fails the test and counts 0.
std::size_t depth_of(PaintedStack& stack, std::size_t harness, Function function, const Shape& shape)
{
    Call call{function, shape.run->data(), static_cast<std::int32_t>(shape.count), nullptr, -1, nullptr};
    const std::size_t taken = stack.run(call);
    const std::string what = std::string(name_of(function)) + " over " + describe(shape);
    if (taken == 0) {
        ADD_FAILURE() << what << ": no thread, or the call went through all of its stack";
        return 0;
    }
    EXPECT_EQ(call.answer, expected_answer(function, shape)) << what;
    return taken > harness ? taken - harness : 0;
}

struct Deepest {
    std::size_t bytes = 0;
    std::string shape;
};

TEST(StackDepth, EveryCallWithinTheHeadersBound)
{
    PaintedStack stack;
    Call nothing{Function::none, nullptr, 0, nullptr, 0, nullptr};
    const std::size_t harness = stack.run(nothing);
    ASSERT_NE(harness, 0U) << "no thread on a stack of its own";
    Deepest deepest[std::size(functions)];
    for (const Shape& shape : shapes())
        for (std::size_t k = 0; k < std::size(functions); ++k) {
            const std::size_t depth = depth_of(stack, harness, functions[k], shape);
            if (depth > deepest[k].bytes || deepest[k].shape.empty()) deepest[k] = {depth, describe(shape)};
        }
    std::printf("the thread alone takes %zu bytes; beyond that:\n", harness);
    for (std::size_t k = 0; k < std::size(functions); ++k) {
        std::printf("%-8s takes at most %6zu bytes of stack (%s); the header allows %zu\n", name_of(functions[k]),
                    deepest[k].bytes, deepest[k].shape.c_str(), limits[k]);
#ifndef ARRAY_REPORT_SANITIZED
        EXPECT_LE(deepest[k].bytes, limits[k])
            << name_of(functions[k]) << " over " << deepest[k].shape << " went deeper than the header says";
#endif
    }
#ifdef ARRAY_REPORT_SANITIZED
    std::printf("a sanitizer's build: the peaks are not held to the header's bound\n");
#endif
}

}  // namespace
