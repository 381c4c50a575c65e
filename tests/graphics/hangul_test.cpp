// Hangul input automaton: typed letter sequences, deletions, and inputs
// that end the composition.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "test_machine.h"
#include "yxfont.h"

namespace {

// UTF-8 to EUC-KR (KS C 5601) through the C library's converter.
std::string euckr(const std::string& utf8) {
    // iconv_open takes the target encoding first, then the source.
    iconv_t cd = iconv_open("EUC-KR", "UTF-8");
    EXPECT_NE(cd, (iconv_t)-1);
    // Twice the input plus four leaves ample room, since a Hangul letter shrinks from three UTF-8
    // bytes to two.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* o = out.data();
    size_t out_left = out.size();
    EXPECT_NE(iconv(cd, &in, &in_left, &o, &out_left), (size_t)-1) << utf8;
    iconv_close(cd);
    // out_left counts the bytes not written. One letter gets a 10-byte buffer, 8 remain, and the
    // string is cut to 2.
    out.resize(out.size() - out_left);
    return out;
}

// Recognised by its address, not its text, so a step that deletes must name DEL itself; another
// "<del>" literal need not compare equal.
const char* const DEL = "<del>";

// One call to the automaton and what must hold after it. The replacement is the text handed back
// through the working pointer; it can contain a finished unit followed by the one still composing,
// while buffered is the composing unit alone.
struct Step {
    const char* input;        // UTF-8 letter, DEL, or an ASCII byte
    const char* replacement;  // UTF-8
    const char* buffered;     // UTF-8 composing unit afterwards
    // Otherwise the exact return value: 0 for a deletion that removed something, even the last
    // letter, and -1 when nothing was composing. The length counts EUC-KR bytes, so 가가 is 4.
    int result;               // -2: the replacement's length
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// A vowel after a final takes that consonant along as its own initial: 각 and ㅏ become 가가, and 닭
// and ㅣ become 달기, splitting the double final. Combining depends on the resulting syllable having
// a KS C 5601 code: 업 and ㅅ join as 없, but 법 and ㅅ stay apart because 벖 has none. Deletion takes
// off one component, so even ㄳ typed as a single letter goes back to ㄱ.
const Sequence kSequences[] = {
    {"gaga", {{"ㄱ", "ㄱ", "ㄱ", -2}, {"ㅏ", "가", "가", -2}, {"ㄱ", "각", "각", -2}, {"ㅏ", "가가", "가", -2}}},
    {"dalgi",
     {{"ㄷ", "ㄷ", "ㄷ", -2}, {"ㅏ", "다", "다", -2}, {"ㄹ", "달", "달", -2}, {"ㄱ", "닭", "닭", -2},
      {"ㅣ", "달기", "기", -2}}},
    {"beops", {{"ㅂ", "ㅂ", "ㅂ", -2}, {"ㅓ", "버", "버", -2}, {"ㅂ", "법", "법", -2}, {"ㅅ", "법ㅅ", "ㅅ", -2}}},
    {"eopseo",
     {{"ㅇ", "ㅇ", "ㅇ", -2}, {"ㅓ", "어", "어", -2}, {"ㅂ", "업", "업", -2}, {"ㅅ", "없", "없", -2},
      {"ㅓ", "업서", "서", -2}}},
    {"balb",
     {{"ㅂ", "ㅂ", "ㅂ", -2}, {"ㅏ", "바", "바", -2}, {"ㄹ", "발", "발", -2}, {"ㅂ", "밟", "밟", -2},
      {DEL, "", "발", 0}}},
    {"ui", {{"ㅇ", "ㅇ", "ㅇ", -2}, {"ㅡ", "으", "으", -2}, {"ㅣ", "의", "의", -2}, {DEL, "", "으", 0}}},
    {"compound vowel alone", {{"ㅗ", "ㅗ", "ㅗ", -2}, {"ㅏ", "ㅘ", "ㅘ", -2}, {DEL, "", "ㅗ", 0}, {DEL, "", "", 0}}},
    {"delete down to nothing",
     {{"ㄷ", "ㄷ", "ㄷ", -2}, {"ㅏ", "다", "다", -2}, {"ㄹ", "달", "달", -2}, {"ㄱ", "닭", "닭", -2},
      {DEL, "", "달", 0}, {DEL, "", "다", 0}, {DEL, "", "ㄷ", 0}, {DEL, "", "", 0}, {DEL, "", "", -1}}},
    {"english letter commits", {{"ㄱ", "ㄱ", "ㄱ", -2}, {"ㅏ", "가", "가", -2}, {"a", "가a", "", -2}}},
    {"double final alone then vowel", {{"ㄳ", "ㄳ", "ㄳ", -2}, {"ㅏ", "ㄳㅏ", "ㅏ", -2}}},
    {"double final alone deleted", {{"ㄳ", "ㄳ", "ㄳ", -2}, {DEL, "", "ㄱ", 0}, {DEL, "", "", 0}, {DEL, "", "", -1}}},
    {"double final after a final",
     {{"ㄱ", "ㄱ", "ㄱ", -2}, {"ㅏ", "가", "가", -2}, {"ㄱ", "각", "각", -2}, {"ㄳ", "각ㄳ", "ㄳ", -2},
      {"ㅏ", "ㄳㅏ", "ㅏ", -2}}},
    {"double final typed on a syllable", {{"ㄱ", "ㄱ", "ㄱ", -2}, {"ㅏ", "가", "가", -2}, {"ㄺ", "갉", "갉", -2}}},
    {"consonant without final form", {{"ㄱ", "ㄱ", "ㄱ", -2}, {"ㅏ", "가", "가", -2}, {"ㄸ", "가ㄸ", "ㄸ", -2}}},
    {"compound vowel in a syllable",
     {{"ㄱ", "ㄱ", "ㄱ", -2}, {"ㅗ", "고", "고", -2}, {"ㅏ", "과", "과", -2}, {DEL, "", "고", 0},
      {DEL, "", "ㄱ", 0}}},
    {"vowels that do not combine", {{"ㅏ", "ㅏ", "ㅏ", -2}, {"ㅓ", "ㅏㅓ", "ㅓ", -2}, {"ㄱ", "ㅓㄱ", "ㄱ", -2}}},
    {"consonants in a row", {{"ㄱ", "ㄱ", "ㄱ", -2}, {"ㄴ", "ㄱㄴ", "ㄴ", -2}}},
    {"double final then its removal",
     {{"ㅇ", "ㅇ", "ㅇ", -2}, {"ㅓ", "어", "어", -2}, {"ㅂ", "업", "업", -2}, {"ㅅ", "없", "없", -2},
      {DEL, "", "업", 0}, {DEL, "", "어", 0}, {DEL, "", "ㅇ", 0}}},
    {"final moves on", {{"ㅎ", "ㅎ", "ㅎ", -2}, {"ㅏ", "하", "하", -2}, {"ㄴ", "한", "한", -2}, {"ㅏ", "하나", "나", -2}}},
};

class Hangul : public ::testing::Test {
protected:
    void SetUp() override {
        yxtest_boot_library();
        YxHAutomatonInit();
    }
};

TEST_F(Hangul, Sequences) {
    for (const Sequence& seq : kSequences) {
        SCOPED_TRACE(seq.name);
        // The composing unit lives in the library between calls. Without a restart the 가 left by
        // the first sequence would join the letters of the next.
        YxHAutomatonInit();
        for (size_t i = 0; i < seq.steps.size(); i++) {
            const Step& st = seq.steps[i];
            SCOPED_TRACE(std::to_string(i) + ": " + st.input);
            // Cleared before every step, so the check below proves that this call set the pointer,
            // also for deletions whose replacement is empty.
            unsigned char* working = nullptr;
            int rc;
            if (st.input == DEL) {
                rc = YxHAutomatonDelete(&working);
            } else {
                std::string in = euckr(st.input);
                rc = YxHAutomatonInput((const unsigned char*)in.c_str(), &working);
            }
            ASSERT_NE(working, nullptr);
            std::string expect = euckr(st.replacement);
            EXPECT_EQ(std::string((char*)working), expect);
            EXPECT_EQ(rc, st.result == -2 ? (int)expect.size() : st.result);
            EXPECT_EQ(std::string((char*)YxHAutomatonBuffered()), euckr(st.buffered));
        }
    }
}

TEST_F(Hangul, InputsThatEndTheComposition) {
    struct Case {
        const char* name;
        std::string input;
        std::string replacement;
    };
    // Each input arrives while 가 is composing. The expected text shows that 가 is committed in
    // every case, and that only the whole syllable is appended to it.
    const Case cases[] = {
        {"a whole syllable", euckr("한"), euckr("가한")},
        {"a symbol is dropped", euckr("■"), euckr("가")},
        {"a NUL flushes", std::string("\0", 1), euckr("가")},
        {"an old letter is dropped", "\xA4\xD4", euckr("가")},
        {"half a character", "\xB0", euckr("가")},
        {"a syllable row byte with a bad second byte", "\xB0\x41", euckr("가")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YxHAutomatonInit();
        unsigned char* w = nullptr;
        YxHAutomatonInput((const unsigned char*)euckr("ㄱ").c_str(), &w);
        YxHAutomatonInput((const unsigned char*)euckr("ㅏ").c_str(), &w);
        std::string in = c.input;
        // Keeps a zero byte behind the input inside the string, so the lone 0xB0 is followed by a
        // zero second byte.
        in.push_back('\0');
        int rc = YxHAutomatonInput((const unsigned char*)in.data(), &w);
        EXPECT_EQ(std::string((char*)w), c.replacement);
        EXPECT_EQ(rc, (int)c.replacement.size());
        EXPECT_STREQ((char*)YxHAutomatonBuffered(), "");
        unsigned char* d = nullptr;
        // With the composition ended, the committed text is out of reach of a deletion.
        EXPECT_EQ(YxHAutomatonDelete(&d), -1);
    }
}

// Every syllable's code is found again, so a typed syllable is the one the
// table names.
TEST_F(Hangul, TypedSyllablesMatchTheKsTable) {
    // The words mix compound vowels, doubled consonants and double finals, so most need more than
    // three keys or a less common letter.
    const char* words[] = {"각", "힝", "괜", "왜", "웬", "쫙", "뭘", "읽", "앉", "않", "값", "핥", "읊", "넋"};
    for (const char* w : words) {
        SCOPED_TRACE(w);
        // Decompose with Unicode and type the jamo in order.
        std::u32string u;
        {
            iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
            // Zeroed and larger than the one code unit a syllable needs, so the assignment to u
            // finds its terminator.
            char32_t buf[4] = {};
            char* in = const_cast<char*>(w);
            size_t il = strlen(w), ol = sizeof buf;
            char* o = (char*)buf;
            iconv(cd, &in, &il, &o, &ol);
            iconv_close(cd);
            u = buf;
        }
        // Unicode orders syllables as (initial * 21 + vowel) * 28 + final, counted from 0xAC00;
        // 588 is 21 * 28. For 괜, s is 284: initial 0 is ㄱ, vowel 284 / 28 = 10 is ㅗ with ㅐ, and
        // final 284 % 28 = 4 is ㄴ.
        unsigned s = (unsigned)u[0] - 0xAC00;
        static const char* const kIni[] = {"ㄱ", "ㄲ", "ㄴ", "ㄷ", "ㄸ", "ㄹ", "ㅁ", "ㅂ", "ㅃ", "ㅅ",
                                           "ㅆ", "ㅇ", "ㅈ", "ㅉ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"};
        // Compound vowels are listed as the two keys that build them, in typing order. The row
        // order must stay that of Unicode, because the index is computed.
        static const char* const kVow[][2] = {
            {"ㅏ", ""}, {"ㅐ", ""}, {"ㅑ", ""}, {"ㅒ", ""}, {"ㅓ", ""}, {"ㅔ", ""}, {"ㅕ", ""},
            {"ㅖ", ""}, {"ㅗ", ""}, {"ㅗ", "ㅏ"}, {"ㅗ", "ㅐ"}, {"ㅗ", "ㅣ"}, {"ㅛ", ""}, {"ㅜ", ""},
            {"ㅜ", "ㅓ"}, {"ㅜ", "ㅔ"}, {"ㅜ", "ㅣ"}, {"ㅠ", ""}, {"ㅡ", ""}, {"ㅡ", "ㅣ"}, {"ㅣ", ""}};
        // Row 0 means no final. ㄲ and ㅆ are single keys here, while mixed pairs such as ㅂ with ㅅ
        // are typed one after the other.
        static const char* const kFin[][2] = {
            {"", ""},   {"ㄱ", ""}, {"ㄲ", ""}, {"ㄱ", "ㅅ"}, {"ㄴ", ""}, {"ㄴ", "ㅈ"}, {"ㄴ", "ㅎ"},
            {"ㄷ", ""}, {"ㄹ", ""}, {"ㄹ", "ㄱ"}, {"ㄹ", "ㅁ"}, {"ㄹ", "ㅂ"}, {"ㄹ", "ㅅ"}, {"ㄹ", "ㅌ"},
            {"ㄹ", "ㅍ"}, {"ㄹ", "ㅎ"}, {"ㅁ", ""}, {"ㅂ", ""}, {"ㅂ", "ㅅ"}, {"ㅅ", ""}, {"ㅆ", ""},
            {"ㅇ", ""}, {"ㅈ", ""}, {"ㅊ", ""}, {"ㅋ", ""}, {"ㅌ", ""}, {"ㅍ", ""}, {"ㅎ", ""}};
        std::vector<const char*> keys = {kIni[s / 588], kVow[(s % 588) / 28][0], kVow[(s % 588) / 28][1],
                                         kFin[s % 28][0], kFin[s % 28][1]};
        YxHAutomatonInit();
        unsigned char* w8 = nullptr;
        // Unused second slots are skipped, since passing one would hand over a NUL and end the
        // composition early.
        for (const char* k : keys)
            if (*k) YxHAutomatonInput((const unsigned char*)euckr(k).c_str(), &w8);
        // The complete syllable must still be composing, as no key after it has forced a commit.
        EXPECT_EQ(std::string((char*)YxHAutomatonBuffered()), euckr(w));
    }
}

}  // namespace
