// Revealing a file: a stand-in file manager on a private session bus records the URIs of its ShowItems call;
// a stand-in xdg-open on PATH records the folder it was given when no file manager owns the name.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/PercentEncoding.h"
#include "platform/system/Reveal.h"
#include "tests/support/Env.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

// A session bus of its own (dbus-daemon), ended when the object goes.
class PrivateBus {
  public:
    // The daemon prints its address and then its process id, one per line, so the two reads must
    // stay in this order. With --fork the launched process exits and the bus lives on, which is
    // why pclose returns and the id is kept for the destructor. If nothing could be read, the
    // address stays empty and the tests stop on that.
    PrivateBus() {
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile", "r");
        if (!out) return;
        char line[512];
        if (fgets(line, sizeof line, out)) m_address = Trim(line);
        if (fgets(line, sizeof line, out)) m_pid = std::stoi(Trim(line));
        pclose(out);
    }
    ~PrivateBus() {
        // The guard matters because kill with process id 0 would signal the test's own process
        // group.
        if (m_pid > 0) kill(m_pid, SIGTERM);
    }
    const std::string& Address() const { return m_address; }

  private:
    static std::string Trim(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
    std::string m_address;
    int m_pid = 0;
};

constexpr const char* kInterfaceXml =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startupId' direction='in'/></method>"
    "</interface></node>";

// Owns org.freedesktop.FileManager1 on the bus from a thread of its own and records every ShowItems call.
class FakeFileManager {
  public:
    // Starts the bus thread, then waits until Run has published its result, so a test does not
    // look for the name too early. After ten seconds it gives up, and Ready() then reports the
    // default false.
    explicit FakeFileManager(const std::string& address) : m_thread([this, address] { Run(address); }) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_ready; });
    }
    ~FakeFileManager() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        if (m_context) g_main_context_wakeup(m_context);
        m_thread.join();
    }
    // Reports ownership of the name, not m_ready, which is also set when the connection or the
    // name request failed.
    bool Ready() {
        std::lock_guard lock(m_mutex);
        return m_owned;
    }
    std::vector<std::vector<std::string>> Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

  private:
    static void OnMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* fake = static_cast<FakeFileManager*>(self);
        std::vector<std::string> uris;
        if (std::string(method) == "ShowItems") {
            GVariantIter* iter = nullptr;
            const gchar* startup = nullptr;
            // The array comes out as a new iterator that must be freed, while &s borrows text
            // owned by the parameters. That is why each URI is copied into a std::string and
            // startup is not freed.
            g_variant_get(parameters, "(as&s)", &iter, &startup);
            const gchar* uri = nullptr;
            while (g_variant_iter_loop(iter, "&s", &uri))
                uris.emplace_back(uri);
            g_variant_iter_free(iter);
        }
        {
            // Recorded before the reply goes out, so a caller that has received its answer will
            // find the call in Calls().
            std::lock_guard lock(fake->m_mutex);
            fake->m_calls.push_back(uris);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    void Run(const std::string& address) {
        GMainContext* context = g_main_context_new();
        // Must come before the object is registered: GDBus delivers method calls to the context
        // that was the thread's default at registration, here the one this thread iterates.
        g_main_context_push_thread_default(context);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
        bool owned = false;
        if (bus && node) {
            static const GDBusInterfaceVTable vtable = {&FakeFileManager::OnMethod, nullptr, nullptr, {}};
            // Registered before the name is requested, so a client that sees the name owned also
            // finds the object behind it.
            g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                              &vtable, this, nullptr, nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                owned = result == 1;  // primary owner
                g_variant_unref(reply);
            }
        }
        {
            // Set together under the lock, so the waiting constructor sees m_ready along with the
            // final ownership. This also happens on failure, which spares it the full timeout.
            std::lock_guard lock(m_mutex);
            m_context = context;
            m_owned = owned;
            m_ready = true;
        }
        m_changed.notify_all();
        // The lock covers just the m_stop test, because OnMethod takes the same mutex on this
        // thread during the iteration. That iteration blocks until there is work, so stopping
        // needs the destructor's wakeup as well as the flag.
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stop) break;
            }
            g_main_context_iteration(context, TRUE);
        }
        if (node) g_dbus_node_info_unref(node);
        if (bus) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
    bool m_owned = false;
    bool m_stop = false;
    GMainContext* m_context = nullptr;
    std::vector<std::vector<std::string>> m_calls;
    // Declared last so that the mutex, the condition variable and the flags are constructed before
    // Run starts using them.
    std::thread m_thread;
};

