// What the test installer asks of the system it runs on.
#pragma once

#include <filesystem>
#include <string>

namespace quillmar {

// The program's raw command line as UTF-8 (Windows: GetCommandLineW; host: the line its parent
// handed over in QUILLMAR_RAW_COMMAND_LINE).
std::string RawCommandLineUtf8();

// Whether the bootstrap that started this program still has its splash window (always false
// on the host).
bool SplashWindowExists();

// Ends the program at once with `code`, as when it is killed from outside (Windows:
// TerminateProcess of itself; host: the code as the exit status of an immediate _exit).
[[noreturn]] void EndAbruptly(unsigned code);

// `directory` in the form that lets the system walk paths longer than 260 characters below it
// (Windows: the "\\?\" form; host: as it is).
std::filesystem::path LongPathForm(const std::filesystem::path& directory);

// The program's own file.
std::filesystem::path OwnExecutablePath(const char* argv0);

}  // namespace quillmar
