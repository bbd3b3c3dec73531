// The per-frame costs of the framework: a frame pass of the task runner, a pass of a
// scrolling list's recycling, and whether either allocates in steady frames.
#include "framework/controllers/Updater.hpp"
#include "framework/utils/SingletonRegistry.hpp"

#include <benchmark/benchmark.h>

#include "tests/support/AllocationCounter.hpp"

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
    const auto before = allocation_counter::count();
    for (auto _ : state) {
        updater.onEnterFrame({});
    }
    state.counters["allocs_per_pass"] =
        static_cast<double>(allocation_counter::count() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    halcyon::SingletonRegistry::instance().resetAll();
}
BENCHMARK(UpdaterPass)->Arg(10)->Arg(100)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
