#include "archive/tar_extractor.h"

#include "archive/extraction_plan.h"
#include "archive/file_writer_pool.h"
#include "archive/tar_progress.h"

namespace quillmar {
namespace {

// Creates the plan's entries one after the other on the calling thread, raising the progress
// after each. Requests no memory.
bool CreateInOrder(const ExtractionPlan& plan, std::uint64_t length, std::atomic<std::int32_t>* progress) {
  for (const PlannedEntry& entry : plan.entries) {
    if (entry.kind == PlannedKind::kDirectory && !CreatePlannedDirectory(plan.paths, entry)) return false;
    if (entry.kind == PlannedKind::kFile && !WritePlannedFile(plan.paths, entry)) return false;
    RaiseProgress(progress, ProgressAfterEntry(entry.next, length));
  }
  return true;
}

}  // namespace

bool ExtractTar(const std::uint8_t* buffer, std::uint64_t length, const WideString& runtimeDirectory,
                std::atomic<std::int32_t>* progress, std::uint32_t writers) {
  // Every heap request of the extraction is made here, before anything is created: a failed one
  // leaves no file open and no thread running.
  ExtractionPlan plan;
  PlanExtraction(buffer, length, runtimeDirectory, &plan);
  bool created = writers > 1 ? CreateWithWriters(plan, writers, length, progress) : CreateInOrder(plan, length, progress);
  ReleaseExtractionPlan(&plan);
  return created && plan.complete;
}

}  // namespace quillmar
