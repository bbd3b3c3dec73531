// The sanitizer build reads its suppressions from here as well as from tests/lsan.supp:
// ctest hands the test only the first entry of its environment list, so LSAN_OPTIONS may
// never arrive. These are the caches system libraries keep for the life of the process.
extern "C" const char* __lsan_default_suppressions(); // NOLINT: the sanitizer's hook
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libpango\nleak:libharfbuzz\nleak:libcairo\nleak:librsvg\n"
           "leak:libglib\nleak:libgobject\nleak:libgio\nleak:libSDL2\nleak:libpixman\n";
}
