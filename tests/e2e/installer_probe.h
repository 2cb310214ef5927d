// What the test installer asks of the system it runs on.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace quillmar {

// The program's raw command line as UTF-8 (Windows: GetCommandLineW; host: the line its parent
// handed over in QUILLMAR_RAW_COMMAND_LINE).
std::string RawCommandLineUtf8();

// The environment variable `name` as UTF-8 (Windows: GetEnvironmentVariableW); false when it is
// not set.
bool EnvironmentUtf8(const char* name, std::string* value);

// Whether the bootstrap that started this program still has its splash window (always false
// on the host).
bool SplashWindowExists();

// Ends the program at once with `code`, as when it is killed from outside (Windows:
// TerminateProcess of itself; host: the code as the exit status of an immediate _exit).
[[noreturn]] void EndAbruptly(unsigned code);

// Calls `visit` for every regular file below `root`, with its path relative to `root` ('/'
// separators, UTF-8) and a path by which it can be opened, also beyond 260 characters.
void VisitFiles(const std::filesystem::path& root,
                const std::function<void(const std::string& relative, const std::filesystem::path& file)>& visit);

// Who may enter `directory`: Windows: its DACL as SDDL, as the system reads it back; host: its
// permission bits in octal.
std::string DirectoryAccess(const std::filesystem::path& directory);

// The program's own file.
std::filesystem::path OwnExecutablePath(const char* argv0);

}  // namespace quillmar
