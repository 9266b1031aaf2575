#pragma once
// The effect files a text model file's materials name: a material may hold an EffectInstance
// whose first value is the file name. The model library reads the materials but drops these.
#include <map>
#include <string>

namespace platform {

// Material name -> effect file name, for the named materials of a text ("xof ....txt") file
// that hold an EffectInstance; empty for any other file.
std::map<std::string, std::string> ReadMaterialEffectFiles(const std::string& path);

}  // namespace platform
