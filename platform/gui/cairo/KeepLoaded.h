#pragma once
// Keeps a shared library loaded for the rest of the process once a plug-in
// has brought it in. Drawing and window libraries (Cairo, pixman, fontconfig,
// XCB) keep process-wide caches that they never free; when a host unloads
// the plug-in that was their only user, they would be unloaded with it and
// those caches lost (and their next load would build them again). Kept, they
// stay loaded and their caches stay reachable.

namespace VSTGUI {

// The library that holds the symbol stays loaded; false when it cannot be
// told or kept.
bool keepLibraryOf(const void* symbol);

// Cairo, with the libraries it loads (pixman, fontconfig, FreeType), stays
// loaded; done once.
void keepDrawingLibrariesLoaded();

} // namespace VSTGUI
