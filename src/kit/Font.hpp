#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kit {

class FontFace;

/// A font known to the font registry by name. Fonts come from TrueType files: one that the game
/// ships, one that a Debian package installs, or one built into the program (DefaultFont). Embedded and
/// device fonts are the same thing here: text fields look both up by name in the registry, and a name the
/// registry does not know gives the default font, with one warning per name.
class Font {
public:
    std::string fontName;
    /// "regular", "bold", "italic" or "boldItalic".
    std::string fontStyle = "regular";
    /// "embedded" for fonts registered from files.
    std::string fontType = "embedded";

    /// Opens the file and registers it under its family and style name ("Atari Small"); when
    /// another file already holds that name, under the path instead. Opening the same file
    /// again gives the registered font. A missing or broken file raises kit::Error naming it.
    static std::shared_ptr<Font> fromFile(const std::string& path);
    /// Registers the file under `name` without opening it yet; it is opened when first used.
    static void registerFont(const std::string& name, const std::string& path);
    /// Registers a font file held in memory under `name`, opened when first used; `label` names
    /// it in errors. The bytes must outlive the registration (built-in data does).
    static void registerFont(const std::string& name, std::span<const std::uint8_t> bytes,
                             const std::string& label);
    /// The font unknown names fall back to.
    static void setDefaultFont(const std::string& name);
    static std::string defaultFontName();
    /// Whether the registry holds the name.
    static bool isRegistered(const std::string& name);
    /// The registered fonts, in name order.
    static std::vector<std::shared_ptr<Font>> enumerateFonts(bool enumerateDeviceFonts = false);

    /// The face a text field draws `name` with: the registered font, else the default font
    /// (warning once for the name). None when not even the default font is registered. A
    /// registered file that cannot be opened raises kit::Error naming it.
    static FontFace* resolve(const std::string& name);
};

} // namespace kit
