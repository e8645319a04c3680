// The launcher's crash report: a fault or an exception nobody caught, on any thread,
// std::terminate and abort write a small minidump to logs\crash-YYYYMMDD-HHMMSS-PID.dmp,
// tell the player in a message box and end the process with a code other than 0.
#pragma once

// Installs it for the whole process; called once, early. Never in the elevated copy, which
// may run behind a consent prompt and must show nothing.
void install_crash_report();
