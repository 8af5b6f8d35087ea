// Text: the 8 x 8 font with its justification, and the stroked font read from a .jhf file, with
// its fallback when the file is missing or damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/font_file.h"
#include "platform/render/font8x8.h"
#include "platform/render/hershey.h"
#include "platform/render/screen.h"

namespace {

namespace fs = std::filesystem;
using plat::Rect;
using plat::Screen;

constexpr char kSystemFontDir[] = WHIRLBEAK_FONT_DIR;

Rect ink_box(const Screen& s, int p = 0) {
    Rect r;
    for (int y = 0; y < plat::kHeight; ++y)
        for (int x = 0; x < plat::kWidth; ++x)
            if (s.page(p).at(x, y) != 0) r.add(x, y, x, y);
    return r;
}

std::string show(const Rect& r) {
    return "(" + std::to_string(r.x0) + "," + std::to_string(r.y0) + ")-(" + std::to_string(r.x1) +
           "," + std::to_string(r.y1) + ")";
}

// ---------------------------------------------------------------------------------------------
// The 8 x 8 font

TEST(Font8x8, EveryPrintableCharacterHasItsOwnGlyph) {
    for (int a = 33; a <= 126; ++a) {
        EXPECT_NE(plat::glyph8x8(a), plat::glyph8x8(' ')) << "'" << char(a) << "' is blank";
        for (int b = a + 1; b <= 126; ++b)
            EXPECT_NE(plat::glyph8x8(a), plat::glyph8x8(b)) << char(a) << " and " << char(b);
        // Column 7 keeps neighbours apart.
        for (auto row : plat::glyph8x8(a)) EXPECT_EQ(row & 1, 0) << char(a);
    }
    EXPECT_EQ(plat::glyph8x8(0), plat::glyph8x8(' '));
    EXPECT_EQ(plat::glyph8x8(200), plat::glyph8x8(' '));
}

// Draws the glyph of ch at (x, y) with the top-left justification, in the page's pixels.
void expect_glyph_at(const Screen& s, unsigned char ch, int x, int y, int size, int c) {
    const auto& rows = plat::glyph8x8(ch);
    for (int r = 0; r < 8 * size; ++r)
        for (int col = 0; col < 8 * size; ++col) {
            const bool ink = rows[r / size] & (0x80 >> (col / size));
            ASSERT_EQ(s.page(0).at(x + col, y + r), ink ? c : 0)
                << "'" << ch << "' pixel " << col << "," << r << " at size " << size;
        }
}

TEST(Text8x8, JustificationPlacesTheTextBox) {
    struct C {
        int h, v, size;
        int x0, y0;  // where the text "Hi" must start for the point (100, 50)
    };
    const C cases[] = {
        {0, 2, 1, 100, 50},           // left, top: the point is the top left corner
        {1, 1, 1, 100 - 8, 50 - 4},   // centred both ways
        {2, 0, 1, 100 - 16, 50 - 8},  // right, bottom: the box ends just before the point
        {0, 0, 2, 100, 50 - 16},     {1, 2, 3, 100 - 24, 50},
    };
    for (const C& c : cases) {
        Screen s;
        s.setcolor(12);
        s.settextstyle(0, 0, c.size);
        s.settextjustify(c.h, c.v);
        s.outtextxy(100, 50, "Hi");
        expect_glyph_at(s, 'H', c.x0, c.y0, c.size, 12);
        expect_glyph_at(s, 'i', c.x0 + 8 * c.size, c.y0, c.size, 12);
        const Rect box = ink_box(s);
        EXPECT_GE(box.x0, c.x0);
        EXPECT_LT(box.x1, c.x0 + 16 * c.size);
        EXPECT_GE(box.y0, c.y0);
        EXPECT_LT(box.y1, c.y0 + 8 * c.size);
    }
}

TEST(Text8x8, HelpLineDrawsOnlyStrokesOverWhatIsThere) {
    Screen s;
    s.setfillstyle(1, 3);
    s.bar(0, 0, 639, 199);
    s.settextstyle(0, 0, 1);
    s.settextjustify(0, 2);
    s.setcolor(4);
    s.outtextxy(50, 90, "[ENTER] Drop bomb");
    // The blank column between letters and the blank after the bracket keep the background.
    EXPECT_EQ(s.page(0).at(50 + 8 * 7 + 3, 93), 3);
    // The description starts in the ninth column, x = 114.
    Rect d;
    for (int y = 90; y < 98; ++y)
        for (int x = 106; x < 122; ++x)
            if (s.page(0).at(x, y) == 4) d.add(x, y, x, y);
    EXPECT_GE(d.x0, 114);
    EXPECT_EQ(s.page(0).at(0, 0), 3);
    EXPECT_EQ(show(ink_box(s)), "(0,0)-(639,199)");  // nothing was cleared
}

// ---------------------------------------------------------------------------------------------
// The stroked font

// A temporary directory that goes away with the test.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("whirlbeak-render-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
};

