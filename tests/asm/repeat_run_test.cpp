// The assembler run again and again in one process: every run makes its own
// context and leaves nothing behind, so the same source gives the same
// object, listing and console every time, memory stays flat, and runs of
// different sources (one after another or at the same time) do not meet.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define TMS7_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TMS7_TEST_ASAN 1
#endif
#endif

#if defined(TMS7_TEST_ASAN)
// The sanitizer runtime's count (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int REPEATS = 1000;  // about a second in a Debug build with the sanitizers
constexpr int SETTLE_RUNS = 100;

struct Outcome {
    int exit_code = 0;
    std::string console;
    std::map<std::string, std::string> files;

    bool operator==(const Outcome&) const = default;
};

struct Job {
    std::map<std::string, std::string> sources;
    std::string tail;
    long long write_limit = -1;
};

Outcome run(const Job& job) {
    tms7::MemoryPlatform mem;
    mem.files = job.sources;
    mem.write_limit = job.write_limit;
    tms7::Platform platform = mem.platform(job.tail);
    Outcome out;
    out.exit_code = tms7::run_assembler(platform);
    out.console = mem.console_output + mem.error_output;
    out.files = std::move(mem.files);
    return out;
}

// Bytes the allocator has handed out and not yet taken back; -1 where it
// cannot tell.
long long bytes_in_use() {
#if defined(TMS7_TEST_ASAN)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    return static_cast<long long>(mallinfo2().uordblks);
#else
    return -1;
#endif
}

// Two modules, nested macro calls, an include file, true and false IF
// branches, a cross reference and errors in both modules.
const Job& busy_job() {
    static const Job job{
        {{"MAIN.zsx",
          "* Two modules, macros, an include, conditionals and errors.\n"
          " MACRO #ADDN\n ADD %\\0,R\\1\n IF \\1-3\n INC R\\1\n ELSE\n DEC R\\1\n ENDIF\n ENDMAC\n"
          " MACRO #TWICE\n #ADDN \\0,\\1\n #ADDN \\0,3\n ENDMAC\n"
          " NAME FIRST\n TITL 'REPEAT'\n PUBLIC START\nSTART: MOV %1,A\n$DEFS\n #TWICE 5,4\n"
          " IF COUNT\n DATA COUNT,START\n ELSE\n BAD\n ENDIF\n JMP MISSING\n ENDMOD START\n"
          " NAME SECOND\n EXTERN START\nLOOP DJNZ R5,LOOP\n BR @START\n FOO\n TEXT 'DONE'\n END\n"},
         {"DEFS.zsx", "COUNT EQU 3\n RSEG CODE\n NOP\n"}},
        "MAIN,MAIN,MAIN,X"};
    return job;
}

// A clean single module with a different listing layout.
const Job& quiet_job() {
    static const Job job{
        {{"OTHER.zsx", " MACRO #CLR\n CLR R\\0\n ENDMAC\n #CLR 7\nHERE EQU $\n JMP HERE\n END\n"}},
        "OTHER,OTHER,OTHER,F"};
    return job;
}

// A run that ends with a fatal error (the object's disk fills up).
Job full_disk_job() {
    Job job = busy_job();
    job.write_limit = 20;
    return job;
}

TEST(RepeatRun, SameSourceGivesTheSameResultsEveryTimeInFlatMemory) {
    const Outcome first = run(busy_job());
    ASSERT_EQ(first.exit_code, 2) << first.console;
    ASSERT_NE(first.console.find("Invalid instruction"), std::string::npos) << first.console;
    ASSERT_NE(first.console.find("Undefined label"), std::string::npos) << first.console;
    ASSERT_FALSE(first.files.at("MAIN.lst").empty());
    ASSERT_FALSE(first.files.at("MAIN.r12").empty());
    long long settled = -1;
    for (int i = 1; i < REPEATS; ++i) {
        if (i == SETTLE_RUNS) settled = bytes_in_use();
        // Comparing whole outcomes on every run keeps the test cheap enough.
        ASSERT_TRUE(run(busy_job()) == first) << "run " << i + 1 << " differs";
    }
    long long end = bytes_in_use();
    if (settled < 0 || end < 0) GTEST_SKIP() << "the allocator does not tell its bytes in use";
    // A run that kept anything (a few hundred bytes at least) would have
    // added it hundreds of times by now.
    EXPECT_LE(end - settled, 16 * 1024) << "after " << SETTLE_RUNS << " runs: " << settled << ", after "
                                        << REPEATS << ": " << end;
}

TEST(RepeatRun, DifferentSourcesOneAfterAnotherAreUnaffected) {
    const std::vector<Job> jobs = {busy_job(), quiet_job(), full_disk_job()};
    std::vector<Outcome> alone;
    for (const Job& job : jobs) alone.push_back(run(job));
    ASSERT_EQ(alone[1].exit_code, 0) << alone[1].console;
    ASSERT_NE(alone[2].console.find("Fatal error"), std::string::npos) << alone[2].console;
    for (int round = 0; round < 20; ++round) {
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            std::size_t j = (k + static_cast<std::size_t>(round)) % jobs.size();
            ASSERT_TRUE(run(jobs[j]) == alone[j]) << "round " << round << ", job " << j;
        }
    }
}

// Contexts that run at the same time share nothing either.
TEST(RepeatRun, ContextsRunningAtTheSameTimeGiveTheResultsOfRunsAlone) {
    const std::vector<Job> jobs = {busy_job(), quiet_job(), full_disk_job(), busy_job()};
    std::vector<Outcome> alone;
    for (const Job& job : jobs) alone.push_back(run(job));
    std::vector<int> mismatches(jobs.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        threads.emplace_back([&, j] {
            for (int i = 0; i < 25; ++i) mismatches[j] += run(jobs[j]) == alone[j] ? 0 : 1;
        });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t j = 0; j < jobs.size(); ++j) EXPECT_EQ(mismatches[j], 0) << "job " << j;
}

}  // namespace
