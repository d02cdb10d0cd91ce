// Draws the skins on the shared palette and writes the resources the program is built with:
//   <out>/VeskBitmap/MainScreen, PressedScreen, Keyboard and <out>/VeskPalette/GlobalPalette.
// The same program always writes the same bytes.
#include "tools/SkinArtist.h"
#include "tools/SkinPacker.h"
#include "tools/SkinPalette.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
// Gives one byte a pixel, row by row from the top with no padding, so pixel (x, y) ends at y x
// width + x. The packer is handed the width and height beside it to find the rows again.
Bytes OnPalette(const CRgbCanvas& canvas, CSkinPalette& palette) {
    Bytes pixels;
    pixels.reserve(static_cast<std::size_t>(canvas.Width()) * canvas.Height());
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            pixels.push_back(palette.Nearest(canvas.At(x, y)));
    return pixels;
}

// Makes the parent folders first, because an output stream creates the file but no folder. An
// existing file is cut to nothing before the new bytes go in.
void Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened leaves the stream failed and the write above without effect,
    // so this test catches that case too.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void WriteSkin(const std::filesystem::path& dir, const char* pszName, const CRgbCanvas& canvas,
               CSkinPalette& palette) {
    const Bytes pixels = OnPalette(canvas, palette);
    Write(dir / "VeskBitmap" / pszName,
          BuildSkinResource(pixels, canvas.Width(), canvas.Height(), palette.Colours()));
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Failures below arrive as exceptions and end the run with status 1, so a build step stops.
    // Files finished before the failure stay on disk.
    try {
        const std::filesystem::path dir(argv[1]);
        CSkinPalette palette;
        const CSkinArtist artist;
        WriteSkin(dir, "MainScreen", artist.MainScreen(), palette);
        WriteSkin(dir, "PressedScreen", artist.PressedScreen(), palette);
        WriteSkin(dir, "Keyboard", artist.Keyboard(), palette);
        Write(dir / "VeskPalette" / "GlobalPalette", BuildPaletteResource(palette.Colours()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
