// Where the terminal picture goes, which colours it uses, and what a redraw sends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_env.h"
#include "platform/backends/terminal/terminal_picture.h"

namespace {

using plat::term::CellBox;
using plat::term::Depth;
using plat::term::fit_picture;
using plat::term::PixelMode;

TEST(TerminalLayout, LargestCentredFourByThree) {
    struct Case {
        int cols, rows, cell_w, cell_h;
        CellBox want;
    } cases[] = {
        // Cells twice as tall as wide: 8 columns for every 3 rows.
        {160, 60, 0, 0, {0, 0, 160, 60}},
        {160, 50, 0, 0, {13, 0, 133, 50}},  // rows limit: centred across
        {80, 50, 0, 0, {0, 10, 80, 30}},    // columns limit: centred down
        {80, 24, 0, 0, {8, 0, 64, 24}},
        {200, 60, 10, 20, {20, 0, 160, 60}},  // reported cells 1:2, same as assumed
        {200, 60, 10, 10, {60, 0, 80, 60}},   // square cells: 4 columns for every 3 rows
        {200, 60, 0, 20, {20, 0, 160, 60}},   // half a report: assumed 1:2
        {3, 1, 0, 0, {0, 0, 3, 1}},
        {0, 24, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_picture(c.cols, c.rows, c.cell_w, c.cell_h), c.want)
            << c.cols << "x" << c.rows << " cells of " << c.cell_w << "x" << c.cell_h;
    }
}

TEST(TerminalCaps, ColourDepthAndPicturesFromTheEnvironment) {
    struct Case {
        std::vector<std::string> env;
        bool pixel_size_known;
        Depth depth;
        PixelMode pixels;
        bool utf8;
    } cases[] = {
        {{"TERM=tmux-256color"}, false, Depth::indexed256, PixelMode::symbols, false},
        {{"TERM=tmux-256color", "COLORTERM=truecolor"},
         false,
         Depth::direct,
         PixelMode::symbols,
         false},
        {{"TERM=screen", "COLORTERM=24bit"}, false, Depth::direct, PixelMode::symbols, false},
        // xterm can do direct colour, but says so only through COLORTERM.
        {{"TERM=xterm-256color", "LANG=C.UTF-8"},
         false,
         Depth::indexed256,
         PixelMode::symbols,
         true},
        {{"TERM=linux", "LC_ALL=en_US.utf8", "LANG=C"},
         false,
         Depth::indexed16,
         PixelMode::symbols,
         true},
        {{"TERM=xterm-256color", "LC_ALL=C", "LANG=C.UTF-8"},
         false,
         Depth::indexed256,
         PixelMode::symbols,
         false},
        {{"TERM=xterm-kitty", "COLORTERM=truecolor"}, true, Depth::direct, PixelMode::kitty, false},
        {{"TERM=xterm-kitty", "COLORTERM=truecolor"},
         false,
         Depth::direct,
         PixelMode::symbols,
         false},
        {{"TERM=foot"}, true, Depth::indexed256, PixelMode::sixels, false},
        // Inside tmux or GNU screen no image reaches the terminal, whatever the environment names.
        {{"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"},
         true,
         Depth::indexed256,
         PixelMode::symbols,
         false},
        {{"TERM=foot", "TMUX=/tmp/tmux-0/default,1,0"},
         true,
         Depth::indexed256,
         PixelMode::symbols,
         false},
        {{"TERM=mlterm", "STY=12.pts-0.host"}, true, Depth::indexed256, PixelMode::symbols, false},
        {{"TERM=tmux-256color", "TERM_PROGRAM=WezTerm"},
         true,
         Depth::indexed256,
         PixelMode::symbols,
         false},
        {{"TERM=screen-256color", "TERM_PROGRAM=WezTerm"},
         true,
         Depth::indexed256,
         PixelMode::symbols,
         false},
        // The colours terminfo gives: xterm and vt100 8 (vt100 none: the least that is drawn),
        // the console 16; COLORTERM only raises them.
        {{"TERM=xterm"}, false, Depth::indexed8, PixelMode::symbols, false},
        {{"TERM=vt100"}, false, Depth::indexed8, PixelMode::symbols, false},
        {{"TERM=linux"}, false, Depth::indexed16, PixelMode::symbols, false},
        {{"TERM=xterm", "COLORTERM=24bit"}, false, Depth::direct, PixelMode::symbols, false},
        {{"TERM=xterm", "COLORTERM=yes"}, false, Depth::indexed8, PixelMode::symbols, false},
    };
    for (Case& c : cases) {
        FakeEnv env(c.env);
        plat::term::Picture picture(env.envp(), c.pixel_size_known);
        const std::string where = c.env[0] + (c.env.size() > 1 ? " " + c.env[1] : "");
        EXPECT_EQ(picture.caps().depth, c.depth) << where;
        EXPECT_EQ(picture.caps().pixels, c.pixels) << where;
        EXPECT_EQ(picture.caps().utf8, c.utf8) << where;
    }
}

// Sky over ground, as the game's page is: cyan above row 150, green below, a red box.
std::unique_ptr<plat::Page> sky_page() {
    auto page = std::make_unique<plat::Page>();
    for (int y = 0; y < plat::kHeight; ++y)
        for (int x = 0; x < plat::kWidth; ++x)
            page->px[static_cast<std::size_t>(y) * plat::kWidth + x] = y < 150 ? 3 : 2;
    for (int y = 20; y < 60; ++y)
        for (int x = 300; x < 380; ++x)
            page->px[static_cast<std::size_t>(y) * plat::kWidth + x] = 4;
    return page;
}

std::string render_once(std::vector<std::string> vars, const CellBox& box) {
    FakeEnv env(std::move(vars));
    plat::term::Picture picture(env.envp(), false);
    picture.configure(box, 0, 0);
    std::string out;
    picture.render(*sky_page(), out);
    return out;
}

TEST(TerminalPicture, ColoursAsTheTerminalTakesThem) {
    const CellBox box{13, 0, 133, 50};
    struct Case {
        std::vector<std::string> env;
        std::vector<std::string> cyan;  // any of these shows the sky
        std::vector<std::string> red;
    } cases[] = {
        {{"TERM=tmux-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"},
         {"38;2;0;170;170", "48;2;0;170;170"},
         {"38;2;170;0;0", "48;2;170;0;0"}},
        {{"TERM=tmux-256color", "LANG=C.UTF-8"}, {"38;5;37", "48;5;37"}, {"38;5;124", "48;5;124"}},
        // 16 colours: the ANSI pens of the same names (cyan 6, red 1), not the bright ones.
        {{"TERM=linux", "LANG=C.UTF-8"},
         {"36m", "46m", "36;", "46;"},
         {"31m", "41m", "31;", "41;"}},
        // 8 colours: the same pens, and never a code of 256 colours.
        {{"TERM=xterm", "LANG=C.UTF-8"},
         {"36m", "46m", "36;", "46;"},
         {"31m", "41m", "31;", "41;"}},
    };
    for (Case& c : cases) {
        const std::string out = render_once(c.env, box);
        auto has_any = [&](const std::vector<std::string>& seqs) {
            for (const auto& s : seqs)
                if (out.find("\x1b[" + s) != std::string::npos ||
                    out.find(";" + s) != std::string::npos)
                    return true;
            return false;
        };
        EXPECT_TRUE(has_any(c.cyan)) << c.env[0] << " " << c.env[1] << ": no cyan";
        EXPECT_TRUE(has_any(c.red)) << c.env[0] << " " << c.env[1] << ": no red";
        EXPECT_EQ(out.find("\x1b[96"), std::string::npos) << c.env[0] << ": bright cyan";
        if (c.env[0] == "TERM=xterm") {
            EXPECT_EQ(out.find("8;5;"), std::string::npos) << "a 256-colour code for 8 colours";
        }
        // Each row is placed at the picture's left edge: rows 1..50, column 14.
        EXPECT_NE(out.find("\x1b[1;14H"), std::string::npos);
        EXPECT_NE(out.find("\x1b[50;14H"), std::string::npos);
        EXPECT_EQ(out.find("\x1b[51;14H"), std::string::npos);
        EXPECT_EQ(out.find('\n'), std::string::npos) << "rows are placed, not broken";
    }
}

TEST(TerminalPicture, RedrawSendsOnlyTheCellsThatChanged) {
    FakeEnv env({"TERM=xterm-256color", "LANG=C.UTF-8"});
    plat::term::Picture picture(env.envp(), false);
    picture.configure({0, 0, 80, 30}, 0, 0);
    auto page = sky_page();
    std::string out;
    picture.render(*page, out);
    EXPECT_NE(out.find("\x1b[30;1H"), std::string::npos) << "first render is whole";

    out.clear();
    EXPECT_FALSE(picture.render(*page, out));
    EXPECT_EQ(out, "") << "nothing changed";

    // A white mark at the top-left: 8 page columns a cell, page rows 0..6 in cell row 1.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) page->px[static_cast<std::size_t>(y) * plat::kWidth + x] = 15;
    out.clear();
    EXPECT_TRUE(picture.render(*page, out));
    EXPECT_EQ(picture.cells_drawn(), 2);
    EXPECT_EQ(out.rfind("\x1b[1;1H", 0), 0u) << out;
    EXPECT_EQ(out.find('H', 6), std::string::npos) << "the second cell follows the first: " << out;

    // Cells whose pixels change but come out as they were send nothing.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) page->px[static_cast<std::size_t>(y) * plat::kWidth + x] = 3;
    out.clear();
    picture.render(*page, out);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) page->px[static_cast<std::size_t>(y) * plat::kWidth + x] = 15;
    out.clear();
    EXPECT_TRUE(picture.render(*page, out));
    page->px[0] = 7;  // light grey among white: the cell's middle colour stays white
    out.clear();
    EXPECT_FALSE(picture.render(*page, out)) << out;
    EXPECT_EQ(picture.cells_drawn(), 1);
    page->px[0] = 15;
    EXPECT_FALSE(picture.render(*page, out));

