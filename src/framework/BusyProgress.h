// Whenever the program has worked for over a second without coming back to the clerk (a window
// whose statements run long on a large shop or a slow server), the progress dialog shows that it
// is working, its bar creeping on with each beat of the statement; it closes as soon as the
// program waits for the clerk again. A window that shows progress of its own keeps its dialog.
#pragma once

namespace BusyProgress {

// Set up once, by the program, on its main thread.
void install();

} // namespace BusyProgress
