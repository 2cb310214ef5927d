// The switch of an unattended run, shared by both sides of the user-interface layer.
#include <atomic>

#include "platform/user_interface.h"

namespace quillmar {
namespace {

std::atomic<bool> g_userInterfaceSuppressed{false};

}  // namespace

void SuppressUserInterface() { g_userInterfaceSuppressed.store(true); }

bool UserInterfaceSuppressed() { return g_userInterfaceSuppressed.load(); }

void AllowUserInterfaceForTesting() { g_userInterfaceSuppressed.store(false); }

}  // namespace quillmar
