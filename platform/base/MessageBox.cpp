/*
 * Shows a message box through the installed handler or, without one, answers it on the console so
 * that a program without windows does not block. The handler and the queue of test answers live in
 * one shared state under one mutex. On the console path the first nonzero answer wins, and 0
 * stands for "no answer" from the queue and the environment alike.
 */
#include "platform/base/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/base/Text.h"

namespace {

struct State {
    std::mutex mutex;
    platform::MessageBoxHandler handler;
    std::deque<int> script;
};

// Allocated on first use and not freed, so a box shown while static objects are destroyed at exit
// still finds a live mutex.
State& Shared() {
    static auto* state = new State;
    return *state;
}

// VISTRELLE_MSGBOX_ANSWER: a number ("6") or a button name ("IDYES", "yes").
int AnswerFromEnvironment() {
    const char* value = std::getenv("VISTRELLE_MSGBOX_ANSWER");
    if (!value || !*value) return 0;
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    // The whole value must be a number: "6" gives 6, while "6x" goes on to the name table, matches
    // nothing and gives 0.
    if (end && *end == '\0') return static_cast<int>(number);
    static constexpr struct {
        const char* name;
        int id;
    } kNames[] = {{"OK", IDOK},
                  {"CANCEL", IDCANCEL},
                  {"ABORT", IDABORT},
                  {"RETRY", IDRETRY},
                  {"IGNORE", IDIGNORE},
                  {"YES", IDYES},
                  {"NO", IDNO},
                  {"CLOSE", IDCLOSE},
                  {"HELP", IDHELP},
                  {"TRYAGAIN", IDTRYAGAIN},
                  {"CONTINUE", IDCONTINUE}};
    // The prefix is optional and case is ignored, so "idno", "IDNO" and "no" all give IDNO.
    const char* name = _strnicmp(value, "ID", 2) == 0 ? value + 2 : value;
    for (const auto& entry : kNames) {
        if (_stricmp(name, entry.name) == 0) return entry.id;
    }
    return 0;
}

}  // namespace

namespace platform {

// MB_YESNO | MB_DEFBUTTON2 is 0x104: kind 4, button 1, hence IDNO. Rows of boxes with fewer than
// three buttons repeat their last one, so a third default button still gives an answer the box
// offers.
int DefaultMessageBoxAnswer(UINT type) {
    // The buttons of each box kind, in order; MB_DEFBUTTONn picks one.
    static constexpr int kButtons[][3] = {{IDOK, IDOK, IDOK},
                                          {IDOK, IDCANCEL, IDCANCEL},
                                          {IDABORT, IDRETRY, IDIGNORE},
                                          {IDYES, IDNO, IDCANCEL},
                                          {IDYES, IDNO, IDNO},
                                          {IDRETRY, IDCANCEL, IDCANCEL},
                                          {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
    const UINT kind = type & MB_TYPEMASK;
    const UINT button = (type & MB_DEFMASK) >> 8;
    if (kind >= std::size(kButtons)) return IDOK;
    return kButtons[kind][button > 2 ? 0 : button];
}

int ScriptedMessageBoxAnswer() {
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        // A queued 0 is used up and returned without a look at the environment, which makes
        // ConsoleMessageBox take the default button for that one box.
        if (!state.script.empty()) {
            const int answer = state.script.front();
            state.script.pop_front();
            return answer;
        }
    }
    return AnswerFromEnvironment();
}

int ConsoleMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    if (const int answer = ScriptedMessageBoxAnswer()) return answer;
    return DefaultMessageBoxAnswer(type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.handler, std::move(handler));
}

void ScriptMessageBoxAnswers(std::initializer_list<int> answers) {
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.script.insert(state.script.end(), answers.begin(), answers.end());
}

void ClearMessageBoxScript() {
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.script.clear();
}

}  // namespace platform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    platform::MessageBoxHandler handler;
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        // The handler is copied and then called without the lock. The mutex is not recursive, so a
        // handler that opens another box without this would deadlock, and the copy stays valid if
        // another thread replaces the handler meanwhile.
        handler = state.handler;
    }
    return handler ? handler(owner, text, caption, type)
                   : platform::ConsoleMessageBox(owner, text, caption, type);
}
