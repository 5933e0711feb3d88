// Fontconfig, Pango and GLib keep process-wide caches that they never free; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libpango\n"
           "leak:libglib\n"
           "leak:libgobject\n"
           "leak:libharfbuzz\n"
           "leak:libfreetype\n"
           "leak:libcairo\n"
           "leak:libgtk-3\n"
           "leak:libgdk-3\n"
           "leak:libgio\n"
           "leak:libX11\n"
           "leak:libatk\n"
           "leak:libdbus\n";
}
