// Saves the record in a tight loop until it is killed. Every record it writes has the
// same counter under every key, so a mixed record is easy to spot after a crash.
#include "platform/store/LocalStore.hpp"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_crash_child FILE\n");
        return 2;
    }
    auto opened = platform::LocalStore::open(argv[1]);
    auto& store = *opened.store;
    long counter = 0;
    if (const auto* value = store.find("counter")) {
        counter = value->get<long>();
    }
    for (;;) {
        ++counter;
        store.set("counter", counter);
        store.set("copy", counter);
        store.set("text",
                  std::string(static_cast<std::size_t>(counter % 97) * 40, 'x') + std::to_string(counter));
        store.set("statuses", {{"song", counter}, {"stars", counter % 6}});
        if (!store.save().ok()) {
            return 1;
        }
        // One byte per save, so the parent kills it while saves are going on.
        std::fputc('.', stdout);
        std::fflush(stdout);
    }
}
