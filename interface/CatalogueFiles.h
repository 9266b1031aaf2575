#pragma once
// "Categories.xml" and "Settings.xml" of the character folder: what the user decided about
// the catalogue (category folders, display names, the skin in use) kept between runs.
// Both are rewritten whole; a file is replaced only once its new content is complete.
// Missing or malformed files change nothing but the log.
#include <string>

class GdiCatalogue;

inline constexpr char kCategoriesFileName[] = "Categories.xml";
inline constexpr char kSettingsFileName[] = "Settings.xml";

// Writes the categories and the names and categories of the gear and collider sets.
bool SaveCategoriesXml(const GdiCatalogue& catalogue, const std::string& path);
// Empties the categories, then reads them back and applies the names and categories of the
// gear and collider sets the file lists (items naming no installed content are ignored).
void LoadCategoriesXml(GdiCatalogue& catalogue, const std::string& path);
// Writes the skin in use.
bool SaveSettingsXml(const GdiCatalogue& catalogue, const std::string& path);
// Reads the skin in use into currentSkin (each attribute on its own).
void LoadSettingsXml(GdiCatalogue& catalogue, const std::string& path);
