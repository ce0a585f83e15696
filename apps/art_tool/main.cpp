// tp-art: writes the game's generated art and sounds to files: every card face, the widget
// pictures, avatars and the program icon as PNG, every clip as WAV. The build runs it for the
// installed icon; a person runs it to look at the art or to use it elsewhere.

#include "art/GameArt.hpp"
#include "art/SoundBank.hpp"
#include "common/settings/SettingsLoader.hpp"
#include "engine/render/FontLibrary.hpp"
#include "engine/render/PngFile.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Settings with their defaults. `out` has none that passes: validate refuses empty text, so each
// run must name its folder.
struct ArtToolSettings {
  std::string out;
  int cardWidth = 180;
  int cardHeight = 252;
  int iconSize = 256;
  bool iconOnly = false;
  std::string fontFolder = tp::engine::FontLibrary::kDefaultFontFolder;

  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"out", "", "folder to write into (made when missing)"},
      {"cardWidth", "", "card pictures' width in pixels"},
      {"cardHeight", "", "card pictures' height in pixels"},
      {"iconSize", "", "the icon's width and height in pixels"},
      {"iconOnly", "", "write only icon.png"},
      {"fontFolder", "", "folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf"},
  };

  // Returns the first problem found as text, or empty text when the settings can be used. The
  // limits are inclusive: an icon size of 16 or 1024 passes, 15 or 1025 does not.
  [[nodiscard]] std::string validate() const {
    if (out.empty()) return "out: give the folder to write into";
    if (cardWidth < 8 || cardWidth > 2048 || cardHeight < 8 || cardHeight > 2048)
      return "cardWidth/cardHeight: 8 to 2048";
    if (iconSize < 16 || iconSize > 1024) return "iconSize: 16 to 1024";
    return {};
  }
};
// Boost.Describe makes the listed members visible to reflection. A new setting needs an entry here
// as well as its member, and its help text in settingInfo.
BOOST_DESCRIBE_STRUCT(ArtToolSettings, (), (out, cardWidth, cardHeight, iconSize, iconOnly, fontFolder))

void writePicture(tp::art::GameArt& art, const std::string& name, int width, int height,
                  const std::filesystem::path& file) {
  tp::engine::PixelSurface picture(width, height);
  // An unknown name throws, which main turns into exit code 1; files written before that stay in
  // place.
  if (!art.draw(name, picture)) throw std::runtime_error("no picture named " + name);
  tp::engine::writePng(picture, file.string());
}

}  // namespace

int main(int argc, char** argv) {
  auto loaded =
      tp::settings::load<ArtToolSettings>("tp-art", "Writes the generated art and sounds to files.", argc, argv);
  // Missing settings need not mean an error: exit code 0 sends the message to standard output, any
  // other code to standard error.
  if (!loaded.settings) {
    (loaded.exitCode == 0 ? std::cout : std::cerr) << loaded.message << "\n";
    return loaded.exitCode;
  }
  const ArtToolSettings& settings = *loaded.settings;
  try {
    const std::filesystem::path out(settings.out);
    std::filesystem::create_directories(out);
    // Declared before art, which is built from it, so the fonts are destroyed only after art is.
    tp::engine::FontLibrary fonts(settings.fontFolder);
    tp::art::GameArt art(fonts);
    // The icon is written first, so an iconOnly run can return before any subfolder is made.
    writePicture(art, "icon", settings.iconSize, settings.iconSize, out / "icon.png");
    if (settings.iconOnly) return 0;
    std::filesystem::create_directories(out / "cards");
    std::vector<std::string> cards = {"JJ", "card_back"};
    for (char suit : std::string("HDCS")) {
      // Builds a two-character code with the rank first, such as "AH". Four suits of 13 ranks plus
      // the two names above make 54 pictures.
      for (char rank : std::string("A23456789TJQK")) cards.push_back({rank, suit});
    }
    for (const std::string& code : cards) {
      writePicture(art, code, settings.cardWidth, settings.cardHeight, out / "cards" / (code + ".png"));
    }
    std::filesystem::create_directories(out / "pictures");
    for (const char* name : {"joker_mark", "chip", "button", "button_green", "button_red", "timer", "loading"}) {
      writePicture(art, name, 128, 128, out / "pictures" / (std::string(name) + ".png"));
    }
    writePicture(art, "felt", 540, 960, out / "pictures" / "felt.png");
    for (int i = 0; i < 8; ++i) {
      writePicture(art, "avatar_" + std::to_string(i), 128, 128,
                   out / "pictures" / ("avatar_" + std::to_string(i) + ".png"));
    }
    std::filesystem::create_directories(out / "sounds");
    for (std::string_view clip : tp::art::SoundBank::clipNames()) {
      const auto wav = tp::art::SoundBank::toWav(*tp::art::SoundBank::synthesise(clip));
      // Binary mode keeps platforms that translate line endings from changing bytes inside the WAV
      // data.
      std::ofstream file(out / "sounds" / (std::string(clip) + ".wav"), std::ios::binary);
      file.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
      // One check after the write also covers a file that could not be opened, since writing to
      // such a stream fails.
      if (!file) throw std::runtime_error("cannot write the sound " + std::string(clip));
    }
    std::cout << "tp-art: wrote " << cards.size() << " cards, pictures and " << tp::art::SoundBank::clipNames().size()
              << " sounds to " << out.string() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "tp-art: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
