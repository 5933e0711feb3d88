// The crash report's mail: its text, and the hand-off to the user's mail program through xdg-email, which
// opens a new message with the subject, text and attachment for the user to send.
#pragma once

#include <string>

// The message text: who sent it and the user's description, when given.
std::string ComposeReportText(const std::string& email, const std::string& description);

// The name of the user's default mail program (the desktop entry xdg-mime names for mailto, without
// ".desktop"); false and an empty name when none is set or the tool is missing.
bool DetectMailClient(std::string& name);

struct ReportMail {
    std::string to;
    std::string subject;
    std::string text;
    std::string attachment;  // the report file's path
};

// Hands the mail to xdg-email and waits for it: true when it exited with 0 (the mail program took the
// message). False when xdg-email is not on PATH or failed.
bool HandMailToMailProgram(const ReportMail& mail);