// An xdg-open on PATH that writes its arguments (NUL-terminated) to `record`.
std::string InstallRecordingOpener(const TempDir& dir) {
    const std::string record = dir / "opened";
    // The arguments go to a .part file that is then renamed, so a test waiting for the record
    // cannot read it half written.
    test_support::WriteFileText(dir / "xdg-open", "#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done > '" +
                                                      record + ".part'\nmv '" + record + ".part' '" + record +
                                                      "'\n");
    chmod((dir / "xdg-open").c_str(), 0755);
    return record;
}

// A stored path with quotes, spaces and a command substitution: it must reach the receiver unchanged.
std::string HostilePath(const TempDir& dir) {
    // Folder and file name carry separate substitutions, $(...) and backticks, so the route that
    // passes on just the folder still has one to preserve.
    const std::string folder = dir / "it's \"here\" $(touch pwned)";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/a b; `touch pwned2` 'c'.jpg";
    test_support::WriteFileText(file, "x");
    return file;
}

TEST(RevealTest, FileManagerOnTheBusReceivesTheFileUriUnchanged) {
    TempDir dir("reveal");
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    FakeFileManager fake(bus.Address());
    ASSERT_TRUE(fake.Ready());
    const std::string record = InstallRecordingOpener(dir);
    ScopedEnv path("PATH", dir.Path() + ":/usr/bin:/bin");
    const std::string file = HostilePath(dir);

    const platform::RevealOutcome outcome = platform::RevealInFileManager(file, bus.Address());

    EXPECT_EQ(outcome.route, platform::RevealRoute::kFileManager);
    const auto calls = fake.Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 1u);
    ASSERT_EQ(calls[0][0].rfind("file://", 0), 0u);
    EXPECT_EQ(platform::PercentDecode(calls[0][0].substr(7)).value_or(""), file);
    // GIO reads the same URI back as the same file.
    GFile* parsed = g_file_new_for_uri(calls[0][0].c_str());
    char* parsedPath = g_file_get_path(parsed);
    EXPECT_EQ(std::string(parsedPath ? parsedPath : ""), file);
    g_free(parsedPath);
    g_object_unref(parsed);
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned2"));
}

// Without a file manager on the bus, and without any bus, the folder opens: one argument, as stored.
TEST(RevealTest, WithoutAFileManagerTheFolderOpensAsOneArgument) {
    TempDir dir("reveal");
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty()) << "dbus-daemon did not start";
    const std::string record = InstallRecordingOpener(dir);
    ScopedEnv path("PATH", dir.Path() + ":/usr/bin:/bin");
    const std::string file = HostilePath(dir);
    const std::string folder = std::filesystem::path(file).parent_path().string();

    struct Case {
        const char* name;
        std::string address;
        std::optional<std::string> sessionVariable;
    };
    const Case cases[] = {
        {"bus without a file manager", bus.Address(), std::nullopt},
        {"no bus address at all", "", std::nullopt},
        {"session variable naming no bus", "", "unix:path=" + (dir / "no-such-socket")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional unsets the variable, so the developer's own session bus cannot answer
        // in place of the case's address.
        ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", c.sessionVariable);
        // A record left by the previous case would satisfy WaitForFile at once and hide an opener
        // that did not run.
        std::filesystem::remove(record);
        const platform::RevealOutcome outcome = platform::RevealInFileManager(file, c.address);
        EXPECT_EQ(outcome.route, platform::RevealRoute::kFolderOpened);
        ASSERT_TRUE(test_support::WaitForFile(record));
        // The terminator is built by count because a "\0" literal would convert to an empty
        // string. A folder split at its spaces would leave extra NUL bytes and fail here.
        EXPECT_EQ(test_support::ReadFileText(record), folder + std::string(1, '\0'));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned2"));
}

TEST(RevealTest, NoOpenerAndNoFileManagerIsAFailure) {
    TempDir dir("reveal");
    // PATH holds just the empty temporary directory, so no xdg-open can be found, and the unset
    // bus variable rules out the other route.
    ScopedEnv path("PATH", dir.Path());
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const platform::RevealOutcome outcome = platform::RevealInFileManager("/tmp/x.jpg");
    EXPECT_EQ(outcome.route, platform::RevealRoute::kFailed);
    EXPECT_NE(outcome.error, 0u);
}

}  // namespace
