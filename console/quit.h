#pragma once
// The console window's close command, the Ctrl+C confirmation and the exit sequence.

namespace vsb {

// Takes the close command away from the console window (found by its current title).
void DisableCloseButton();
// Gives the close command back.
void EnableCloseButton();
// SIGINT handler: asks in a message box whether to quit; OK runs the exit sequence, Cancel
// prints a notice, registers itself again and sets attribute 7.
void OnCtrlC(int signal);
// Prints the exit notice, gives the close command back and ends the process with code 0.
// Returns only where the platform does not end the process (the test fakes).
void ExitSequence();

}  // namespace vsb
