#pragma once
// Bundles. A unit's bundle is the folder of its library with an info file,
// "Info.txt", of "key: value" lines ('#' starts a comment line):
//
//   identifier: com.example.sine        the bundle identifier (required)
//   short-version: 1.0                  the version text
//   executable: Sine.so                 the unit library in the folder (required)
//   entry: SineEntry                    its exported entry (required)
//   type: aumu                          the four-character codes (required)
//   subtype: Sine
//   manufacturer: Exmp
//   name: Example: Sine                 the unit's name
//
// The program's own (main) bundle is the host: its identifier and short
// version are what the host program exports (AUHostServices.h); a host that
// exports none has neither.

#include "platform/au/AUTypes.h"
#include "platform/au/AUValues.h"

#include <string>
#include <string_view>

struct AUBundleInfo {
    std::string identifier;
    std::string shortVersion;
    std::string executable;
    std::string entry;
    std::string name;
    AudioComponentDescription description{};
};

inline constexpr const char* kAUBundleInfoFile = "Info.txt";
// The largest info file read.
inline constexpr size_t kAUBundleInfoMaxBytes = 16384;

// Reads info text; a bad line is refused with its number, nothing is kept.
bool AUParseBundleInfo(std::string_view text, AUBundleInfo& out, std::string* error);
// Reads folder/Info.txt (a regular file of at most kAUBundleInfoMaxBytes).
bool AUReadBundleInfo(const std::string& folder, AUBundleInfo& out, std::string* error);

class AUBundle {
public:
    // The host program's bundle: its folder and the identity it exports.
    static AUBundle Main();
    // The bundle of a loaded library whose info names this identifier;
    // false when no loaded library's folder has one.
    static bool WithIdentifier(std::string_view identifier, AUBundle& out);
    // The bundle in a folder; false with the reason.
    static bool AtFolder(const std::string& folder, AUBundle& out, std::string* error);

    // Null when the bundle does not say.
    const std::string* Identifier() const { return hasIdentifier ? &info.identifier : nullptr; }
    const std::string* ShortVersion() const { return hasShortVersion ? &info.shortVersion : nullptr; }
    const std::string& Folder() const { return folder; }
    const AUBundleInfo& Info() const { return info; }

    // New URLs (null when there is no folder, or no such resource: a
    // regular file name.type in the folder).
    AUURL* CopyBundleURL() const;
    AUURL* CopyResourceURL(std::string_view name, std::string_view type) const;
    AUURL* CopyExecutableURL() const;

private:
    std::string folder;
    AUBundleInfo info;
    bool hasIdentifier = false;
    bool hasShortVersion = false;
};
