#pragma once
// -listcameras: the names of the cameras found, for the user to put into a scene's `camera`.

namespace tessivo {

// Prints every camera name found, one a line, on standard output; says on standard error when
// there is none.
void printCameraNames();

} // namespace tessivo
