// The import's wiring at program start: what the shell and the import commands reach of the import's
// lower parts.
#pragma once

// Fills the shell's import hooks: the library start-up's Acquire, the application end's Release and the
// crash callback's look-up of the file a crashing thread was importing; registers the device import and the
// import-from-folders dialog with the import commands; and hands the UI thread's messages to the
// application's device importer. Called once at program start.
void RegisterImportServices();