std::string read_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::string& system_font_text() {
    static const std::string text = read_file(std::string(kSystemFontDir) + "/rowmant.jhf");
    return text;
}

// A tiny font: every glyph is a blank of advance 10, but '|' is a vertical stroke and 'L' an
// L shape; the capital H, which sets the vertical metrics, runs from -10 to +10.
std::string tiny_font(bool wrap_long_record = false) {
    std::string t;
    for (int c = 32; c <= 126; ++c) {
        std::string pairs = "MW";  // margins -5 .. +5
        if (c == '|') pairs += "RHR\\";
        if (c == 'L') pairs += "OHO\\ RO\\U\\";
        if (c == 'H') pairs += "OHO\\ RUHU\\ RORUR";
        char head[32];
        std::snprintf(head, sizeof head, "%5d%3zu", 1000 + c, pairs.size() / 2);
        std::string line = head + pairs;
        if (wrap_long_record && c == 'H') line.insert(14, "\n");  // the record goes on below
        t += line + "\n";
    }
    return t;
}

TEST(Jhf, ReadsTheSystemTriplexFont) {
    if (system_font_text().empty()) GTEST_SKIP() << "no rowmant.jhf in " << kSystemFontDir;
    const auto f = plat::parse_jhf(system_font_text());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->glyph(' ').advance(), 16);
    EXPECT_TRUE(f->glyph(' ').strokes.empty());
    EXPECT_FALSE(f->glyph('W').strokes.empty());
    EXPECT_EQ(f->baseline() - f->top(), 21);
}

TEST(Jhf, ReadsStrokesMarginsAndContinuedRecords) {
    for (bool wrap : {false, true}) {
        const auto f = plat::parse_jhf(tiny_font(wrap));
        ASSERT_TRUE(f) << "wrapped " << wrap;
        const auto& l = f->glyph('L');
        EXPECT_EQ(l.left, -5);
        EXPECT_EQ(l.right, 5);
        ASSERT_EQ(l.strokes.size(), 2u);
        EXPECT_EQ(l.strokes[0].size(), 2u);
        EXPECT_EQ((std::array<int, 2>{l.strokes[1][1][0], l.strokes[1][1][1]}),
                  (std::array<int, 2>{3, 10}));
        EXPECT_EQ(f->glyph('H').strokes.size(), 3u);
        EXPECT_EQ(f->top(), -10);
        EXPECT_EQ(f->baseline(), 10);
        EXPECT_EQ(f->width("LL|"), 30);
    }
    // Windows line ends and blank lines between records are fine too.
    std::string crlf;
    for (char c : tiny_font()) crlf += c == '\n' ? std::string("\r\n\r\n") : std::string(1, c);
    EXPECT_TRUE(plat::parse_jhf(crlf));
}

TEST(Jhf, RejectsDamagedText) {
    const std::string good = tiny_font();
    const std::string bad[] = {
        "",
        good.substr(0, good.size() / 2),             // truncated between records
        good.substr(0, good.size() - 3),             // truncated inside the last record
        "abc\n" + good,                              // a header that is no number
        std::string("    1  0\n") + good,            // no vertices at all
        std::string("    1999MW\n") + good,          // more vertices claimed than the file holds
        std::string("    1  2MW\x01\x02\n") + good,  // a vertex outside the coordinate range
        std::string("    1  1WM\n") + good,          // margins the wrong way round
        std::string("    1  1MWxyz\n") + good,       // text after the vertices
        std::string(5000, '\0'),
    };
    for (const std::string& t : bad) EXPECT_FALSE(plat::parse_jhf(t)) << t.substr(0, 20);
}

TEST(Jhf, SurvivesEveryTruncationAndByteFlip) {
    const std::string good = tiny_font();
    for (std::size_t n = 0; n < good.size(); n += 7)
        EXPECT_FALSE(plat::parse_jhf(good.substr(0, n)));
    for (std::size_t i = 0; i < good.size(); i += 5) {
        std::string t = good;
        t[i] = static_cast<char>(t[i] ^ 0xA5);
        (void)plat::parse_jhf(t);  // anything but a crash, a hang or a huge allocation
        t[i] = '\n';
        (void)plat::parse_jhf(t);
    }
    EXPECT_TRUE(plat::parse_jhf(good));
}

