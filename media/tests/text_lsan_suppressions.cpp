// fontconfig keeps its configuration and pattern caches for the life of the process and never frees them;
// the leak checker at exit should not count them against the tests that draw with real fonts.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\n";
}
