// The kit's default Korean font against GNU Unifont: every Hangul syllable
// of KS X 1001 composed through the text output, pixel for pixel against
// Unifont's own glyph for it, and the lone letters of the letter row.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "test_machine.h"
#include "yxfont.h"

using namespace gfxtest;

namespace {

constexpr int kCell = 16;
constexpr int kGlyphBytes = 32;
constexpr int kGlyphs = 344;
constexpr int kVowelBase = 152, kFinalBase = 236;

using Cell = std::bitset<kCell * kCell>;  // bit y * 16 + x

std::vector<unsigned char> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Unifont's 16-pixel-wide glyphs by code point (rows from the top, hex).
std::map<unsigned, Cell> read_unifont(const char* path) {
    std::map<unsigned, Cell> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos || line.size() - colon - 1 != 64) continue;
        Cell c;
        for (int y = 0; y < kCell; y++) {
            unsigned row = std::stoul(line.substr(colon + 1 + 4 * y, 4), nullptr, 16);
            for (int x = 0; x < kCell; x++) c[y * kCell + x] = (row >> (15 - x)) & 1;
        }
        out[std::stoul(line.substr(0, colon), nullptr, 16)] = c;
    }
    return out;
}

// The code point of a two-byte KS C 5601 character, by the C library.
unsigned unicode_of(unsigned char b1, unsigned char b2) {
    iconv_t cd = iconv_open("UTF-32LE", "EUC-KR");
    if (cd == (iconv_t)-1) return 0;
    char in_buf[2] = {(char)b1, (char)b2};
    unsigned char out_buf[4] = {};
    char* in = in_buf;
    char* out = (char*)out_buf;
    size_t in_left = 2, out_left = 4;
    size_t r = iconv(cd, &in, &in_left, &out, &out_left);
    iconv_close(cd);
    if (r == (size_t)-1 || out_left != 0) return 0;
    return out_buf[0] | out_buf[1] << 8 | out_buf[2] << 16 | (unsigned)out_buf[3] << 24;
}

// 8-connected pieces of a cell, their sizes.
std::vector<int> pieces(Cell c) {
    std::vector<int> sizes;
    for (int start = 0; start < kCell * kCell; start++) {
        if (!c[start]) continue;
        std::vector<int> stack{start};
        c[start] = false;
        int n = 0;
        while (!stack.empty()) {
            int p = stack.back();
            stack.pop_back();
            n++;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    int y = p / kCell + dy, x = p % kCell + dx;
                    if (y >= 0 && y < kCell && x >= 0 && x < kCell && c[y * kCell + x]) {
                        c[y * kCell + x] = false;
                        stack.push_back(y * kCell + x);
                    }
                }
        }
        sizes.push_back(n);
    }
    return sizes;
}

std::string picture(const Cell& c) {
    std::string s;
    for (int y = 0; y < kCell; y++) {
        for (int x = 0; x < kCell; x++) s += c[y * kCell + x] ? '#' : '.';
        s += '\n';
    }
    return s;
}

class KoreanFont : public ::testing::Test {
protected:
    std::vector<unsigned char> kor;  // glyphs only, past the "gft " header
    std::vector<unsigned char> eng = std::vector<unsigned char>(256 * 16, 0);
    std::map<unsigned, Cell> unifont;

    void SetUp() override {
        std::vector<unsigned char> file = read_file(KOR_FONT);
        ASSERT_EQ(file.size(), 8u + kGlyphs * kGlyphBytes) << KOR_FONT;
        ASSERT_EQ(std::string(file.begin(), file.begin() + 4), "gft ");
        kor.assign(file.begin() + 8, file.end());
        unifont = read_unifont(UNIFONT_HEX);
        ASSERT_TRUE(unifont.count(0xAC00) && unifont.count(0xD7A3)) << UNIFONT_HEX;
        yxtest_boot_library();
        BGFONTINFO f{16, 16, 8, 16, 0, 0};  // no gaps: the cell sits at (0, 0)
        YxFontInit(&f);
    }