TEST(Stroked, LoadsFromTheFirstDirectoryAndScalesWithSize) {
    TempDir dir;
    dir.write("rowmant.jhf", tiny_font());
    Screen s;
    plat::LoadedFont font = plat::load_stroke_font(dir.path.string(), "/nonexistent");
    EXPECT_EQ(font.warning, "");
    s.set_stroke_font(std::move(font.font));
    s.settextstyle(1, 0, 3);  // one pixel per font unit
    ASSERT_NE(s.stroke_font(), nullptr);
    s.settextjustify(0, 0);  // left, baseline
    s.setcolor(2);
    s.outtextxy(100, 100, "|");
    // The stroke runs from the capital top (-10 at baseline +10: 20 above) to the baseline,
    // in the middle of the glyph's advance.
    EXPECT_EQ(show(ink_box(s)), "(105,80)-(105,100)");

    struct C {
        int h, v, size;
        const char* want;
    };
    const C cases[] = {
        {1, 1, 3, "(100,40)-(100,60)"},  // advance 10 centred on 100; height 20 centred on 50
        {2, 2, 3, "(95,50)-(95,70)"},    // right end at 100, capital top at 50
        {0, 0, 6, "(110,10)-(110,50)"},  // twice the size
    };
    for (const C& c : cases) {
        s.reset();
        s.settextstyle(1, 0, c.size);
        s.settextjustify(c.h, c.v);
        s.outtextxy(100, 50, "|");
        EXPECT_EQ(show(ink_box(s)), c.want) << c.h << "," << c.v << " size " << c.size;
    }
}

TEST(Stroked, TitleFitsAndHasTheHeightWanted) {
    if (system_font_text().empty()) GTEST_SKIP() << "no rowmant.jhf in " << kSystemFontDir;
    Screen s;
    plat::LoadedFont font = plat::load_stroke_font("/nonexistent", kSystemFontDir);
    s.set_stroke_font(std::move(font.font));
    s.setfillstyle(1, 3);
    s.bar(0, 0, 639, 149);
    s.settextstyle(1, 0, 8);
    s.settextjustify(1, 1);
    s.setcolor(4);
    s.outtextxy(319, 66, "Whirlbeak");
    EXPECT_EQ(font.warning, "");
    Rect red;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            if (s.page(0).at(x, y) == 4) red.add(x, y, x, y);
    const int height = red.y1 - red.y0 + 1, width = red.x1 - red.x0 + 1;
    EXPECT_GE(height, 50);
    EXPECT_LE(height, 62);
    EXPECT_GE(red.x0, 40);
    EXPECT_LE(red.x1, 600);
    EXPECT_NEAR((red.x0 + red.x1) / 2.0, 319, 6) << show(red);
    EXPECT_NEAR((red.y0 + red.y1) / 2.0, 66, 4) << show(red);
    EXPECT_GT(width, 300);
    EXPECT_EQ(s.page(0).at(0, 0), 3) << "only strokes are drawn";
}

TEST(Stroked, FallsBackTo8x8WithOneWarning) {
    TempDir dir;
    const std::string truncated = system_font_text().empty() ? tiny_font().substr(0, 999)
                                                             : system_font_text().substr(0, 4000);
    dir.write("rowmant.jhf", truncated);
    TempDir empty;
    fs::create_directory(empty.path / "rowmant.jhf");  // a directory of that name
    std::vector<std::pair<std::string, std::string>> searches = {
        {dir.path.string(), empty.path.string()},
        {empty.path.string(), (empty.path / "missing").string()},
    };
#ifndef _WIN32
    TempDir pipe;  // a pipe of that name with no writer: read, it would wait for ever
    ASSERT_EQ(mkfifo((pipe.path / "rowmant.jhf").c_str(), 0600), 0);
    searches.emplace_back(pipe.path.string(), empty.path.string());
#endif
    for (const auto& [first, system] : searches) {
        Screen s;
        plat::LoadedFont font = plat::load_stroke_font(first, system);
        EXPECT_EQ(font.font, nullptr);
        EXPECT_EQ(font.warning, "cannot load the stroked font rowmant.jhf (looked in " + first +
                                    " and " + system + "); using the 8x8 font");
        s.set_stroke_font(std::move(font.font));
        s.settextstyle(1, 0, 2);
        EXPECT_EQ(s.stroke_font(), nullptr);
        s.settextjustify(0, 2);
        s.setcolor(4);
        s.outtextxy(10, 20, "A");
        expect_glyph_at(s, 'A', 10, 20, 2, 4);
    }
}

}  // namespace
