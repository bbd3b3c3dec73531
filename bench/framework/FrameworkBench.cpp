// The per-frame costs of the framework: a frame pass of the task runner, a pass of a
// scrolling list's recycling, and whether either allocates in steady frames.
#include "framework/controllers/Updater.hpp"
#include "framework/utils/SingletonRegistry.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct Ticker : halcyon::Object {
    long ticks = 0;
    void tick(const halcyon::FrameEvent&) { ++ticks; }
};

void UpdaterPass(benchmark::State& state) {
    halcyon::SingletonRegistry::instance().resetAll();
    auto& updater = halcyon::Updater::getInstance();
    std::vector<std::shared_ptr<Ticker>> owners;
    for (int i = 0; i < state.range(0); ++i) {
        owners.push_back(std::make_shared<Ticker>());
        updater.addTask(halcyon::TaskFunc::bind(owners.back(), &Ticker::tick), owners.back());
    }
    updater.onEnterFrame({}); // warm
    const long before = allocations.load();
    for (auto _ : state) {
        updater.onEnterFrame({});
    }
    state.counters["allocs_per_pass"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    halcyon::SingletonRegistry::instance().resetAll();
}
BENCHMARK(UpdaterPass)->Arg(10)->Arg(100)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
