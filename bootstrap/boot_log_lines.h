// Every line the boot log can hold, in the order a run may write them. Callers read these
// lines, so they are fixed ASCII texts; the code that writes them and the tests that expect
// them both take them from here.
#pragma once

namespace quillmar {

// The driver, before the worker starts.
constexpr char kBootLogFirstLine[] = "[boot] Quillmar single-file bootstrap start";
constexpr char kLogUnattendedNoDesktop[] = "[boot] unattended: no visible desktop, no splash and no box";
constexpr char kLogUnattendedSilentArgument[] = "[boot] unattended: silent argument, no splash and no box";
constexpr char kLogRuntimeDirectoryNotCreated[] = "[error] runtime directory not created";
constexpr char kLogWorkerNotStarted[] = "[error] worker not started";

// The unpack worker.
constexpr char kLogPackageResourceMissing[] = "[error] package resource missing";
constexpr char kLogBadPackageHeader[] = "[error] bad package header";
constexpr char kLogUnsupportedPackageFormat[] = "[error] unsupported package format";
constexpr char kLogPackageLoaded[] = "[boot] package loaded";
constexpr char kLogInflateFailed[] = "[error] inflate failed";
constexpr char kLogInflateOk[] = "[boot] inflate ok";
constexpr char kLogTarExtractFailed[] = "[error] tar extract failed";
constexpr char kLogExtractOk[] = "[boot] extract ok";

// The launch of the installer and the wait for it. A refused or failed launch writes
// kLogLaunchFailedPrefix, the system's error code in decimal and kLogLaunchFailedSuffix.
constexpr char kLogLaunchFailedPrefix[] = "[error] launch failed (error ";
constexpr char kLogLaunchFailedSuffix[] = ")";
constexpr char kLogCoreLaunched[] = "[boot] core launched";
constexpr char kLogCoreExited[] = "[boot] core exited";
constexpr char kLogInstallerWaitFailed[] = "[error] installer wait failed";
constexpr char kLogInstallerExitCodeUnknown[] = "[error] installer exit code unknown";

// Any thread whose heap request fails.
constexpr char kLogOutOfMemory[] = "[error] out of memory";

}  // namespace quillmar
