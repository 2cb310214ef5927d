#include "platform/thread_crew.h"

#include "platform/dead_end.h"

namespace quillmar {
namespace {

// The starts in progress, in the starting thread's frame, for the dead end in front of its own.
struct CrewStart {
  ThreadCrew* crew;
  void (*stop)(void* argument);
  void (*release)(void* argument);
  void* argument;
  DeadEnd outer;        // the thread's dead end before the starts
  void* outerArgument;  // its argument
};

[[noreturn]] void StopCrewAtDeadEnd(void* raw) {
  CrewStart& start = *static_cast<CrewStart*>(raw);
  start.stop(start.argument);
  JoinCrew(start.crew);
  if (start.release != nullptr) start.release(start.argument);
  SetThreadDeadEnd(start.outer, start.outerArgument);
  ReachDeadEnd();
}

}  // namespace

std::uint32_t StartCrew(ThreadCrew* crew, std::uint32_t wanted, void (*entry)(void* argument),
                        void (*stop)(void* argument), void (*release)(void* argument), void* argument) {
  if (wanted > kMostCrewThreads) wanted = kMostCrewThreads;
  CrewStart start{crew, stop, release, argument, nullptr, nullptr};
  GetThreadDeadEnd(&start.outer, &start.outerArgument);
  SetThreadDeadEnd(StopCrewAtDeadEnd, &start);
  while (crew->started < wanted) {
    ThreadHandle thread = StartWorkerThread(entry, argument);
    if (!thread) break;
    crew->threads[crew->started++] = thread;
  }
  SetThreadDeadEnd(start.outer, start.outerArgument);
  return crew->started;
}

void JoinCrew(ThreadCrew* crew) {
  for (std::uint32_t i = 0; i < crew->started; ++i) JoinWorkerThread(crew->threads[i]);
  crew->started = 0;
}

}  // namespace quillmar
