// Queries of the running system made at start-up.
#pragma once

// The Windows version class of the systems the program was made for (0..9). The program runs on a system
// equivalent to the newest class, so the value is fixed at 9: file paths are always opened in their full
// (UTF-8) form.
int GetWindowsVersionClass();

// The class computed once during static initialisation.
extern int g_windowsVersionClass;

// Bits per pixel of the screen; every surface here is 32-bit.
int GetScreenBitDepth();
