#include "bootstrap/unpack_worker.h"

#include "archive/file_writer_pool.h"
#include "archive/tar_extractor.h"
#include "archive/tar_progress.h"
#include "bootstrap/boot_log.h"
#include "bootstrap/boot_log_lines.h"
#include "package/package_decoding.h"
#include "platform/dead_end.h"
#include "platform/package_resource.h"
#include "platform/process_info.h"
#include "platform/user_interface.h"
#include "platform/zeroed_memory.h"

namespace quillmar {
namespace {

// One run of the worker: its context and the output buffer, kept in the worker's outer frame so
// that the buffer is freed however the steps end.
struct UnpackRun {
  WorkerContext* context;
  std::uint8_t* output;     // the inflated archive; null until allocated
  std::uint64_t rawLength;  // its size
};

// The archive's buffer, zero-filled, kept in the run so that it is freed however the steps end.
std::uint8_t* AllocateArchive(std::uint64_t size, void* raw) {
  UnpackRun& run = *static_cast<UnpackRun*>(raw);
  run.output = AllocateZeroedBuffer(size);
  run.rawLength = size;
  return run.output;
}

// The milestones of the decoding, logged as they are reached.
void Reached(PackageStage stage, void* raw) {
  UnpackRun& run = *static_cast<UnpackRun*>(raw);
  if (stage == PackageStage::kInflate) {
    LogLine(kLogPackageLoaded);
  } else {
    run.context->progress.exchange(kExtractProgressStart);
    LogLine(kLogInflateOk);
  }
}

// Decodes the package and checks its whole archive (package_decoding.h), then extracts it.
void UnpackSteps(UnpackRun& run) {
  WorkerContext& context = *run.context;
  ResourceBytes package{nullptr, 0};
  if (!FindDataResource(context.module, kPackageResourceId, &package)) {
    LogLine(kLogPackageResourceMissing);
    return;
  }
  PackageDecodingHooks hooks;
  hooks.allocate = AllocateArchive;
  hooks.reached = Reached;
  hooks.context = &run;
  hooks.decoders = ProcessorCount();
  PackageDecoding decoding;
  DecodePackage(package.data, package.size, hooks, &decoding);
  if (decoding.verdict != PackageVerdict::kAccepted) {
    switch (StageOf(decoding.verdict)) {
      case PackageStage::kHeader: LogLine(kLogBadPackageHeader); break;
      case PackageStage::kFormat: LogLine(kLogUnsupportedPackageFormat); break;
      case PackageStage::kInflate: LogLine(kLogInflateFailed); break;
      case PackageStage::kArchive: LogLine(kLogTarExtractFailed); break;
    }
    return;
  }
  if (ExtractTar(run.output, decoding.rawLength, context.runtimeDirectory, &context.progress,
                 WriterCountFor(ProcessorCount()))) {
    context.progress.exchange(kProgressComplete);
    context.succeeded.exchange(true);
    LogLine(kLogExtractOk);
  } else {
    LogLine(kLogTarExtractFailed);
  }
}

// The worker's dead end: a heap request that failed anywhere in the steps ends the worker
// there. The line is fixed text and the post needs no memory; the main thread then takes the
// unpack-failure path.
// No file is open at that moment (the extractor makes no request while one is), so the driver
// can remove the tree.
[[noreturn]] void EndUnpackOutOfMemory(void* raw) {
  UnpackRun& run = *static_cast<UnpackRun*>(raw);
  WorkerContext& context = *run.context;
  context.succeeded.exchange(false);
  LogLine(kLogOutOfMemory);
  PostToWindowOrThread(context.splashWindow, context.mainThread, kUnpackDoneMessage);
  FreeZeroedBuffer(run.output, run.rawLength);
  EndCurrentThread();
}

}  // namespace

void UnpackWorker(WorkerContext& context) {
  UnpackRun run{&context, nullptr, 0};
  SetThreadDeadEnd(EndUnpackOutOfMemory, &run);
  UnpackSteps(run);
  SetThreadDeadEnd(nullptr, nullptr);
  PostToWindowOrThread(context.splashWindow, context.mainThread, kUnpackDoneMessage);
  FreeZeroedBuffer(run.output, run.rawLength);
}

}  // namespace quillmar