    out.clear();
    picture.redraw_all();
    EXPECT_TRUE(picture.render(*page, out));
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u) << "a whole redraw clears the screen first";
    EXPECT_NE(out.find("\x1b[30;1H"), std::string::npos) << "full redraw when asked";

    out.clear();
    picture.configure({0, 0, 80, 30}, 0, 0);
    picture.render(*page, out);
    EXPECT_NE(out.find("\x1b[30;1H"), std::string::npos) << "full redraw after a new layout";
}

TEST(TerminalPicture, SymbolsFollowTheLocale) {
    // Without UTF-8 only blanks are drawn (coloured cells); with it, block symbols too.
    const std::string ascii = render_once({"TERM=xterm-256color", "LANG=C"}, {0, 0, 80, 30});
    for (unsigned char ch : ascii) EXPECT_LT(ch, 0x80);
    const std::string utf8 = render_once({"TERM=xterm-256color", "LANG=C.UTF-8"}, {0, 0, 80, 30});
    EXPECT_NE(utf8.find("\xe2\x96"), std::string::npos) << "a block element (U+25xx)";
}

TEST(TerminalPicture, KittyImagesReplaceTheLastOne) {
    FakeEnv env({"TERM=xterm-kitty", "COLORTERM=truecolor"});
    plat::term::Picture picture(env.envp(), true);
    picture.configure({5, 2, 40, 15}, 10, 20);
    std::string out;
    picture.render(*sky_page(), out);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b_Ga=d\x1b\\\x1b[3;6H\x1b_G", 0), 0u)
        << out.substr(0, 40);
}

}  // namespace
