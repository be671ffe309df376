// The configuration engine's manifest of the resource Korvane/SsdTuning: how to call each
// operation and the instance's JSON schema, made from the same property table the JSON uses.
#pragma once
#include <string>

namespace korvane {

constexpr const char* kDscResourceType = "Korvane/SsdTuning";
constexpr const char* kDscManifestFile = "korvane.dsc.resource.json";

// The manifest as the build writes it beside the 64-bit programs: UTF-8, indented by two blanks,
// one line break at the end. version: the program's, as semantic version ("2.10" gives "2.10.0").
// executable: the console program, as the engine is to start it: its bare name for a folder not
// known when the manifest is made (the engine then searches its resource path), or its full path
// for one that is (an installer's), which the engine starts whatever stands elsewhere.
std::string DscManifest(const std::string& version, const std::string& executable);

// "2.10" -> "2.10.0"; a version with three parts stays as it is.
std::string SemanticVersion(const std::string& version);

}  // namespace korvane
