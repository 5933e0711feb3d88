// Linked into every test program: fontconfig, Pango, GLib, GTK, WebKit and the X libraries keep process-wide
// caches that they never free, and the leak checker at exit should not count them against the tests.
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
           "leak:libdbus\n"
           // the HTML view: the script engine keeps its heap for the process
           "leak:libjavascriptcoregtk\n"
           "leak:libwebkit2gtk\n"
           // a scanner backend keeps its frame buffers until the process ends
           "leak:libsane-\n"
           // libgphoto2's USB port driver drops the device list it asks libusb for while listing ports
           "leak:libusb_get_device_list\n"
           // and its USB port module keeps small blocks of the port list it was unloaded with
           "leak:libgphoto2_port\n";
}

#ifdef VISTRELLE_SOURCE_DIR
// The undefined-behaviour checker skips the reports of tests/support/ubsan.supp (about system libraries, not
// this program's code); options in UBSAN_OPTIONS come on top.
extern "C" const char* __ubsan_default_options() {
    return "suppressions=" VISTRELLE_SOURCE_DIR "/tests/support/ubsan.supp";
}
#endif
