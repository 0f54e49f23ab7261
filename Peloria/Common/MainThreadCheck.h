// Entry points that touch widgets or menus run on the main thread only. A call from another thread
// is reported with the caller's stack and then carries on as before: to the log in the
// application, as a failure of the running test in the test build.
#pragma once

// The report of an off-main call; the stack has already been written to the error output.
using OffMainThreadReport = void (*)(const char* where);

// Checks that the caller runs on the main thread; `where` names the entry point.
void RequireMainThread(const char* where);

// Replaces the report (the test build's fails the running test); nullptr restores the log line.
void SetOffMainThreadReport(OffMainThreadReport report);

// Writes the caller's stack to the error output, symbolised when the sanitizer runtime is linked.
void WriteCallerStack();