    // The character drawn by YxCharOut from the given Korean glyphs.
    Cell draw(const std::vector<unsigned char>& glyphs, unsigned char b1, unsigned char b2) {
        YxFontResSet(const_cast<unsigned char*>(glyphs.data()), eng.data());
        GuardedSurface g(kCell, kCell, 8);
        unsigned char text[3] = {b1, b2, 0};
        YxCharOut(nullptr, &g.s, 0, 0, text, 1);
        EXPECT_TRUE(g.guards_intact());
        Cell c;
        for (int y = 0; y < kCell; y++)
            for (int x = 0; x < kCell; x++) c[y * kCell + x] = get_px(g.s, x, y) != 0;
        return c;
    }

    // The font with only glyphs [first, last) kept, to see one letter alone.
    std::vector<unsigned char> only(int first, int last) const {
        std::vector<unsigned char> out(kor.size(), 0);
        std::copy(kor.begin() + first * kGlyphBytes, kor.begin() + last * kGlyphBytes,
                  out.begin() + first * kGlyphBytes);
        return out;
    }
};

TEST_F(KoreanFont, SyllablesLookLikeUnifontsOwn) {
    const std::vector<unsigned char> parts[3] = {only(0, kVowelBase), only(kVowelBase, kFinalBase),
                                                 only(kFinalBase, kGlyphs)};
    int syllables = 0, identical = 0, differing = 0, worst = 0;
    std::vector<std::string> doubled;
    for (int b1 = 0xB0; b1 <= 0xC8; b1++)
        for (int b2 = 0xA1; b2 <= 0xFE; b2++) {
            unsigned code = unicode_of(b1, b2);
            ASSERT_TRUE(code >= 0xAC00 && code <= 0xD7A3) << std::hex << b1 << b2;
            ASSERT_TRUE(unifont.count(code)) << std::hex << code;
            const Cell& want = unifont[code];
            Cell got = draw(kor, b1, b2);
            int diff = (int)(got ^ want).count();
            syllables++;
            identical += diff == 0;
            differing += diff;
            worst = std::max(worst, diff);
            // Two letters inking one pixel that Unifont leaves blank.
            Cell p0 = draw(parts[0], b1, b2), p1 = draw(parts[1], b1, b2), p2 = draw(parts[2], b1, b2);
            Cell twice = ((p0 & p1) | (p0 & p2) | (p1 & p2)) & ~want;
            EXPECT_EQ(got, p0 | p1 | p2) << "the letters make up the syllable";
            if (twice.any() && doubled.size() < 5) {
                std::ostringstream s;
                s << "U+" << std::hex << code << ":\n" << picture(twice);
                doubled.push_back(s.str());
            }
        }
    std::printf("%d syllables: %d as Unifont draws them, %d differing pixels (mean %.2f, worst %d)\n",
                syllables, identical, differing, (double)differing / syllables, worst);
    EXPECT_EQ(syllables, 2350);
    EXPECT_GE(identical, 1500);
    EXPECT_LE(differing, 6 * syllables);
    for (const std::string& d : doubled) ADD_FAILURE() << "two letters on blank pixels in " << d;
}

TEST_F(KoreanFont, LoneLettersAreWholeLetters) {
    // The 51 modern letters 0xA4A1 .. 0xA4D3, drawn through the first set of
    // their group: something a reader takes for the letter, without specks
    // left over from the syllables that share the glyph.
    for (int n = 0; n < 51; n++) {
        Cell c = draw(kor, 0xA4, (unsigned char)(0xA1 + n));
        SCOPED_TRACE(picture(c));
        std::vector<int> sizes = pieces(c);
        ASSERT_FALSE(sizes.empty()) << "letter " << n << " draws nothing";
        EXPECT_LE(sizes.size(), 3u) << "letter " << n;
        int largest = *std::max_element(sizes.begin(), sizes.end());
        for (int size : sizes) EXPECT_GT(size, largest / 3) << "a stray piece in letter " << n;
    }
}

}  // namespace
