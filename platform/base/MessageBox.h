// Message boxes. Until a window layer installs its handler, a message box writes "caption: text" to stderr
// and returns a scripted answer: the next queued test answer, else VISTRELLE_MSGBOX_ANSWER (a number such as
// 6 or a name such as IDNO), else the default button of the flags.
#pragma once

#include <functional>
#include <initializer_list>

#include "platform/base/Types.h"

#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_CANCELTRYCONTINUE 0x00000006
#define MB_TYPEMASK 0x0000000F
#define MB_ICONHAND 0x00000010
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0
#define MB_DEFBUTTON1 0x00000000
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200
#define MB_DEFBUTTON4 0x00000300
#define MB_DEFMASK 0x00000F00
#define MB_APPLMODAL 0x00000000
#define MB_SYSTEMMODAL 0x00001000
#define MB_TASKMODAL 0x00002000
#define MB_SETFOREGROUND 0x00010000
#define MB_TOPMOST 0x00040000

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
inline constexpr auto& MessageBox = MessageBoxA;

namespace platform {

using MessageBoxHandler = std::function<int(HWND owner, const char* text, const char* caption, UINT type)>;
// Installs the handler that shows message boxes (the window layer does this); an empty one restores the
// console fallback. Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// The fallback: prints to stderr and answers from the script.
int ConsoleMessageBox(HWND owner, const char* text, const char* caption, UINT type);
// The next queued test answer, else VISTRELLE_MSGBOX_ANSWER's; 0 when neither gives one.
int ScriptedMessageBoxAnswer();
// Queues answers the fallback returns, in order (tests).
void ScriptMessageBoxAnswers(std::initializer_list<int> answers);
void ClearMessageBoxScript();
// The answer a box of these flags gets from its default button (IDOK, IDYES, IDABORT, IDRETRY, IDCANCEL).
int DefaultMessageBoxAnswer(UINT type);

}  // namespace platform
