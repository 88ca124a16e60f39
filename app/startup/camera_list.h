#pragma once
// -listcameras: the names of the cameras found, for the user to put into a scene's `camera`.

namespace tessivo {

// Prints every camera name found, one a line, on standard output.
void printCameraNames();

} // namespace tessivo
