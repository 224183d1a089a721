/*
 * Builds the default cursor picture in its constructor by reading a text grid cell by cell and
 * writing one opaque pixel per marked cell onto a transparent bitmap of WIDTH by HEIGHT pixels.
 */
#include "kestrel/input/mouse/GraphicCursor.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(GraphicCursor, "kestrel.input.mouse.GraphicCursor")

namespace {

// The arrow, one text row per pixel row: '#' outline, '.' fill, blank transparent.
// clang-format off
constexpr const char* PICTURE[GraphicCursor::HEIGHT] = {
    "#                       ",
    "##                      ",
    "#.#                     ",
    "#..#                    ",
    "#...#                   ",
    "#....#                  ",
    "#.....#                 ",
    "#......#                ",
    "#.......#               ",
    "#........#              ",
    "#.........#             ",
    "#..........#            ",
    "#...........#           ",
    "#............#          ",
    "#.............#         ",
    "#..............#        ",
    "#...............#       ",
    "#..........######       ",
    "#......#...#            ",
    "#.....##...#            ",
    "#....#  #...#           ",
    "#...#   #...#           ",
    "#..#     #...#          ",
    "#.#      #...#          ",
    "##        #...#         ",
    "#         #...#         ",
    "           #...#        ",
    "           #...#        ",
    "            #...#       ",
    "            #...#       ",
    "            #####       ",
    "                        ",
};
// clang-format on

} // namespace

// The base starts fully transparent with fill 0, so blank cells need no write; each row string
// must hold at least WIDTH characters, since x runs to WIDTH - 1 without a length test.
GraphicCursor::GraphicCursor() : kit::BitmapData(WIDTH, HEIGHT, true, 0) {
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const char cell = PICTURE[y][x];
            if (cell != ' ') {
                // Any mark other than '#' gets FILL, not only '.'.
                setPixel32(x, y, cell == '#' ? OUTLINE : FILL);
            }
        }
    }
}

} // namespace kestrel
