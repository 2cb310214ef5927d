// The body of the worker thread: package to runtime tree.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform_types.h"

namespace quillmar {

// Window message with which the worker reports its end (WM_APP + 0x11), wParam 0, lParam 0.
constexpr std::uint32_t kUnpackDoneMessage = 0x8011;

// The progress milestones the worker sets: kExtractProgressStart (5, tar_progress.h) once the
// package is inflated, from where the extractor raises it, and this after a complete extraction.
constexpr std::int32_t kProgressComplete = 100;

// What the worker receives: references to objects that the driver owns and that outlive the
// worker, because the driver joins it before any of them goes away.
struct WorkerContext {
  ModuleHandle& module;                   // holds the package resource
  WindowHandle& splashWindow;             // receives kUnpackDoneMessage
  std::atomic<std::int32_t>& progress;    // 5 after inflation, raised during extraction, 100 at the end
  const WideString& runtimeDirectory;     // target of the extraction, read only
  std::atomic<bool>& succeeded;           // set to true only when the whole archive was extracted
  ThreadId mainThread;                    // receives kUnpackDoneMessage when the splash does not exist
};

// Finds the package, decodes it and checks its whole archive (package_decoding.h), then
// extracts it, logging each step; ends by posting kUnpackDoneMessage exactly once on every path. Sets the calling thread's dead end
// (dead_end.h) for its steps: a heap request that fails on the way writes "[error] out of
// memory", posts the message, frees the output buffer and ends the thread, the success flag
// false. The caller's frames above this one are then left as they are.
void UnpackWorker(WorkerContext& context);

}  // namespace quillmar
