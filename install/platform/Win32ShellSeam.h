#pragma once

// Windows only: the shell call that starts a package, replaceable so a test
// can see what the shell is handed (the owner window above all) and still
// let the real call run.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

namespace quorw::platform::win32 {

using ShellExecuteCall = BOOL (*)(SHELLEXECUTEINFOW* launch);

// ShellExecuteExW itself.
BOOL realShellExecute(SHELLEXECUTEINFOW* launch);

// Puts `call` in the place of the shell call; returns the one it replaces.
ShellExecuteCall replaceShellExecute(ShellExecuteCall call) noexcept;

} // namespace quorw::platform::win32
