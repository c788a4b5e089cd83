#pragma once
// Where a plug-in finds its bitmaps: the folder QDV-resources beside the
// plug-in's own library file, or the folder that the environment variable
// QDV_RESOURCES names. The bitmap of resource id N is the file bmpNNNNN.png
// in it (the id in five digits). The generator writes the same names.

#include <string>

namespace qdvres {

inline constexpr const char* ResourceFolderName = "QDV-resources";
inline constexpr const char* ResourceFolderVariable = "QDV_RESOURCES";

// "bmp00041.png" for id 41.
std::string bitmapFileName(int id);

// The folder's path joined with the bitmap's file name.
std::string bitmapPath(const std::string& folder, int id);

// The folder of the library (or program) this code is linked into:
// QDV_RESOURCES when it is set and not empty, otherwise QDV-resources in
// the folder that holds the library file, with symbolic links resolved so
// that a plug-in linked into another folder still finds the folder beside
// its real file. Empty when the library's file cannot be told.
std::string resourceFolder();

} // namespace qdvres
