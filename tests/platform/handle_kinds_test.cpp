// The handles of the platform layer are kinds the compiler tells apart: a pin does not pass where
// a lock is wanted, nor a log where a file is, and no bare pointer becomes a handle or a handle a
// pointer without saying so. Proved when this file compiles.
#include <cstddef>
#include <type_traits>

#include "platform/directory_lock.h"
#include "platform/file_system.h"
#include "platform/log_stream.h"
#include "platform/platform_types.h"
#include "platform/user_interface.h"
#include "platform/worker_thread.h"

namespace quillmar {
namespace {

// Whether `Kind` converts to none of `Others`.
template <typename Kind, typename... Others>
constexpr bool PassesForNone = (!std::is_convertible_v<Kind, Others> && ...);

static_assert(!std::is_convertible_v<DirectoryPin, DirectoryLock>);
static_assert(!std::is_convertible_v<DirectoryLock, DirectoryPin>);
static_assert(!std::is_convertible_v<LogStream, FileHandle>);
static_assert(!std::is_convertible_v<FileHandle, LogStream>);
static_assert(PassesForNone<ModuleHandle, WindowHandle, DirectoryPin, FileHandle, DirectoryLock, LogStream, ThreadHandle>);
static_assert(PassesForNone<WindowHandle, ModuleHandle, DirectoryPin, FileHandle, DirectoryLock, LogStream, ThreadHandle>);
static_assert(PassesForNone<DirectoryPin, ModuleHandle, WindowHandle, FileHandle, DirectoryLock, LogStream, ThreadHandle>);
static_assert(PassesForNone<FileHandle, ModuleHandle, WindowHandle, DirectoryPin, DirectoryLock, LogStream, ThreadHandle>);
static_assert(PassesForNone<DirectoryLock, ModuleHandle, WindowHandle, DirectoryPin, FileHandle, LogStream, ThreadHandle>);
static_assert(PassesForNone<LogStream, ModuleHandle, WindowHandle, DirectoryPin, FileHandle, DirectoryLock, ThreadHandle>);
static_assert(PassesForNone<ThreadHandle, ModuleHandle, WindowHandle, DirectoryPin, FileHandle, DirectoryLock, LogStream>);

// The calls themselves: the operations of one kind refuse a handle of another.
static_assert(!std::is_invocable_v<decltype(&ReleaseDirectoryLock), DirectoryPin>);
static_assert(!std::is_invocable_v<decltype(&ReleaseDirectoryPin), DirectoryLock>);
static_assert(!std::is_invocable_v<decltype(&CloseFile), LogStream>);
static_assert(!std::is_invocable_v<decltype(&CloseLogStream), FileHandle>);
static_assert(!std::is_invocable_v<decltype(&DestroyWindowHandle), ModuleHandle>);
static_assert(!std::is_invocable_v<decltype(&JoinWorkerThread), void*>);

// Every kind: made from a pointer only when asked, never from null or a pointer unasked, never
// turned back into a pointer or a truth value unasked; as small and as cheap to pass as the
// pointer it holds, and empty when made without one, also before any code runs.
template <typename Kind>
constexpr bool IsSealedHandle() {
  return std::is_constructible_v<Kind, void*> && !std::is_convertible_v<void*, Kind> &&
         !std::is_convertible_v<std::nullptr_t, Kind> && !std::is_convertible_v<Kind, void*> &&
         !std::is_convertible_v<Kind, bool> && std::is_constructible_v<bool, Kind> &&
         std::is_trivially_copyable_v<Kind> && sizeof(Kind) == sizeof(void*) && !Kind() && Kind() == Kind();
}
static_assert(IsSealedHandle<ModuleHandle>());
static_assert(IsSealedHandle<WindowHandle>());
static_assert(IsSealedHandle<DirectoryPin>());
static_assert(IsSealedHandle<FileHandle>());
static_assert(IsSealedHandle<DirectoryLock>());
static_assert(IsSealedHandle<LogStream>());
static_assert(IsSealedHandle<ThreadHandle>());

int g_somewhere;
static_assert(FileHandle(&g_somewhere) && FileHandle(&g_somewhere) != FileHandle());
constinit LogStream g_notYetOpen;  // a handle at namespace scope needs no code to start empty

}  // namespace
}  // namespace quillmar
