#pragma once
// "Categories.xml" and "Settings.xml" of the character folder: what the user decided about
// the catalogue (category folders, display names, the skin in use) kept between runs.
// Both are rewritten whole; a file is replaced only once its new content is complete.
// Missing or malformed files change nothing but the log.
#include <string>

class Character;
class GdiCatalogue;
struct GdiGearRecord;
class SegBehavior;

inline constexpr char kCategoriesFileName[] = "Categories.xml";
inline constexpr char kSettingsFileName[] = "Settings.xml";

// Writes the categories, the names and categories of the gear and collider sets and, with a
// behaviour, the names, categories and sounds of all its animations.
bool SaveCategoriesXml(const GdiCatalogue& catalogue, const SegBehavior* behavior,
                       const std::string& path);
// Empties the categories, then reads them back and applies the names and categories of the
// gear, collider sets and animations the file lists (items naming no installed content are
// ignored). An animation's sound is loaded from the file's folder + "Sounds/"; a sound name
// leading out of it and a name that is not UTF-8 are left out with a log line.
void LoadCategoriesXml(GdiCatalogue& catalogue, SegBehavior* behavior, const std::string& path);
// Writes the skin in use and, with a character, its playlist and default animation.
bool SaveSettingsXml(const GdiCatalogue& catalogue, const Character* character,
                     const std::string& path);
// The character folder's settings file: "Settings.xml", or "settings.xml" where only that
// one exists.
std::string SettingsFilePath(const std::string& characterFolder);
// Reads the skin in use of a settings file into *skin (each attribute on its own); a missing or
// malformed file changes nothing. It touches no object of the game.
void ReadSettingsSkin(const std::string& path, GdiGearRecord* skin);
// Reads the skin in use into currentSkin (each attribute on its own) and, with a character,
// selects the playlist and sets the default animation (requested when no playlist was).
void LoadSettingsXml(GdiCatalogue& catalogue, Character* character, const std::string& path);
