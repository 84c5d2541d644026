// Lays images out in a labelled grid, four to a row.
//   contact_sheet OUT.png LABEL=IMAGE... (an empty IMAGE leaves its cell blank)
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <stb_easy_font.h>

#include "demo/image_file.h"

namespace {

// A label starts 6 pixels below its image area, so 20 of the 26 reserved for it are left for text,
// drawn at twice the font's size.
constexpr int kColumns = 4, kGap = 12, kLabelHeight = 26, kTextScale = 2;
constexpr uint8_t kBackground = 40, kInk = 235;

// The right and bottom edges are exclusive. Clipping to the sheet drops the part of a long label
// that runs past it instead of writing outside rgb, and an empty or inverted rectangle paints
// nothing.
void FillRect(RgbImage* sheet, int x0, int y0, int x1, int y1, uint8_t value) {
    for (int y = std::max(y0, 0); y < std::min(y1, sheet->height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, sheet->width); ++x)
            memset(&sheet->rgb[(size_t{1} * y * sheet->width + x) * 3], value, 3);
}

// stb_easy_font draws text as axis-aligned quads; each one becomes a rectangle.
void DrawText(RgbImage* sheet, int x, int y, const std::string& text) {
    // Each quad takes four 16-byte vertices, so this holds 1024 quads; stb_easy_font stops when
    // the buffer is full, which cuts a longer text short.
    static char vertices[64 * 1024];
    std::vector<char> chars(text.begin(), text.end());
    chars.push_back('\0');
    const int quads = stb_easy_font_print(0, 0, chars.data(), nullptr, vertices, sizeof vertices);
    for (int q = 0; q < quads; ++q) {
        float corner[4][2];
        for (int v = 0; v < 4; ++v) memcpy(corner[v], vertices + (q * 4 + v) * 16, sizeof corner[v]);
        // Corners 0 and 2 are opposite: top left and bottom right. Scaling comes before the
        // offset, so a quad from 3 to 4 covers the pixels at x + 6 and x + 7.
        FillRect(sheet, x + static_cast<int>(corner[0][0] * kTextScale), y + static_cast<int>(corner[0][1] * kTextScale),
                 x + static_cast<int>(corner[2][0] * kTextScale), y + static_cast<int>(corner[2][1] * kTextScale), kInk);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: contact_sheet OUT.png LABEL=IMAGE...\n");
        return 2;
    }
    struct Cell {
        std::string label;
        RgbImage image;
    };
    std::vector<Cell> cells;
    int cellWidth = 0, cellHeight = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        // Without an '=' the whole argument is the label and the cell stays blank. The split is at
        // the first '=', so a=b=c.png gives label a and path b=c.png.
        Cell cell{argument.substr(0, equals), {}};
        const std::string path = equals == std::string::npos ? "" : argument.substr(equals + 1);
        std::string error;
        if (!path.empty() && !ReadImage(path, &cell.image, &error)) {
            fprintf(stderr, "contact_sheet: %s\n", error.c_str());
            return 1;
        }
        cellWidth = std::max(cellWidth, cell.image.width);
        cellHeight = std::max(cellHeight, cell.image.height);
        cells.push_back(std::move(cell));
    }
    // Rounds up: 5 cells give (5 + 3) / 4 = 2 rows.
    const int rows = (static_cast<int>(cells.size()) + kColumns - 1) / kColumns;
    RgbImage sheet;
    sheet.width = kGap + kColumns * (cellWidth + kGap);
    sheet.height = kGap + rows * (cellHeight + kLabelHeight + kGap);
    sheet.rgb.assign(size_t{3} * sheet.width * sheet.height, kBackground);
    for (size_t i = 0; i < cells.size(); ++i) {
        const int x0 = kGap + static_cast<int>(i % kColumns) * (cellWidth + kGap);
        const int y0 = kGap + static_cast<int>(i / kColumns) * (cellHeight + kLabelHeight + kGap);
        const RgbImage& image = cells[i].image;
        // Smaller images sit at the cell's top left. A blank cell has height 0, so its empty rgb
        // is not indexed.
        for (int y = 0; y < image.height; ++y)
            memcpy(&sheet.rgb[(size_t{1} * (y0 + y) * sheet.width + x0) * 3], &image.rgb[size_t{3} * y * image.width],
                   size_t{3} * image.width);
        DrawText(&sheet, x0, y0 + cellHeight + 6, cells[i].label);
    }
    std::string error;
    if (!WriteImage(argv[1], sheet, &error)) {
        fprintf(stderr, "contact_sheet: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
