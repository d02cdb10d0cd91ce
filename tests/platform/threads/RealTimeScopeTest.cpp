// The real-time scope and the checks that every test program holds: inside a scope, an
// allocation or a call that may wait for another thread fails the test that made it, on whatever
// thread, naming the call and the stack it came from; outside a scope, on another thread than the
// scope's, or with a call that never waits, nothing does. The allocation count of a thread
// (support/CountingAllocator.h) goes through the same hook.
#include "platform/system/RealTimeScope.h"
#include "support/CountingAllocator.h"
#include "support/system/realtime/RealTimeBreachListener.h"
#include "support/system/realtime/RealTimeBreaches.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <semaphore.h>
#include <shared_mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Outside the unnamed namespace and never inlined, so that a breach's stack names it.
namespace realtime_test {
[[gnu::noinline]] void AllocateFromANamedFunction();
}

namespace {

constexpr const char* kAllocation = "an allocation";
constexpr const char* kBlockingWait = "a blocking wait (";
constexpr std::size_t kBytes = 100;
constexpr std::size_t kCacheLine = 64;

// Where the planted allocations go, so that the compiler cannot leave them out.
void* volatile g_pKept = nullptr;

void OperatorNew() {
    g_pKept = new int(1);
    delete static_cast<int*>(g_pKept);
}
void ArrayNew() {
    g_pKept = new char[kBytes];
    delete[] static_cast<char*>(g_pKept);
}
void AlignedNew() {
    struct alignas(kCacheLine) CacheLine {
        char bytes[kCacheLine];
    };
    g_pKept = new CacheLine;
    delete static_cast<CacheLine*>(g_pKept);
}
void Malloc() {
    g_pKept = std::malloc(kBytes);
    std::free(g_pKept);
}
void Calloc() {
    g_pKept = std::calloc(1, kBytes);
    std::free(g_pKept);
}
void Realloc() {
    g_pKept = std::realloc(nullptr, kBytes);
    std::free(g_pKept);
}
void GrowAVector() {
    std::vector<int> values;
    values.push_back(1);
    g_pKept = values.data();
}
void MakeALongString() {
    std::string text(kBytes, 'x');
    g_pKept = text.data();
}
void LockAMutex() {
    std::mutex mutex;
    std::lock_guard lock(mutex);
}
void ReadLockASharedMutex() {
    std::shared_mutex mutex;
    std::shared_lock lock(mutex);
}
std::mutex g_conditionMutex;
std::condition_variable g_condition;
void WaitOnAConditionForAMoment() {
    std::unique_lock lock(g_conditionMutex);
    g_condition.wait_for(lock, std::chrono::microseconds(1));
}
void WaitOnAPostedSemaphore() {
    sem_t semaphore;
    sem_init(&semaphore, 0, 1);
    sem_wait(&semaphore);
    sem_destroy(&semaphore);
}

struct Breach {
    const char* pszName;
    void (*pMake)();
    // What the failure says of it.
    const char* pszReported;
    bool bWait;
};

const Breach kBreaches[] = {
    {"OperatorNew", OperatorNew, kAllocation, false},
    {"ArrayNew", ArrayNew, kAllocation, false},
    {"AlignedNew", AlignedNew, kAllocation, false},
    {"Malloc", Malloc, kAllocation, false},
    {"Calloc", Calloc, kAllocation, false},
    {"Realloc", Realloc, kAllocation, false},
    {"GrowAVector", GrowAVector, kAllocation, false},
    {"MakeALongString", MakeALongString, kAllocation, false},
    {"LockAMutex", LockAMutex, "a blocking wait (pthread_mutex_lock)", true},
    {"ReadLockASharedMutex", ReadLockASharedMutex, "a blocking wait (pthread_rwlock_rdlock)", true},
    {"WaitOnAConditionForAMoment", WaitOnAConditionForAMoment, "a blocking wait (pthread_cond_",
     true},
    {"WaitOnAPostedSemaphore", WaitOnAPostedSemaphore, "a blocking wait (sem_wait)", true},
};

void PrintTo(const Breach& breach, std::ostream* pOut) {
    *pOut << breach.pszName;
}

// Under a sanitizer, which replaces the locking functions itself, waits are not checked.
std::vector<Breach> CheckedBreaches() {
    std::vector<Breach> breaches;
    for (const Breach& breach : kBreaches) {
        if (!breach.bWait || CRealTimeBreaches::kWaitsChecked)
            breaches.push_back(breach);
    }
    return breaches;
}

class RealTimeBreach : public ::testing::TestWithParam<Breach> {};

TEST_P(RealTimeBreach, InsideAScopeFailsTheTestNamingTheCall) {
    const Breach& breach = GetParam();
    EXPECT_NONFATAL_FAILURE(
        {
            {
                CRealTimeScope scope;
                breach.pMake();
            }
            CRealTimeBreachListener::ReportBreaches();
        },
        breach.pszReported);
}

TEST_P(RealTimeBreach, OutsideAScopeIsNone) {
    GetParam().pMake();
    EXPECT_EQ(CRealTimeBreaches::TakeReport(), "");
}

INSTANTIATE_TEST_SUITE_P(Calls, RealTimeBreach, ::testing::ValuesIn(CheckedBreaches()),
                         [](const auto& param) { return std::string(param.param.pszName); });

TEST(RealTimeScope, MarksItsOwnThreadWhileItLivesAndNests) {
    std::atomic<bool> bMainInScope{false}, bLooked{false}, bSeenByOther{true};
    std::thread other([&] {
        while (!bMainInScope.load())
            std::this_thread::yield();
        bSeenByOther = IsInRealTimeScope();
        bLooked = true;
    });
    EXPECT_FALSE(IsInRealTimeScope());
    {
        CRealTimeScope outer;
        EXPECT_TRUE(IsInRealTimeScope());
        {
            CRealTimeScope inner;
            EXPECT_TRUE(IsInRealTimeScope());
        }
        EXPECT_TRUE(IsInRealTimeScope()) << "the inner scope's end ended the outer one";
        bMainInScope = true;
        while (!bLooked.load())
            std::this_thread::yield();
    }
    other.join();
    EXPECT_FALSE(bSeenByOther.load()) << "a scope marked another thread than its own";
    EXPECT_FALSE(IsInRealTimeScope());
}

// Calls that never wait and allocate nothing are what real-time code is made of.
TEST(RealTimeScope, CallsThatNeverWaitAreNoBreach) {
    std::mutex mutex;
    sem_t semaphore;
    sem_init(&semaphore, 0, 1);
    alignas(int) std::byte storage[sizeof(int)];
    {
        CRealTimeScope scope;
        if (mutex.try_lock())
            mutex.unlock();
        sem_trywait(&semaphore);
        g_pKept = new (storage) int(1);
    }
    sem_destroy(&semaphore);
    EXPECT_EQ(CRealTimeBreaches::TakeReport(), "");
}

TEST(RealTimeScope, AnotherThreadsScopeLeavesThisThreadUnchecked) {
    std::atomic<bool> bInScope{false}, bDone{false};
    std::thread other([&] {
        CRealTimeScope scope;
        bInScope = true;
        while (!bDone.load())
            std::this_thread::yield();
    });
    while (!bInScope.load())
        std::this_thread::yield();
    Malloc();
    OperatorNew();
    bDone = true;
    other.join();
    EXPECT_EQ(CRealTimeBreaches::TakeReport(), "");
}

TEST(RealTimeScope, TheStackOfABreachNamesTheFunctionThatMadeIt) {
    {
        CRealTimeScope scope;
        realtime_test::AllocateFromANamedFunction();
    }
    const std::string report = CRealTimeBreaches::TakeReport();
    EXPECT_NE(report.find("an allocation ("), std::string::npos) << report;
    EXPECT_NE(report.find("realtime_test::AllocateFromANamedFunction()"), std::string::npos)
        << report;
}

// libgomp's allocations for a parallel region, which FluidSynth's rendering makes on every
// block, are let pass and counted; the rest of the same scope is still checked. On a thread new
// to libgomp, whose first region allocates the thread's pool with malloc: every build's hook
// sees that one (ThreadSanitizer's does not see the aligned allocation of each region's team).
TEST(RealTimeScope, AKnownBreachOfALibraryIsLetPassAndCountedAndNothingElse) {
    using Parallel = void (*)(void (*)(void*), void*, unsigned, unsigned);
    const auto pParallel = reinterpret_cast<Parallel>(dlsym(RTLD_DEFAULT, "GOMP_parallel"));
    if (!pParallel)
        GTEST_SKIP() << "no libgomp in this program: FluidSynth is built without OpenMP";
    constexpr unsigned kOneThread = 1;
    const std::size_t nKnownBefore = CRealTimeBreaches::KnownCount();
    std::thread([pParallel] {
        CRealTimeScope scope;
        pParallel([](void*) {}, nullptr, kOneThread, 0);
    }).join();
    EXPECT_GT(CRealTimeBreaches::KnownCount(), nKnownBefore);
    EXPECT_NE(CRealTimeBreaches::KnownReport().find("by libgomp.so"), std::string::npos);
    EXPECT_EQ(CRealTimeBreaches::TakeReport(), "");
    std::thread([pParallel] {
        CRealTimeScope scope;
        pParallel([](void*) { Malloc(); }, nullptr, kOneThread, 0);
    }).join();
    const std::string report = CRealTimeBreaches::TakeReport();
    EXPECT_NE(report.find("1 call(s)"), std::string::npos) << report;
    EXPECT_NE(report.find("an allocation ("), std::string::npos) << report;
}

// The test that the planted case below becomes, in a second run of this program: a breach on a
// thread of its own, as the JACK process thread's would be, and nothing that asks for a report.
constexpr const char* kPlantVariable = "VX_PLANT_REAL_TIME_BREACH";
constexpr const char* kPlantedSuite = "PlantedRealTimeBreach";
constexpr const char* kPlantedTest = "AnAllocationOnAnotherThread";

class CPlantedBreach : public ::testing::Test {
    void TestBody() override {
        std::thread([] {
            CRealTimeScope scope;
            OperatorNew();
        }).join();
    }
};

const bool g_bPlanted =
    std::getenv(kPlantVariable) &&
    ::testing::RegisterTest(kPlantedSuite, kPlantedTest, nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new CPlantedBreach; }) != nullptr;

