// Rasterises the shipped pictures from their SVG sources: one album picture per album the
// catalogue lists (album000 + n + ".png"), the default album picture and the promotion
// icon. Safe to run again: a file is written only when its pixels change, and album pictures
// of albums the catalogue no longer lists are removed. Prints nothing unless it fails.
//
//   keyrush-pictures --config assets/config.json --sources tools/pictures --out assets/metadata
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Pixel sizes: several times the design size, so the pictures stay sharp on large screens.
constexpr int kAlbumPixels = 512;
constexpr int kPromoPixels = 384;

struct Palette {
    const char* light;
    const char* deep;
    const char* ink;
};
// Warm and clear, one accent family per album.
constexpr std::array<Palette, 8> kPalettes{{
    {"#FFB199", "#FF6F61", "#7A2E2A"}, // coral
    {"#C9B6FF", "#8B5CF6", "#3F2A7A"}, // violet
    {"#9EE6D6", "#1FA98F", "#0F4F44"}, // teal
    {"#FFE08A", "#F5A300", "#6B4600"}, // amber
    {"#FFC2D9", "#E8578C", "#6E2142"}, // rose
    {"#A9D4FF", "#3E7BE0", "#1C3B6E"}, // sky
    {"#C8EFA0", "#5BAE2E", "#2B5514"}, // leaf
    {"#E8B5F0", "#A845BA", "#4E1D58"}, // plum
}};
constexpr std::array<const char*, 4> kMotifs{"MOTIF_NOTES", "MOTIF_WAVES", "MOTIF_STARS", "MOTIF_KEYS"};

std::optional<std::string> readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string escapeXml(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string fill(std::string text, const std::string& field, const std::string& value) {
    const std::string key = "{{" + field + "}}";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
    }
    return text;
}

// The SVG document as PNG bytes, width x height pixels; none when it cannot be drawn.
std::optional<std::vector<std::uint8_t>> rasterise(const std::string& svg, int width, int height,
                                                   std::string& error) {
    GError* gerror = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror);
    if (handle == nullptr) {
        error = gerror != nullptr ? gerror->message : "unreadable SVG";
        if (gerror != nullptr) {
            g_error_free(gerror);
        }
        return std::nullopt;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &gerror) != 0;
    if (!drawn) {
        error = gerror != nullptr ? gerror->message : "cannot draw SVG";
        if (gerror != nullptr) {
            g_error_free(gerror);
        }
    }
    std::vector<std::uint8_t> png;
    if (drawn) {
        cairo_surface_flush(surface);
        cairo_surface_write_to_png_stream(
            surface,
            [](void* closure, const unsigned char* data, unsigned int length) {
                auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
                out->insert(out->end(), data, data + length);
                return CAIRO_STATUS_SUCCESS;
            },
            &png);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    if (!drawn || png.empty()) {
        return std::nullopt;
    }
    return png;
}

// Writes only when the bytes differ, through a temporary file renamed into place.
bool writeIfChanged(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    if (const auto old = readText(path);
        old && old->size() == bytes.size() &&
        std::equal(bytes.begin(), bytes.end(), old->begin(),
                   [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
        return true;
    }
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        error = "cannot write " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// The album's picture: its palette, motif and turn follow from its number, its title is printed.
std::string albumSvg(const std::string& source, int number, const std::string& title) {
    const auto& palette = kPalettes[static_cast<std::size_t>(number - 1) % kPalettes.size()];
    const auto motif = static_cast<std::size_t>(number - 1) % kMotifs.size();
    const int turn = ((number - 1) / static_cast<int>(kPalettes.size())) * 23 % 360;
    std::string svg = source;
    for (std::size_t m = 0; m < kMotifs.size(); ++m) {
        svg = fill(svg, kMotifs[m], m == motif ? "inline" : "none");
    }
    // Long titles get a smaller face so they stay inside the label.
    const std::size_t length = title.size();
    const int size = length <= 10 ? 20 : (length <= 14 ? 16 : (length <= 20 ? 12 : 10));
    svg = fill(svg, "LIGHT", palette.light);
    svg = fill(svg, "DEEP", palette.deep);
    svg = fill(svg, "INK", palette.ink);
    svg = fill(svg, "TURN", std::to_string(turn));
    svg = fill(svg, "TITLE_SIZE", std::to_string(size));
    svg = fill(svg, "TITLE", escapeXml(title.size() > 28 ? title.substr(0, 27) + "..." : title));
    svg = fill(svg, "NUMBER", std::to_string(number));
    return svg;
}

int fail(const std::string& message) {
    std::cerr << "keyrush-pictures: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    fs::path config;
    fs::path sources;
    fs::path out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--config") {
            config = argv[i + 1];
        } else if (flag == "--sources") {
            sources = argv[i + 1];
        } else if (flag == "--out") {
            out = argv[i + 1];
        } else {
            return fail("unknown flag " + flag);
        }
    }
    if (config.empty() || sources.empty() || out.empty()) {
        return fail("usage: keyrush-pictures --config FILE --sources DIR --out DIR");
    }
    const auto text = readText(config);
    if (!text) {
        return fail("cannot read " + config.string());
    }
    const auto document = nlohmann::json::parse(*text, nullptr, false);
    if (document.is_discarded() || !document.contains("settings") ||
        !document["settings"].contains("albums") || !document["settings"]["albums"].is_array()) {
        return fail(config.string() + " has no settings.albums list");
    }
    std::vector<std::string> titles;
    for (const auto& album : document["settings"]["albums"]) {
        titles.push_back(album.is_string() ? album.get<std::string>() : std::string());
    }
    const auto albumSource = readText(sources / "album.svg");
    const auto defaultSource = readText(sources / "albumDefault.svg");
    const auto promoSource = readText(sources / "promoIcon.svg");
    if (!albumSource || !defaultSource || !promoSource) {
        return fail("the SVG sources are missing in " + sources.string());
    }
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        return fail("cannot create " + out.string() + ": " + ec.message());
    }
    std::string error;
    const auto make = [&](const std::string& svg, int pixels, const std::string& name) {
        const auto png = rasterise(svg, pixels, pixels, error);
        if (!png) {
            error = name + ": " + error;
            return false;
        }
        return writeIfChanged(out / name, *png, error);
    };
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (!make(albumSvg(*albumSource, number, titles[i]), kAlbumPixels,
                  "album000" + std::to_string(number) + ".png")) {
            return fail(error);
        }
    }
    if (!make(*defaultSource, kAlbumPixels, "albumDefault.png") ||
        !make(*promoSource, kPromoPixels, "promoIcon.png")) {
        return fail(error);
    }
    // Pictures of albums that are gone would otherwise be shown if the albums come back renamed.
    const std::regex albumName(R"(album000(\d+)\.png)");
    for (const auto& entry : fs::directory_iterator(out, ec)) {
        std::smatch match;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, match, albumName)) {
            // Compared as text first: a number too long for any integer is not an album either.
            const std::string digits = match[1].str();
            const bool listed =
                digits.size() <= 9 && std::stoul(digits) >= 1 && std::stoul(digits) <= titles.size();
            if (!listed) {
                fs::remove(entry.path(), ec);
            }
        }
    }
    return 0;
}
