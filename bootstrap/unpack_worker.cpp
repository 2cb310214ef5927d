#include "bootstrap/unpack_worker.h"

#include "archive/file_writer_pool.h"
#include "archive/tar_extractor.h"
#include "archive/tar_progress.h"
#include "bootstrap/boot_log.h"
#include "bootstrap/package_container.h"
#include "platform/failure_escape.h"
#include "platform/package_resource.h"
#include "platform/process_info.h"
#include "platform/user_interface.h"
#include "platform/zeroed_memory.h"

namespace quillmar {
namespace {

// One run of the worker: its context and the output buffer, kept outside the escapable steps
// so that the buffer is freed however the steps end.
struct UnpackRun {
  WorkerContext* context;
  std::uint8_t* output;     // the inflated archive; null until allocated
  std::uint32_t rawLength;  // its size
};

// Inflates the package into a fresh zero-filled buffer of exactly rawLength bytes, checks the
// stream's zlib header and Adler-32 trailer, and extracts it.
void InflateAndExtract(UnpackRun& run, const ResourceBytes& package, const PackageHeader& header) {
  WorkerContext& context = *run.context;
  bool inflated = false;
  // The stream must lie inside the resource: a compressedLength that claims more than the
  // resource holds is a damaged package, and the decoder never sees bytes beyond it.
  bool fits = header.compressedLength >= kZlibFramingSize &&
              header.compressedLength <= package.size - kPackageHeaderSize;
  if (fits) {
    run.output = AllocateZeroedBuffer(header.rawLength);
    run.rawLength = header.rawLength;
    if (run.output != nullptr || header.rawLength == 0) {
      inflated = InflateZlibStream(package.data + kPackageHeaderSize, header.compressedLength, run.output,
                                   header.rawLength);
    }
  }
  if (!inflated) {
    LogLine("[error] inflate failed");
    return;
  }
  context.progress.exchange(kExtractProgressStart);
  LogLine("[boot] inflate ok");
  if (ExtractTar(run.output, header.rawLength, context.runtimeDirectory, &context.progress,
                 WriterCountFor(ProcessorCount()))) {
    context.progress.exchange(kProgressComplete);
    context.succeeded.exchange(true);
    LogLine("[boot] extract ok");
  } else {
    LogLine("[error] tar extract failed");
  }
}

void UnpackSteps(void* raw) {
  UnpackRun& run = *static_cast<UnpackRun*>(raw);
  ResourceBytes package{nullptr, 0};
  PackageHeader header;
  if (!FindDataResource(run.context->module, kPackageResourceId, &package)) {
    LogLine("[error] package resource missing");
  } else if (!ReadPackageHeader(package.data, package.size, &header)) {
    LogLine("[error] bad package header");
  } else {
    LogLine("[boot] package loaded");
    InflateAndExtract(run, package, header);
  }
}

}  // namespace

void UnpackWorker(WorkerContext& context) {
  UnpackRun run{&context, nullptr, 0};
  // A heap request that fails anywhere in the steps ends them there. No file is open at that
  // moment (the extractor makes no request while one is), so the driver can remove the tree.
  if (!RunEscapable(UnpackSteps, &run)) {
    context.succeeded.exchange(false);
    LogLine("[error] out of memory");
  }
  PostToWindowOrThread(context.splashWindow, context.mainThread, kUnpackDoneMessage);
  FreeZeroedBuffer(run.output, run.rawLength);
}

}  // namespace quillmar