TEST(RealTimeScope, ABreachOnAnyThreadFailsTheTestThatRanItAtItsEnd) {
    ASSERT_FALSE(g_bPlanted) << kPlantVariable << " is set for the whole run";
    const std::string command = std::string(kPlantVariable) + "=1 '" +
                                std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter=" + kPlantedSuite + ".* 2>&1";
    std::unique_ptr<FILE, decltype(&pclose)> pChild(popen(command.c_str(), "r"), &pclose);
    ASSERT_NE(pChild, nullptr);
    std::string output;
    std::array<char, 256> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pChild.get())) > 0;)
        output.append(buffer.data(), n);
    const int nStatus = pclose(pChild.release());
    ASSERT_TRUE(WIFEXITED(nStatus)) << output;
    EXPECT_EQ(WEXITSTATUS(nStatus), 1) << output;
    const std::string failed = std::string("[  FAILED  ] ") + kPlantedSuite + "." + kPlantedTest;
    EXPECT_NE(output.find(failed), std::string::npos) << output;
    EXPECT_NE(output.find("an allocation ("), std::string::npos) << output;
    EXPECT_NE(output.find("inside a real-time scope, from:"), std::string::npos) << output;
}

// Allocations of a thread whose flag is set are counted, each once; another thread's are not.
TEST(CountingAllocator, CountsEachAllocationOfAThreadWhoseFlagIsSet) {
    using counting_allocator::g_nAllocations;
    using counting_allocator::t_bCount;
    const int nBefore = g_nAllocations.load();
    t_bCount = true;
    OperatorNew();
    Malloc();
    ArrayNew();
    t_bCount = false;
    EXPECT_EQ(g_nAllocations.load() - nBefore, 3);
    std::thread(OperatorNew).join();
    OperatorNew();
    EXPECT_EQ(g_nAllocations.load() - nBefore, 3);
}

} // namespace

void realtime_test::AllocateFromANamedFunction() {
    g_pKept = std::malloc(kBytes);
    std::free(g_pKept);
}
