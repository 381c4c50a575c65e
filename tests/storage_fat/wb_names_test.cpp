// Names between the PC and the card: UTF-8 on the PC, KS C 5601 on the
// card, converted once each way; the card utility's transfers and tree use
// the same conversion.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "card/card_image.h"
#include "card/card_names.h"
#include "card/virtual_card.h"
#include "card_bytes.h"
#include "scratch_file.h"
#include "yxstdio.h"

using namespace fattest;

namespace {

TEST(CardNames, ToTheCardAndBack) {
    struct Case {
        const char* pc;
        const char* card;  // nullptr: refused
    } cases[] = {
        {"readme.txt", "readme.txt"},
        {"yx:\\game\\그림.bmp", "yx:\\game\\\xB1\xD7\xB8\xB2.bmp"},
        {"가", "\xB0\xA1"},           // first Hangul syllable of the table
        {"\xE3\x80\x80", "\xA1\xA1"},  // ideographic space
        {"똠.bin", nullptr},           // a syllable KS C 5601 does not hold
        {"€", nullptr},
        {"caf\xC3\xA9", nullptr},      // é has no KS C 5601 form
        {"\xFF\xFE", nullptr},         // not UTF-8
        {"a\xE3\x80", nullptr},        // cut short
    };
    for (const Case& c : cases) {
        std::string card, why;
        const bool ok = yx::card::to_card_name(c.pc, card, why);
        EXPECT_EQ(ok, c.card != nullptr) << c.pc;
        if (!c.card) {
            EXPECT_FALSE(why.empty()) << c.pc;
            continue;
        }
        EXPECT_EQ(card, c.card) << c.pc;
        EXPECT_EQ(yx::card::to_pc_name(card), c.pc);
    }
    // A byte pair with no character reads as one '?', a lead byte without
    // its trail as well; nothing passes through as stray bytes.
    EXPECT_EQ(yx::card::to_pc_name("\xA2\xE6x"), "?x");
    EXPECT_EQ(yx::card::to_pc_name("A\xB0"), "A?");
}

TEST(CardNames, CardUtilityTransfersAndTree) {
    const std::string dir = cat({yxtest::scratch_dir(), "/yxnames_", std::to_string(::getpid())});
    ASSERT_EQ(std::system(cat({"mkdir -p ", dir}).c_str()), 0);
    const std::string image = dir + "/c.smc";
    ASSERT_EQ(yx::card::create_image(image, 0, DI_4M), yx::card::CreateResult::Ok);
    {
        yx::card::VirtualCard card;
        ASSERT_EQ(card.load(image), yx::card::LoadResult::Ok);
        ASSERT_TRUE(card.format().ok());
        ASSERT_TRUE(card.create_dir("yx:\\게임").ok());
        write_host_file(dir + "/그림.yxg", pattern(700, 1));
        ASSERT_TRUE(card.store_file(dir + "/그림.yxg", "yx:\\게임\\"));
        write_host_file(dir + "/똠.yxg", pattern(7, 2));
        EXPECT_FALSE(card.store_file(dir + "/똠.yxg", "yx:\\게임\\"));
        EXPECT_EQ(card.directories(), (std::vector<std::string>{"yx:\\", "yx:\\게임\\"}));
        YXFILEATTR attr{};
        EXPECT_EQ(YxFileAttr("yx:\\\xB0\xD4\xC0\xD3\\\xB1\xD7\xB8\xB2.yxg", &attr), SM_OK);
        EXPECT_EQ(attr.size, 700u);
        EXPECT_TRUE(card.remove_dir("yx:\\게임").ok());
        EXPECT_EQ(card.directories(), (std::vector<std::string>{"yx:\\"}));
    }
    std::system(cat({"rm -rf ", dir}).c_str());
}

}  // namespace
